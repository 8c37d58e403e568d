#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime_error.h"

namespace platform {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels of `rect` in `colour`.
Pixels Lit(const Graphics& g, int colour, PixelRect rect = {}) {
  Pixels lit;
  for (int y = rect.y1; y <= rect.y2; ++y) {
    for (int x = rect.x1; x <= rect.x2; ++x) {
      if (g.pixel(x, y) == colour) lit.insert({x, y});
    }
  }
  return lit;
}

struct GraphicsTest : ::testing::Test {
  GraphicsTest() { g.setMode(ScreenMode::kGraphics); }
  Screen screen;
  Graphics g{screen};
};

TEST_F(GraphicsTest, TheRunScreensViewportIsFilledAndFramedJustOutside) {
  g.setViewport(2, 35, 638, 330, 8, 15);
  for (auto [x, y] :
       std::vector<std::pair<int, int>>{{2, 35}, {638, 35}, {2, 330}, {638, 330}, {320, 180}}) {
    EXPECT_EQ(g.pixel(x, y), 8) << x << "," << y;
  }
  // The frame: columns 1 and 639 from row 34 to 331, rows 34 and 331 between them.
  for (int y = 34; y <= 331; ++y) {
    EXPECT_EQ(g.pixel(1, y), 15) << y;
    EXPECT_EQ(g.pixel(639, y), 15) << y;
  }
  for (int x = 1; x <= 639; ++x) {
    EXPECT_EQ(g.pixel(x, 34), 15) << x;
    EXPECT_EQ(g.pixel(x, 331), 15) << x;
  }
  EXPECT_EQ(Lit(g, 15).size(), 2u * 298 + 2u * 637);
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {0, 34}, {0, 200}, {1, 33}, {320, 0}, {320, 332}, {320, 349}}) {
    EXPECT_EQ(g.pixel(x, y), 0) << x << "," << y;
  }
  // Clearing the graph area fills it again and leaves the frame and the rest alone.
  g.line(-1000, 100, 1000, 100, 12);
  g.clearViewport();
  EXPECT_EQ(g.pixel(320, 135), 8);
  EXPECT_EQ(g.pixel(1, 135), 15);
  EXPECT_TRUE(Lit(g, 12).empty());
}

TEST_F(GraphicsTest, TheWorldWindowLiesOverTheViewportWithYUp) {
  g.setViewport(2, 35, 638, 330, 8, 15);
  // The curve window of a first point of 1.234E-04: -80 to 870 across, -200 to 335.1 up.
  struct Case {
    double x, y;
    long long px, py;
  };
  const Case cases[] = {
      {-80, -200, 2, 330},
      {870, 335.1, 638, 35},
      {-80, 335.1, 2, 35},
      {870, -200, 638, 330},
      // 2 + 475 * 636 / 950 = 320; 35 + 267.55 * 295 / 535.1 = 182.5, a half: downwards.
      {395, 67.55, 320, 183},
      // 2 + 180 * 636 / 950 = 122.5 -> 123; 35 + 135.1 * 295 / 535.1 = 109.48 -> 109.
      {100, 200, 123, 109},
  };
  for (const Case& c : cases) {
    for (bool swapped : {false, true}) {
      // The corners may come in either order.
      if (swapped) {
        g.setWindow(870, 335.1, -80, -200);
      } else {
        g.setWindow(-80, -200, 870, 335.1);
      }
      std::optional<PixelPoint> p = g.toPixels(c.x, c.y);
      ASSERT_TRUE(p);
      EXPECT_EQ(*p, (PixelPoint{c.px, c.py})) << c.x << "," << c.y << (swapped ? " swapped" : "");
    }
  }
  // Without a window: pixels from the viewport's top-left corner.
  Graphics plain(screen);
  plain.setMode(ScreenMode::kGraphics);
  plain.setViewport(2, 35, 638, 330);
  EXPECT_EQ(*plain.toPixels(10, 5), (PixelPoint{12, 40}));
}

TEST_F(GraphicsTest, TheDashPatternRunsOnAlongAPolylineAndAcrossLines) {
  // &H3333: bits 0011 0011 0011 0011, one per pixel, the highest first.
  const std::uint16_t dashed = 0x3333;
  g.line(10, 10, 15, 10, 11, dashed);
  g.line(15, 10, 22, 10, 11, dashed);  // begins where the last one ended
  g.line(22, 10, 22, 20, 11, dashed);  // and turns the corner
  // Along the path: x 10..22 are bits 0..12, then y 11..20 bits 13..22.
  EXPECT_EQ(Lit(g, 11), (Pixels{{12, 10},
                                {13, 10},
                                {16, 10},
                                {17, 10},
                                {20, 10},
                                {21, 10},
                                {22, 12},
                                {22, 13},
                                {22, 16},
                                {22, 17},
                                {22, 20}}));

  // A solid line is a new style; the dashes after it start again from their first bit.
  g.line(10, 30, 40, 30, 12);
  g.line(30, 40, 37, 40, 11, dashed);
  EXPECT_EQ(Lit(g, 11, {0, 40, 639, 40}), (Pixels{{32, 40}, {33, 40}, {36, 40}, {37, 40}}));

  // With the style unchanged the pattern also runs on into a line that starts elsewhere.
  g.line(10, 50, 12, 50, 11, dashed);  // bits 8..10: only x 12 lit
  g.line(20, 50, 24, 50, 11, dashed);  // bits 11..15
  EXPECT_EQ(Lit(g, 11, {0, 50, 639, 50}), (Pixels{{12, 50}, {20, 50}, {23, 50}, {24, 50}}));
}

TEST_F(GraphicsTest, DrawingIsClippedAtTheViewportEdgeWithoutShiftingTheDashes) {
  g.setViewport(100, 100, 200, 150, 0, 15);
  g.setWindow(0, 0, 100, 50);  // one world unit per pixel, y up: (0, 50) is pixel (100, 100)
  const Pixels frameBefore = Lit(g, 15);
  g.line(-20, 10, 130, 40, 12);  // pixels (80, 140) to (230, 110)
  const Pixels lit = Lit(g, 12);
  EXPECT_EQ(lit.size(), 101u);         // one pixel in each of the columns 100 to 200
  EXPECT_TRUE(lit.count({100, 136}));  // 140 - 20 * 30 / 150
  EXPECT_TRUE(lit.count({200, 116}));
  for (auto [x, y] : lit) EXPECT_TRUE(g.viewport().contains(x, y)) << x << "," << y;
  EXPECT_EQ(Lit(g, 15), frameBefore);

  // The same dashed line on a screen without a small viewport, seen through the rectangle.
  Graphics whole(screen);
  whole.setMode(ScreenMode::kGraphics);
  whole.line(80, 140, 230, 110, 11, 0x3333);
  g.line(-20, 10, 130, 40, 11, 0x3333);
  EXPECT_EQ(Lit(g, 11), Lit(whole, 11, g.viewport()));
  EXPECT_FALSE(Lit(g, 11).empty());

  // Points off the viewport are not drawn and still become the last point.
  g.point(-10, 60, 14);
  EXPECT_TRUE(Lit(g, 14).empty());
  EXPECT_EQ(g.lastPoint(), (PixelPoint{90, 90}));
}

TEST_F(GraphicsTest, StrokesGoInPixelsFromTheLastPointInTheTextColour) {
  g.setViewport(2, 35, 638, 330, 8, 15);
  g.setWindow(-80, -200, 870, 335.1);
  screen.color(7);
  // A temperature tick at the bottom edge: 2 + 80 * 636 / 950 = 55.6, pixel (56, 330).
  g.point(0, -200);
  g.stroke("u3");
  EXPECT_EQ(Lit(g, 7), (Pixels{{56, 327}, {56, 328}, {56, 329}, {56, 330}}));
  EXPECT_EQ(g.lastPoint(), (PixelPoint{56, 327}));

  g.point(0, 335.1);  // at the top edge, downwards: row 35 and three below
  g.stroke("d3");
  EXPECT_EQ(Lit(g, 7, {56, 35, 56, 40}), (Pixels{{56, 35}, {56, 36}, {56, 37}, {56, 38}}));

  screen.color(14);
  g.point(-80, -150);  // a susceptibility tick on the left edge: 35 + 485.1 * 295 / 535.1
  g.stroke("r2");
  EXPECT_EQ(Lit(g, 14), (Pixels{{2, 302}, {3, 302}, {4, 302}}));
  screen.color(23);  // blinking yellow draws as yellow
  g.stroke("L");
  EXPECT_EQ(g.pixel(3, 302), 7);
  EXPECT_EQ(g.lastPoint(), (PixelPoint{3, 302}));

  // A stroke reaching out of the viewport is clipped; the last point goes with it.
  g.point(-80, 335.1);
  g.stroke("u5r1");
  EXPECT_EQ(g.pixel(2, 35), 7);
  EXPECT_EQ(g.pixel(2, 34), 15);  // the frame stays
  EXPECT_EQ(g.lastPoint(), (PixelPoint{3, 30}));

  // Strokes leave the line style's pattern where it was.
  g.line(100, 0, 100, 0, 11, 0x3333);  // one pixel: bit 0
  g.stroke("d3");
  g.line(200, 0, 250, 0, 11, 0x3333);  // bits 1, 2, ...: the first pixel dark, the next lit
  const std::optional<PixelPoint> start = g.toPixels(200, 0);
  EXPECT_NE(g.pixel(static_cast<int>(start->x), static_cast<int>(start->y)), 11);
  EXPECT_EQ(g.pixel(static_cast<int>(start->x) + 1, static_cast<int>(start->y)), 11);
}

TEST_F(GraphicsTest, CallsTheOldMachineRefused) {
  auto refused = [](auto call) {
    try {
      call();
    } catch (const RuntimeError& e) {
      return e.code() == ErrorCode::kIllegalFunctionCall;
    }
    return false;
  };
  EXPECT_TRUE(refused([&] { g.setViewport(0, 0, 640, 349); }));
  EXPECT_TRUE(refused([&] { g.setViewport(-1, 0, 10, 10); }));
  EXPECT_TRUE(refused([&] { g.setViewport(0, 0, 10, 10, 16); }));
  EXPECT_TRUE(refused([&] { g.setWindow(5, 0, 5, 10); }));
  EXPECT_TRUE(refused([&] { g.setWindow(0, 1, 10, 1); }));
  EXPECT_TRUE(refused([&] { g.point(1, 1, 16); }));
  EXPECT_TRUE(refused([&] { g.line(1, 1, 2, 2, -1); }));
  g.point(50, 50);
  EXPECT_TRUE(refused([&] { g.stroke("u3x1"); }));  // refused whole: nothing drawn
  EXPECT_EQ(g.pixel(50, 49), 0);
  EXPECT_TRUE(refused([&] { g.stroke("u40000"); }));
}

TEST_F(GraphicsTest, CoordinatesFarOffOrNotANumberDrawSafely) {
  g.setViewport(2, 35, 638, 330, 8, 15);
  g.setWindow(-80, -200, 870, 335.1);
  g.line(-1e30, 0, 1e30, 0, 12);  // across the whole graph on the row of y = 0
  const std::optional<PixelPoint> zero = g.toPixels(0, 0);
  EXPECT_EQ(Lit(g, 12).size(), 637u);
  EXPECT_EQ(g.pixel(2, static_cast<int>(zero->y)), 12);
  EXPECT_EQ(g.pixel(638, static_cast<int>(zero->y)), 12);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  g.line(nan, 0, 100, 100, 13);
  g.line(0, 0, inf, 100, 13);
  g.point(nan, 5, 13);
  g.point(1e300, -1e300, 13);
  g.stroke("u32767");
  EXPECT_TRUE(Lit(g, 13).empty());
  g.line(1e300, 1e300, 2e300, 2e300, 13);  // wholly beyond the cut: nothing
  EXPECT_TRUE(Lit(g, 13).empty());
}

TEST(GraphicsMode, SwitchingKeepsTheTextAndStartsEachGraphicsScreenBlank) {
  Screen screen;
  Graphics g(screen);
  screen.locate(5, 1);
  screen.print("Output path");
  const std::string row5 = screen.rowText(5);
  EXPECT_EQ(g.monitor().mode, ScreenMode::kText);
  EXPECT_TRUE(g.monitor().pixels.empty());

  std::uint64_t version = g.monitorVersion();
  g.setMode(ScreenMode::kGraphics);
  EXPECT_GT(g.monitorVersion(), version);
  g.setViewport(2, 35, 638, 330, 8, 15);
  MonitorImage shown = g.monitor();
  EXPECT_EQ(shown.mode, ScreenMode::kGraphics);
  ASSERT_EQ(shown.pixels.size(), std::size_t{kGraphicsWidth} * kGraphicsHeight);
  EXPECT_EQ(shown.pixels[200 * kGraphicsWidth + 320], 8);
  EXPECT_EQ(shown.text.at(5, 1).character, 'O');  // the text screen is still there

  // Asking again for the mode on show changes nothing.
  version = g.monitorVersion();
  g.setMode(ScreenMode::kGraphics);
  EXPECT_EQ(g.monitorVersion(), version);
  EXPECT_EQ(g.pixel(320, 200), 8);

  g.setMode(ScreenMode::kText);
  EXPECT_EQ(screen.rowText(5), row5);
  EXPECT_TRUE(g.monitor().pixels.empty());
  // Back in graphics mode the picture starts blank, with the whole screen as viewport.
  g.setMode(ScreenMode::kGraphics);
  EXPECT_TRUE(std::all_of(g.pixels().begin(), g.pixels().end(), [](auto p) { return p == 0; }));
  EXPECT_EQ(g.viewport(), PixelRect{});
  EXPECT_EQ(g.lastPoint(), (PixelPoint{320, 175}));

  // Text written in graphics mode is the screen's: its version counts.
  version = g.monitorVersion();
  screen.locate(2, 1);
  screen.print("006: susc:  123.4E-06");
  EXPECT_GT(g.monitorVersion(), version);
}

TEST(GraphicsRecording, EveryCallIsHandedOnInItsOwnCoordinates) {
  Screen screen;
  Graphics g(screen);
  std::vector<std::string> calls;
  g.observe([&](const DrawCall& c) { calls.push_back(Describe(c)); });
  g.setMode(ScreenMode::kGraphics);
  g.setViewport(2, 35, 638, 330, 8, 15);
  g.setWindow(-80, -200, 870, 335.1);
  g.point(100, -200);
  g.stroke("u3");
  g.line(20.5, 100, 30, 90, 11, 0x3333);
  g.clearViewport();
  g.observe({});
  g.point(1, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "mode graphics",
                       "viewport (2,35)-(638,330) fill 8 border 15",
                       "window (-80,-200)-(870,335.1)",
                       "point (100,-200) colour 7",
                       "stroke \"u3\" colour 7",
                       "line (20.5,100)-(30,90) colour 11 style &H3333",
                       "clear viewport",
                   }));
}

}  // namespace
}  // namespace platform
