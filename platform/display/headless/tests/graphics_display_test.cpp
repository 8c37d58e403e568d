#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/display/headless/headless_machine.h"
#include "platform/display/tests/picture_checks.h"
#include "platform/display/tests/sample_graphics.h"
#include "platform/tests/fon_fixture.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kDarkGrey{0x55, 0x55, 0x55};
constexpr Rgb kLightGrey{0xAA, 0xAA, 0xAA};
constexpr Rgb kLightRed{0xFF, 0x55, 0x55};
constexpr Rgb kLightCyan{0x55, 0xFF, 0xFF};

// Pixels are three bytes each, row after row: (1, 34) at width 640 starts at byte (34 * 640 + 1) *
// 3 = 65283. Nothing checks the range, so x and y must lie inside the picture.
Rgb PixelAt(const RgbImage& image, long long x, long long y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return Rgb{image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

// A machine whose directory holds the fixture font file as "tmsre.fon".
struct RunScreen : ::testing::Test {
  // The machine already exists at this point; that works without the font because the display
  // reads it only when a picture is first asked for.
  void SetUp() override {
    if (!std::filesystem::exists(kConsoleFontPath)) {
      GTEST_SKIP() << kConsoleFontPath << " is missing: install console-setup-linux";
    }
  }
  // Static because it runs while the fixture's members are still being initialized; it puts the
  // font file in place before the machine is built.
  static HeadlessMachine::Options InDirectory(const std::string& dir) {
    HeadlessMachine::Options options;
    options.directory = dir;
    testing::WriteBytes(dir + "/tmsre.fon", testing::FixtureFonFile());
    return options;
  }
  // Must stay declared before machine, whose initializer uses dir.path; the machine is also
  // destroyed first, while the directory still exists.
  testing::TempDir dir;
  HeadlessMachine machine{InDirectory(dir.path)};
};

// Where a world point of a window over the graph area (2, 35)-(638, 330) falls: the window's
// edges on the area's outermost pixels, y up, the nearest pixel.
PixelPoint InArea(double left, double bottom, double right, double top, double x, double y) {
  return {std::lround(2 + (x - left) * 636 / (right - left)),
          std::lround(35 + (top - y) * 295 / (top - bottom))};
}

// The labels light exactly their fixture glyphs' pixels in colour 15 (where no curve crosses
// them), with their top-left corner where their window puts it, and nothing else in the graph
// area is colour 15; the ticks stand where the curve window puts them; the text cells over the
// picture (the two rows above it, the soft-key line) show their characters.
TEST_F(RunScreen, TheTextsAndTicksStandWhereTheyWereDrawn) {
  testing::DrawSampleRunScreen(machine.pc());
  const Graphics& g = machine.pc().graphics();
  struct Label {
    const testing::FixtureFontSpec& font;
    bool curveWindow;
    double x, y;
    std::string text;
  };
  std::vector<Label> labels = {{testing::kFixtureLarge, false, 100, -95, "SAMPLE01.CUR"},
                               {testing::kFixtureSmall, false, -25, -82, "[ E-06 SI ]"},
                               {testing::kFixtureSmall, true, -65, 300, " 300"},
                               {testing::kFixtureSmall, true, -65, -150, "-150"}};
  for (int t = 0; t <= 800; t += 100) {
    labels.push_back({testing::kFixtureSmall, false, t - 12.0, -193, " " + std::to_string(t)});
  }
  std::vector<bool> ink(kGraphicsWidth * kGraphicsHeight, false);
  int inked = 0, lit = 0;
  for (const Label& l : labels) {
    const PixelPoint at =
        l.curveWindow ? InArea(testing::kSampleLeft, testing::kSampleBottom, testing::kSampleRight,
                               testing::kSampleTop, l.x, l.y)
                      : InArea(testing::kSampleLeft, -200, testing::kSampleRight, -80, l.x, l.y);
    for (const testing::InkPixel& i : testing::FixtureTextInk(l.font, l.text)) {
      const long long x = at.x + i.x, y = at.y + i.y;
      ink[static_cast<std::size_t>(y * kGraphicsWidth + x)] = true;
      // (The curves, drawn after the labels, cross some of them.)
      const int p = g.pixel(static_cast<int>(x), static_cast<int>(y));
      EXPECT_TRUE(p == 15 || p == 12 || p == 11) << "\"" << l.text << "\" at " << x << ", " << y;
      ++inked;
      lit += p == 15;
    }
  }
  EXPECT_GT(lit, inked * 9 / 10);
  for (int y = 35; y <= 330; ++y) {
    for (int x = 2; x <= 638; ++x) {
      if (!ink[static_cast<std::size_t>(y * kGraphicsWidth + x)]) {
        ASSERT_NE(g.pixel(x, y), 15) << "colour 15 off every label at " << x << ", " << y;
      }
    }
  }
  // The ticks in the colour the texts left (7): a temperature tick the edge pixel and three
  // into the area at both edges, a susceptibility tick the left edge pixel and two beside it.
  for (int t = 0; t <= 800; t += 100) {
    const PixelPoint at = InArea(testing::kSampleLeft, testing::kSampleBottom,
                                 testing::kSampleRight, testing::kSampleTop, t, 0);
    for (int d = 0; d <= 3; ++d) {
      EXPECT_EQ(g.pixel(static_cast<int>(at.x), 330 - d), 7) << t;
      EXPECT_EQ(g.pixel(static_cast<int>(at.x), 35 + d), 7) << t;
    }
    EXPECT_EQ(g.pixel(static_cast<int>(at.x), 330 - 4), 8) << t;
  }
  for (int j = 1; j <= 10; ++j) {
    const PixelPoint at =
        InArea(testing::kSampleLeft, testing::kSampleBottom, testing::kSampleRight,
               testing::kSampleTop, testing::kSampleLeft, testing::kSampleBottom + j * 50);
    for (int x = 2; x <= 4; ++x) EXPECT_EQ(g.pixel(x, static_cast<int>(at.y)), 7) << j;
    EXPECT_EQ(g.pixel(5, static_cast<int>(at.y)), 8) << j;
  }

  const MonitorImage monitor = machine.pc().monitor();
  const Font numbered = testing::NumberedFont();
  testing::ExpectCellsShowTheScreen(RenderMonitor(monitor, numbered), monitor, {}, numbered);
  testing::ExpectCellsShowTheScreen(machine.display().frame(), monitor, {}, Font::Load());
}

TEST_F(RunScreen, ThePictureShowsFrameClippingDashesAndTextRows) {
  testing::DrawSampleRunScreen(machine.pc());
  const RgbImage picture = machine.display().picture();
  // The frame just outside the graph area, black beyond it.
  for (int y = 34; y <= 331; ++y) {
    // The viewport is (2,35)-(638,330), so its border lies one pixel further out, on columns 1 and
    // 639 and rows 34 and 331.
    ASSERT_EQ(PixelAt(picture, 1, y), kWhite) << y;
    ASSERT_EQ(PixelAt(picture, 639, y), kWhite) << y;
    ASSERT_EQ(PixelAt(picture, 0, y), kBlack) << y;
  }
  for (int x = 1; x <= 639; ++x) {
    ASSERT_EQ(PixelAt(picture, x, 34), kWhite) << x;
    ASSERT_EQ(PixelAt(picture, x, 331), kWhite) << x;
  }
  // The heating curve comes in across the left edge and leaves across the top one, clipped on
  // the graph's outermost pixels.
  auto hasColour = [&](Rgb colour, int x1, int y1, int x2, int y2) {
    // Both corners belong to the searched area, so equal x1 and x2 search a single column.
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (PixelAt(picture, x, y) == colour) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(hasColour(kLightRed, 2, 35, 2, 330));
  EXPECT_TRUE(hasColour(kLightRed, 2, 35, 638, 35));
  EXPECT_TRUE(hasColour(kLightCyan, 2, 35, 638, 35));
  // The dashed polyline: two pixels on, two off, straight across its two joins.
  Graphics& g = machine.pc().graphics();
  const PixelPoint start =
      *g.toPixels(testing::kSampleDashCorners.front(), testing::kSampleDashHeight);
  const PixelPoint end =
      *g.toPixels(testing::kSampleDashCorners.back(), testing::kSampleDashHeight);
  // The scan below follows a single pixel row, so both ends must share y; more than 100 pixels
  // means at least 25 repeats of the four-pixel pattern.
  ASSERT_EQ(start.y, end.y);
  ASSERT_GT(end.x - start.x, 100);
  // (Where in the pattern it begins depends on the dashed curve drawn before it.)
  auto lit = [&](long long x) { return PixelAt(picture, x, start.y) == kLightCyan; };
  long long phase = 0;
  // Tries the four offsets, wrapping within the first four pixels. If these are off, on, on, off,
  // offset 0 fails and offset 1 fits: pixels 1 and 2 are lit, 3 and 0 are not. Reaching 4 means
  // that none fits.
  while (phase < 4 && !(lit(start.x + phase) && lit(start.x + (phase + 1) % 4) &&
                        !lit(start.x + (phase + 2) % 4) && !lit(start.x + (phase + 3) % 4))) {
    ++phase;
  }
  ASSERT_LT(phase, 4) << "no dash pattern at the start";
  for (long long x = start.x; x <= end.x; ++x) {
    // Adding 4 keeps the remainder from going negative: with phase 1 the first pixel gives (0 - 1
    // + 4) % 4 = 3, which is off.
    const bool on = (x - start.x - phase + 4) % 4 < 2;
    EXPECT_EQ(PixelAt(picture, x, start.y), on ? kLightCyan : kDarkGrey) << x - start.x;
  }
  // The text rows: the window of rows 1 and 2 scrolled its first line away; row 25 shows the
  // labels (the number in normal video, the label in reverse video).
  EXPECT_EQ(machine.display().text().substr(0, 22), "005: susc:  121.9E-06\n");
  // Text cells are 8 x 14 pixels, so y 14 to 27 is the second text row.
  EXPECT_TRUE(hasColour(kLightGrey, 0, 14, 8 * 21, 27));
  EXPECT_TRUE(hasColour(kLightRed, 60 * 8, 14, 70 * 8, 27));  // "Tmax: 700"
  EXPECT_EQ(PixelAt(picture, 8, 24 * 14), kLightGrey);
  // x 59 lies in column 8, and y 349 is the last pixel line of row 25.
  EXPECT_EQ(PixelAt(picture, 8 * 7 + 3, 24 * 14 + 13), kBlack);  // between labels: blank
}

TEST_F(RunScreen, TheDrawingCallsCanBeKeptForTests) {
  // Recording has to start before the drawing, since earlier operations are not kept.
  machine.display().recordDrawCalls();
  testing::DrawSampleRunScreen(machine.pc());
  const std::string log = machine.display().drawLog();
  const int titleWidth = testing::FixtureTextWidth(testing::kFixtureLarge, "SAMPLE01.CUR");
  // Entries of several lines must be found as one piece, so they also fix the order of those
  // operations.
  for (const std::string& line : {
           std::string("mode graphics\nviewport (2,35)-(638,330) fill 8 border 15\n"),
           std::string("window (-80,-200)-(870,-80)\n"),
           "text (100,-95) font 2 colour 15 \"SAMPLE01.CUR\" width " + std::to_string(titleWidth) +
               "\n",
           std::string("text (288,-193) font 1 colour 15 \" 300\" width 15\n"),
           std::string("point (100,-200) colour 7\nstroke \"u3\" colour 7\n"),
           std::string("point (-80,100) colour 7\nstroke \"r2\" colour 7\n"),
           std::string("point (700,360) colour 11\n"
                       "line (700,360)-(640,280) colour 11 style &H3333\n"),
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\nin\n" << log;
  }
  int strokes = 0;
  for (std::size_t at = log.find("stroke"); at != std::string::npos;
       at = log.find("stroke", at + 1)) {
    ++strokes;
  }
  EXPECT_EQ(strokes, 9 * 2 + 10);
}

TEST_F(RunScreen, BackInTextModeTheDisplayShowsTheTextScreenAgain) {
  testing::DrawSampleRunScreen(machine.pc());
  Pc& pc = machine.pc();
  pc.graphics().setMode(ScreenMode::kText);
  Font font = Font::Load();
  // The expected frame is rendered from the text page alone, so anything left of the graphics
  // picture would make the two differ.
  EXPECT_TRUE(machine.display().frame() == RenderText(pc.screen().image(), font));
  EXPECT_EQ(machine.display().text().substr(0, 22), "005: susc:  121.9E-06\n");
}

}  // namespace
}  // namespace platform
