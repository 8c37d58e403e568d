// The temperature curve graph: the axis scale from tables, and what is drawn, read back from the
// graphics screen's pixels against positions computed here from the window's definition.

#include "therv_cryval/graph.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/control.h"
#include "platform/display/headless/headless_machine.h"
#include "therv_cryval/state.h"

namespace therv_cryval {
namespace {

TEST(CurveAxis, AutomaticAndFixedScales) {
  const struct {
    const char* what;
    float k, fixedMinimum, fixedMaximum;
    float top, bottom, unit;
    int exponent;
  } cases[] = {
      // 123.4E-06: top 1.5 x 123.4 + 150, s0 = 53.51, u = 50.
      {"a first point of 1.234E-4", 1.234e-4f, 0, 0, 335.1f, -200, 50, -6},
      {"zero", 0, 0, 0, 0, -0.01f, 1, 0},
      {"a small negative value", -1.5e-6f, 0, 0, 147.75f, -200, 50, -6},
      {"in the 1E-3 range", 1.017e-3f, 0, 0, 1.5255f, -1, 1, -3},
      {"in SI units", 2.5f, 0, 0, 3.75f, -0.01f, 1, 0},
      // Fixed: the upper limit's scale, the lower one in its units.
      {"fixed -50E-6 to 500E-6", 1e-3f, -50e-6f, 500e-6f, 500, -50, 50, -6},
      {"fixed lower limit in another power", 1e-3f, -1e-3f, 500e-6f, 500, -1000, 200, -6},
      {"fixed from zero", 1e-3f, 0, 2e-3f, 2, 0, 1, -3},
      // Strongly negative: the rule's top lies under its bottom; the axis runs from 1.5 k up.
      {"far below zero", -5e-4f, 0, 0, -200, -750, 50, -6},
      {"far below zero in the 1E-3 range", -2e-3f, 0, 0, -1, -3, 1, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<CurveAxis> axis = ComputeCurveAxis(c.k, c.fixedMinimum, c.fixedMaximum);
    ASSERT_TRUE(axis);
    EXPECT_FLOAT_EQ(axis->top, c.top);
    EXPECT_FLOAT_EQ(axis->bottom, c.bottom);
    EXPECT_EQ(axis->tickUnit, c.unit);
    EXPECT_EQ(axis->exponent, c.exponent);
    EXPECT_GT(axis->top, axis->bottom);
  }
  // No automatic scale below 1E-6 (other than 0) or from 1000 SI up.
  EXPECT_FALSE(ComputeCurveAxis(5e-10f, 0, 0));
  EXPECT_FALSE(ComputeCurveAxis(2000.0f, 0, 0));
  // A fixed axis takes any power of ten.
  EXPECT_TRUE(ComputeCurveAxis(5e-10f, 0, 2e-9f));
}

TEST(CurveAxis, TickUnitIsTheFirstThatTheStepIsAboutOneOf) {
  const struct {
    float s0, unit;
  } cases[] = {{1, 1},       {1.49f, 1}, {2.5f, 2},     {3.1f, 5},   {7.5f, 10},
               {53.51f, 50}, {55, 50},   {157.5f, 200}, {1000, 1000}};
  for (const auto& c : cases) EXPECT_EQ(TickUnit(c.s0), c.unit) << c.s0;
  // A point is placed with the four significant digits of its text form.
  EXPECT_FLOAT_EQ(CurveY(1.23456e-4f, -6), 123.5f);
  EXPECT_FLOAT_EQ(CurveY(1.23456e-4f, -3), 0.1235f);
  EXPECT_FLOAT_EQ(CurveY(-2e-6f, -6), -2);
}

// A furnace program's graph on a headless machine, the fonts the stand-ins.
class GraphTest : public ::testing::Test {
 protected:
  GraphTest() : state(machine.pc(), ThervProfile()) {
    platform::Pc& pc = machine.pc();
    pc.fonts().registerFonts("tmsre.fon");
    pc.fonts().loadFonts("n1/n2/n3/n4");
    pc.graphics().setMode(platform::ScreenMode::kGraphics);
    ClearGraphArea(state);
    state.colourSwitch = 1;
    state.curveFileName = "TEST.cur";
  }

  // Where a point of the curve window falls: its edges on the viewport's outermost pixels.
  int PixelX(float t) const {
    const CurveWindow& w = state.curveWindow;
    return static_cast<int>(
        std::lround(kGraphLeft + (t - w.left) / (w.right - w.left) * (kGraphRight - kGraphLeft)));
  }
  int PixelY(float y) const {
    const CurveWindow& w = state.curveWindow;
    return static_cast<int>(
        std::lround(kGraphTop + (w.top - y) / (w.top - w.bottom) * (kGraphBottom - kGraphTop)));
  }
  int Pixel(int x, int y) { return machine.pc().graphics().pixel(x, y); }

  void Plot(float t, float k) {
    state.pointCount += 1;
    state.curve.points.push_back(CurvePoint{t, k, 0});
    PlotCurvePoint(state, state.curve.points.back(), state.pointCount);
  }

  platform::HeadlessMachine machine;
  TemperatureState state;
};

TEST_F(GraphTest, FrameTicksAndLabelsWhereTheyBelong) {
  DrawCurveAxes(state, 1.234e-4f, state.curveFileName);
  EXPECT_FLOAT_EQ(state.axisTopValue, 335.1e-6f);
  EXPECT_EQ(Pixel(1, 200), kGraphFrame);  // the frame just outside the area
  EXPECT_EQ(Pixel(639, 100), kGraphFrame);
  EXPECT_EQ(Pixel(300, 34), kGraphFrame);
  EXPECT_EQ(Pixel(600, 120), kGraphFill);  // nothing drawn there
  // A temperature tick at 0 and 800 on both edges: the edge pixel and three beside it.
  for (int t : {0, 800}) {
    const int x = PixelX(static_cast<float>(t));
    for (int dy = 0; dy <= 3; ++dy) {
      EXPECT_EQ(Pixel(x, kGraphBottom - dy), 7) << t;
      EXPECT_EQ(Pixel(x, kGraphTop + dy), 7) << t;
    }
    EXPECT_EQ(Pixel(x, kGraphBottom - 5), kGraphFill) << t;
  }
  // Susceptibility ticks every 50 from -150 to 300: two pixels to the right of the edge.
  for (int v = -150; v <= 300; v += 50) {
    const int y = PixelY(static_cast<float>(v));
    EXPECT_EQ(Pixel(kGraphLeft + 2, y), 7) << v;
  }
  EXPECT_EQ(Pixel(kGraphLeft + 4, PixelY(325)), kGraphFill);
  // The title, the unit and the labels are text in colour 15 near their places.
  const auto litNear = [&](int x0, int y0, int width, int height) {
    int lit = 0;
    for (int y = y0; y < y0 + height; ++y)
      for (int x = x0; x < x0 + width; ++x) lit += Pixel(x, y) == 15;
    return lit;
  };
  EXPECT_GT(litNear(PixelX(100), 55, 120, 30), 20);  // "TEST.cur" at (100, -95)
  EXPECT_GT(litNear(PixelX(-25), 38, 80, 14), 10);   // "[ E-06 SI ]" at (-25, -82)
  EXPECT_GT(litNear(PixelX(488), 315, 40, 15), 5);   // " 500" at (488, -193)
}

TEST_F(GraphTest, RisingIsSolidFallingIsDashed) {
  DrawCurveAxes(state, 1.234e-4f, state.curveFileName);
  Plot(100, 100e-6f);
  Plot(400, 100e-6f);  // rising: solid in 12
  Plot(400, 200e-6f);  // the same temperature counts as rising
  Plot(100, 200e-6f);  // falling: dashed in 11, two pixels on and two off
  const int low = PixelY(100), high = PixelY(200);
  int solid = 0, dashed = 0, gaps = 0, longestRun = 0, run = 0;
  for (int x = PixelX(150); x <= PixelX(350); ++x) {
    solid += Pixel(x, low) == 12;
    const int p = Pixel(x, high);
    dashed += p == 11;
    gaps += p == kGraphFill;
    run = p == 11 ? run + 1 : 0;
    longestRun = std::max(longestRun, run);
  }
  const int width = PixelX(350) - PixelX(150) + 1;
  EXPECT_EQ(solid, width);
  EXPECT_EQ(dashed + gaps, width);
  EXPECT_NEAR(dashed, width / 2, 2);
  EXPECT_EQ(longestRun, 2);
  EXPECT_EQ(Pixel(PixelX(400), (low + high) / 2), 12);  // the vertical step
  // The temperature line's colour follows the last plotted point.
  EXPECT_EQ(state.lastPlottedPoint.temperature, 100);
}

TEST_F(GraphTest, WithoutColoursTheCurveIsWhiteAndStillDashed) {
  state.colourSwitch = 0;
  DrawCurveAxes(state, 1.234e-4f, state.curveFileName);
  Plot(400, 100e-6f);
  Plot(100, 100e-6f);
  int white = 0, other = 0;
  for (int x = PixelX(150); x <= PixelX(350); ++x) {
    const int p = Pixel(x, PixelY(100));
    (p == 15 ? white : other) += 1;
    EXPECT_TRUE(p == 15 || p == kGraphFill) << x;
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(other, 0);
}

TEST_F(GraphTest, AValueOffTheAxisIsDrawnOnItsEdgeWithATone) {
  DrawCurveAxes(state, 1.234e-4f, state.curveFileName);
  machine.speaker().clear();
  Plot(200, 100e-6f);
  Plot(300, 900e-6f);  // far above the top of 335.1
  ASSERT_EQ(machine.speaker().sounds().size(), 1u);
  EXPECT_EQ(machine.speaker().sounds()[0].hertz, 1500);
  EXPECT_EQ(machine.speaker().sounds()[0].ticks, 1);
  EXPECT_EQ(state.lastPlottedPoint.y, state.curveWindow.top);
  EXPECT_EQ(Pixel(PixelX(300), kGraphTop), 12);
}

TEST_F(GraphTest, AReplotDrawsEveryPointOnce) {
  DrawCurveAxes(state, 1.234e-4f, state.curveFileName);
  for (int i = 0; i < 3000; ++i) Plot(25.0f + 0.2f * static_cast<float>(i), 1.2e-4f + 1e-8f * i);
  machine.display().recordDrawCalls();
  state.pointCount += 1;  // the step that asks for the replot counts itself, as a run step does
  state.currentTemperature = 612.5f;
  ReplotCurve(state, 3.2e-4f);
  int lines = 0, points = 0;
  for (const platform::DrawCall& call : machine.display().drawCalls()) {
    lines += call.kind == platform::DrawCall::Kind::kLine;
    points += call.kind == platform::DrawCall::Kind::kPoint;
  }
  EXPECT_EQ(lines, 3000);
  EXPECT_EQ(state.pointCount, 3000);
  EXPECT_EQ(state.replotPending, 0);
  // The axis was fitted to the value that asked for the replot; the graph ends at the last point
  // (where the next one joins), and the temperature read last stays.
  EXPECT_FLOAT_EQ(state.curveWindow.top, 1.5f * 320 + 150);
  EXPECT_FLOAT_EQ(state.lastPlottedPoint.y, CurveY(1.2e-4f + 1e-8f * 2999, state.axisExponent));
  EXPECT_FLOAT_EQ(state.lastPlottedPoint.temperature, 25.0f + 0.2f * 2999);
  EXPECT_EQ(state.currentTemperature, 612.5f);
  EXPECT_GT(points, 3000);  // the curve's points and the ticks
}

TEST_F(GraphTest, AnAutomaticAxisWithoutAScaleEndsTheProgram) {
  machine.keys().at(machine.clock().now() + 30, platform::KeyEvent::Enter());
  EXPECT_THROW(DrawCurveAxes(state, 5e-10f, state.curveFileName), platform::ProgramEnd);
  EXPECT_NE(machine.display().text().find("Missing furnace"), std::string::npos);
  EXPECT_NE(machine.display().text().find("< CR > abort program"), std::string::npos);
}

}  // namespace
}  // namespace therv_cryval
