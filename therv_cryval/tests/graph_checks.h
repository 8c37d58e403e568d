#pragma once
// The run screen's graph read back from the graphics screen's pixels and held against what the
// graph is meant to show, worked out here from its layout and the run's values: the frame and
// the fill of the graph area, the ticks of both axes where the scale puts them, the title, the
// labels and the unit text lit exactly as a fixture font (platform/tests/fon_fixture.h) has
// them, every point of the curve file at the pixel its temperature and susceptibility give on
// the axis the run ended with, nothing drawn off the curve, rising steps solid in light red and
// falling ones dashed in light cyan. No picture is compared whole: another font for the text
// rows, or a tick drawn by other means, is not a fault; a point one pixel off is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/tests/fon_fixture.h"

namespace therv_cryval::testing {

// The graph area in pixels (both corners included), framed just outside, and its colours.
inline constexpr int kAreaLeft = 2, kAreaTop = 35, kAreaRight = 638, kAreaBottom = 330;
inline constexpr int kAreaFill = 8, kFrameColour = 15, kTickColour = 7, kTextColour = 15;
inline constexpr int kRisingColour = 12, kFallingColour = 11;

// A world window laid over the graph area: its edges on the area's outermost pixels, y up.
struct World {
  double left, right, bottom, top;
  double x(double wx) const {
    return kAreaLeft + (wx - left) * (kAreaRight - kAreaLeft) / (right - left);
  }
  double y(double wy) const {
    return kAreaTop + (top - wy) * (kAreaBottom - kAreaTop) / (top - bottom);
  }
};

// The pixel a coordinate goes to (the nearest; halves to the right and downwards), or nothing
// where it lies within `slack` of a half and either pixel would be right.
inline std::optional<int> PixelOf(double exact, double slack = 1e-4) {
  const double f = exact - std::floor(exact);
  if (std::fabs(f - 0.5) <= slack) return std::nullopt;
  return static_cast<int>(std::floor(exact + 0.5));
}

// What differs between the furnace's graph and the cryostat's: the temperature axis, its ticks,
// and where the texts stand.
struct GraphLayout {
  double left, right;
  int firstTick, lastTick, tickStep;
  double labelShift;       // the label of T at T - shift
  double valueLabelShift;  // the susceptibility labels at left + shift
  double titleX, unitX;
};
inline constexpr GraphLayout kFurnaceGraph{-80, 870, 0, 800, 100, 12, 15, 100, -25};
inline constexpr GraphLayout kCryostatGraph{-220, 70, -200, 50, 50, 5, 3, -150, -202};
// The texts' window: the temperature window's width, -200 at the bottom edge, -80 at the top.
inline constexpr double kLabelBottom = -200, kLabelTop = -80;

// A value's text form with four significant digits, its exponent a multiple of three.
struct Engineering {
  double mantissa = 0;
  int exponent = 0;
};
inline Engineering EngineeringOf(double v) {
  if (v == 0) return {};
  int e = 3 * static_cast<int>(std::floor(std::log10(std::fabs(v)) / 3));
  double m = v / std::pow(10.0, e);
  const int decimals = 3 - static_cast<int>(std::floor(std::log10(std::fabs(m))));
  m = std::round(m * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
  if (std::fabs(m) >= 1000) {
    m /= 1000;
    e += 3;
  }
  return {m, e};
}
inline std::string ExponentText(int exponent) {
  const std::string digits = std::to_string(std::abs(exponent));
  return std::string("E") + (exponent < 0 ? "-" : "+") + (digits.size() < 2 ? "0" : "") + digits;
}

// The automatic susceptibility axis fitted to a value (SI): top and bottom in units of
// 10^exponent, and the tick unit, the first of 1, 2, 5, 10, 20, ... that a tenth of the range
// (at least 1) is about one of.
struct VerticalAxis {
  double top = 0, bottom = 0, unit = 1;
  int exponent = 0;
};
inline VerticalAxis AutomaticAxis(double k) {
  const Engineering e = EngineeringOf(k);
  VerticalAxis a;
  a.exponent = e.exponent;
  if (e.exponent == -6) {
    a.top = 1.5 * e.mantissa + 150;
    a.bottom = -200;
  } else if (e.exponent == -3) {
    a.top = 1.5 * e.mantissa;
    a.bottom = -1;
  } else {
    a.top = 1.5 * e.mantissa;
    a.bottom = -0.01;
  }
  const double s0 = std::max(1.0, (a.top - a.bottom) / 10);
  for (double decade = 1;; decade *= 10) {
    for (double factor : {1.0, 2.0, 5.0}) {
      if (std::nearbyint(s0 / (factor * decade)) == 1) {
        a.unit = factor * decade;
        return a;
      }
    }
  }
}

// The axis a run's graph ends with: the first point's, then that of every point above 95 % of
// the top then shown. `resolution` is how far the values given may be from the program's (SI);
// a value that close to the threshold, or to a change of its four digits, leaves the axis
// unknown and fails here rather than in a pixel further on.
inline VerticalAxis FinalAxis(const std::vector<double>& values, double resolution) {
  // (A value shown is the program's rounded: its own digits lie strictly within `resolution`.)
  const double inside = 0.999 * resolution;
  const auto knownDigits = [&](double k) {
    const Engineering low = EngineeringOf(k - inside), high = EngineeringOf(k + inside);
    EXPECT_TRUE(low.mantissa == high.mantissa && low.exponent == high.exponent)
        << k << ": its four digits cannot be told from the file";
  };
  VerticalAxis axis = AutomaticAxis(values.front());
  knownDigits(values.front());
  for (double k : values) {
    const double threshold = 0.95 * axis.top * std::pow(10.0, axis.exponent);
    EXPECT_GT(std::fabs(k - threshold), resolution) << k << ": too close to a replot to tell";
    if (k > threshold) {
      knownDigits(k);
      axis = AutomaticAxis(k);
    }
  }
  return axis;
}

// Where a value is plotted on an axis: its four digits in the axis's units.
inline double CurveValue(double k, int axisExponent) {
  const Engineering e = EngineeringOf(k);
  return e.mantissa * std::pow(10.0, e.exponent - axisExponent);
}

inline int PixelAt(const platform::Graphics& g, int x, int y) {
  return g.pixel(x, y);
}

// The frame in colour 15 just outside the area, black beyond it; inside only the fill, ticks,
// texts and the curve's colours.
inline void ExpectFrameAndArea(const platform::Graphics& g) {
  for (int y = kAreaTop - 1; y <= kAreaBottom + 1; ++y) {
    ASSERT_EQ(PixelAt(g, kAreaLeft - 1, y), kFrameColour) << "left frame, y " << y;
    ASSERT_EQ(PixelAt(g, kAreaRight + 1, y), kFrameColour) << "right frame, y " << y;
    ASSERT_EQ(PixelAt(g, kAreaLeft - 2, y), 0) << "left of the frame, y " << y;
  }
  for (int x = kAreaLeft - 1; x <= kAreaRight + 1; ++x) {
    ASSERT_EQ(PixelAt(g, x, kAreaTop - 1), kFrameColour) << "top frame, x " << x;
    ASSERT_EQ(PixelAt(g, x, kAreaBottom + 1), kFrameColour) << "bottom frame, x " << x;
    ASSERT_EQ(PixelAt(g, x, kAreaTop - 2), 0) << "above the frame, x " << x;
    ASSERT_EQ(PixelAt(g, x, kAreaBottom + 2), 0) << "below the frame, x " << x;
  }
  int fill = 0;
  for (int y = kAreaTop; y <= kAreaBottom; ++y) {
    for (int x = kAreaLeft; x <= kAreaRight; ++x) {
      const int p = PixelAt(g, x, y);
      fill += p == kAreaFill;
      ASSERT_TRUE(p == kAreaFill || p == kTickColour || p == kTextColour || p == kRisingColour ||
                  p == kFallingColour)
          << "colour " << p << " at " << x << ", " << y;
    }
  }
  // Most of the area is the empty fill.
  EXPECT_GT(fill, (kAreaRight - kAreaLeft + 1) * (kAreaBottom - kAreaTop + 1) * 9 / 10);
}

// The ticks in colour 7 and nowhere else: a temperature tick is the edge pixel and three more
// into the area at both edges; a susceptibility tick the left edge pixel and two to its right,
// at bottom + j unit for j = 1, 2, ... while (j + 1) unit < 0.97 (top - bottom).
inline void ExpectTicks(const platform::Graphics& g, const GraphLayout& layout,
                        const VerticalAxis& axis) {
  const World curve{layout.left, layout.right, axis.bottom, axis.top};
  std::vector<int> columns;
  for (int t = layout.firstTick; t <= layout.lastTick; t += layout.tickStep) {
    const std::optional<int> x = PixelOf(curve.x(t));
    ASSERT_TRUE(x) << t;
    columns.push_back(*x);
  }
  for (int x = kAreaLeft; x <= kAreaRight; ++x) {
    const bool tick = std::find(columns.begin(), columns.end(), x) != columns.end();
    for (int d = 0; d <= 3; ++d) {
      EXPECT_EQ(PixelAt(g, x, kAreaBottom - d) == kTickColour, tick) << "x " << x << " d " << d;
      EXPECT_EQ(PixelAt(g, x, kAreaTop + d) == kTickColour, tick) << "x " << x << " d " << d;
    }
    if (tick) {
      EXPECT_EQ(PixelAt(g, x, kAreaBottom - 4), kAreaFill) << "x " << x;
      EXPECT_EQ(PixelAt(g, x, kAreaTop + 4), kAreaFill) << "x " << x;
    }
  }
  std::vector<int> rows;
  for (int j = 1;; ++j) {
    const std::optional<int> y = PixelOf(curve.y(axis.bottom + j * axis.unit), 1e-3);
    ASSERT_TRUE(y) << "tick " << j;
    rows.push_back(*y);
    if (!((j + 1) * axis.unit < 0.97 * (axis.top - axis.bottom))) break;
  }
  for (int y = kAreaTop; y <= kAreaBottom; ++y) {
    const bool tick = std::find(rows.begin(), rows.end(), y) != rows.end();
    for (int x = kAreaLeft; x <= kAreaLeft + 2; ++x) {
      EXPECT_EQ(PixelAt(g, x, y) == kTickColour, tick) << "x " << x << " y " << y;
    }
    if (tick) {
      EXPECT_NE(PixelAt(g, kAreaLeft + 3, y), kTickColour) << "y " << y;
    }
  }
}

// A text of a fixture font with its top-left corner at a world point.
struct GraphText {
  const platform::testing::FixtureFontSpec* font;
  World window;
  double x, y;
  std::string text;
};

// The texts a graph shows: the title in font 4, the temperature labels under the bottom edge,
// the susceptibility labels at the left edge, the unit in the top left corner, all in font 1
// (platform::NumberString's form of a whole number: a blank before one not negative).
inline std::vector<GraphText> GraphTexts(const GraphLayout& layout, const VerticalAxis& axis,
                                         const std::string& title) {
  using platform::testing::kFixtureLarge;
  using platform::testing::kFixtureSmall;
  const World labels{layout.left, layout.right, kLabelBottom, kLabelTop};
  const World curve{layout.left, layout.right, axis.bottom, axis.top};
  const auto number = [](long v) { return (v < 0 ? "" : " ") + std::to_string(v); };
  std::vector<GraphText> texts;
  texts.push_back({&kFixtureLarge, labels, layout.titleX, -95, title});
  for (int t = layout.firstTick; t <= layout.lastTick; t += layout.tickStep) {
    texts.push_back({&kFixtureSmall, labels, t - layout.labelShift, -193, number(t)});
  }
  for (int j = 1;; ++j) {
    const double at = axis.bottom + j * axis.unit;
    if (std::fabs(at) > 32767) break;
    const long v = std::lround(std::nearbyint(at));
    texts.push_back({&kFixtureSmall, curve, layout.left + layout.valueLabelShift,
                     static_cast<double>(v), number(v)});
    if (!((j + 1) * axis.unit < 0.97 * (axis.top - axis.bottom))) break;
  }
  texts.push_back(
      {&kFixtureSmall, labels, layout.unitX, -82, "[ " + ExponentText(axis.exponent) + " SI ]"});
  return texts;
}

// Every text lights exactly its glyphs' pixels in colour 15, and nothing else in the area is
// colour 15 (the curve, drawn later, may cross a text).
inline void ExpectTexts(const platform::Graphics& g, const std::vector<GraphText>& texts) {
  const int width = kAreaRight - kAreaLeft + 1;
  std::vector<char> ink(static_cast<std::size_t>(width * (kAreaBottom - kAreaTop + 1)), 0);
  for (const GraphText& t : texts) {
    const std::optional<int> x0 = PixelOf(t.window.x(t.x)), y0 = PixelOf(t.window.y(t.y), 1e-3);
    ASSERT_TRUE(x0 && y0) << t.text;
    for (const platform::testing::InkPixel& i :
         platform::testing::FixtureTextInk(*t.font, t.text)) {
      const int x = *x0 + i.x, y = *y0 + i.y;
      if (x < kAreaLeft || x > kAreaRight || y < kAreaTop || y > kAreaBottom) continue;
      ink[static_cast<std::size_t>((y - kAreaTop) * width + (x - kAreaLeft))] = 1;
      const int p = PixelAt(g, x, y);
      EXPECT_TRUE(p == kTextColour || p == kRisingColour || p == kFallingColour)
          << "\"" << t.text << "\" lights " << x << ", " << y << ": colour " << p;
    }
  }
  int stray = 0;
  for (int y = kAreaTop; y <= kAreaBottom; ++y) {
    for (int x = kAreaLeft; x <= kAreaRight; ++x) {
      const bool inked = ink[static_cast<std::size_t>((y - kAreaTop) * width + (x - kAreaLeft))];
      if (!inked && PixelAt(g, x, y) == kTextColour && ++stray <= 5) {
        ADD_FAILURE() << "colour 15 off every text at " << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(stray, 0);
}

// A point of the curve as a file gives it: degrees Celsius and SI, each shown to a resolution.
struct CurvePointShown {
  double temperature;
  double susceptibility;
};

// The curve: every point on the pixel its values give, nothing of the curve's colours away from
// the line through the points, and each step's colour (light red where the temperature rose or
// stayed, light cyan where it fell) wherever no later step of another or unknown colour passes
// close by; a long falling step is dashed, a long rising one solid. `temperatureResolution` and
// `susceptibilityResolution` are half the last place the file shows.
inline void ExpectCurve(const platform::Graphics& g, const GraphLayout& layout,
                        const VerticalAxis& axis, const std::vector<CurvePointShown>& points,
                        double temperatureResolution, double susceptibilityResolution) {
  ASSERT_GE(points.size(), 2u);
  const World curve{layout.left, layout.right, axis.bottom, axis.top};
  struct Placed {
    double x, y;                // exact, in pixels
    std::optional<int> px, py;  // the pixel, where the file's digits tell it
  };
  std::vector<Placed> placed;
  for (const CurvePointShown& p : points) {
    Placed q{curve.x(p.temperature), curve.y(CurveValue(p.susceptibility, axis.exponent)), {}, {}};
    // (The program's own values lie strictly within the resolutions of those shown.)
    const double t = 0.999 * temperatureResolution, k = 0.999 * susceptibilityResolution;
    const std::optional<int> xLow = PixelOf(curve.x(p.temperature - t));
    const std::optional<int> xHigh = PixelOf(curve.x(p.temperature + t));
    const double yLow = CurveValue(p.susceptibility - k, axis.exponent);
    const double yHigh = CurveValue(p.susceptibility + k, axis.exponent);
    const std::optional<int> yA = PixelOf(curve.y(yLow)), yB = PixelOf(curve.y(yHigh));
    if (xLow && xLow == xHigh) q.px = xLow;
    if (yA && yA == yB) q.py = yA;
    placed.push_back(q);
  }
  // Each step's colour where the file tells its direction: 0 where it does not.
  std::vector<int> step(points.size(), 0);  // step[i]: from point i - 1 to point i
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = points[i].temperature - points[i - 1].temperature;
    if (d > temperatureResolution) step[i] = kRisingColour;
    if (d < -temperatureResolution) step[i] = kFallingColour;
  }
  const auto distance = [](double px, double py, const Placed& a, const Placed& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
  };

  // Every point but the last (whose pixel a dash may leave out) where its values put it.
  std::size_t checked = 0, coloured = 0;
  for (std::size_t i = 0; i + 1 < placed.size(); ++i) {
    const Placed& q = placed[i];
    if (!q.px || !q.py) continue;
    ++checked;
    const int p = PixelAt(g, *q.px, *q.py);
    EXPECT_TRUE(p == kRisingColour || p == kFallingColour)
        << "point " << i + 1 << " (" << points[i].temperature << " C, " << points[i].susceptibility
        << " SI) at " << *q.px << ", " << *q.py << " is colour " << p;
    // Its pixel takes the colour of the step after it, unless a later step of another or an
    // unknown colour comes close.
    const int expected = step[i + 1];
    if (expected == 0) continue;
    bool alone = true;
    for (std::size_t j = i + 2; j < placed.size() && alone; ++j) {
      if (step[j] != expected && distance(*q.px, *q.py, placed[j - 1], placed[j]) < 2.5) {
        alone = false;
      }
    }
    if (!alone) continue;
    ++coloured;
    EXPECT_EQ(p, expected) << "point " << i + 1 << " (" << points[i].temperature << " C) at "
                           << *q.px << ", " << *q.py;
  }
  EXPECT_GT(checked, placed.size() * 2 / 3) << "too few points whose pixel the file tells";
  EXPECT_GT(coloured, 0u);

  // Nothing of the curve's colours away from the line through the points.
  int stray = 0;
  for (int y = kAreaTop; y <= kAreaBottom; ++y) {
    for (int x = kAreaLeft; x <= kAreaRight; ++x) {
      const int p = PixelAt(g, x, y);
      if (p != kRisingColour && p != kFallingColour) continue;
      double nearest = 1e9;
      for (std::size_t i = 1; i < placed.size() && nearest > 1.5; ++i) {
        nearest = std::min(nearest, distance(x, y, placed[i - 1], placed[i]));
      }
      if (nearest > 1.5 && ++stray <= 5) {
        ADD_FAILURE() << "colour " << p << " at " << x << ", " << y << ", " << nearest
                      << " pixels off the curve";
      }
    }
  }
  EXPECT_EQ(stray, 0);

  // Between the points of the steps of known direction that run over several pixels (where the
  // points lie closer, each lights its own pixel): a falling step's pixels two on and two off
  // (the dashes run on from step to step), a rising one's all on.
  int samples[2] = {0, 0}, on[2] = {0, 0};  // falling, rising
  for (std::size_t i = 1; i < placed.size(); ++i) {
    const Placed& a = placed[i - 1];
    const Placed& b = placed[i];
    const double length = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
    if (step[i] == 0 || length < 4) continue;
    for (int s = 2; s <= static_cast<int>(length) - 2; ++s) {
      const double f = s / length;
      const std::optional<int> x = PixelOf(a.x + f * (b.x - a.x), 0.2);
      const std::optional<int> y = PixelOf(a.y + f * (b.y - a.y), 0.2);
      if (!x || !y) continue;
      // What a later step draws covers it; through a falling step's gaps shows what was drawn
      // before, which must not be light cyan.
      bool alone = true;
      for (std::size_t j = 1; j < placed.size() && alone; ++j) {
        const bool covers =
            j > i + 1 || (j + 1 < i && step[i] == kFallingColour && step[j] != kRisingColour);
        alone = !covers || distance(*x, *y, placed[j - 1], placed[j]) >= 2.5;
      }
      if (!alone) continue;
      const int k = step[i] == kRisingColour ? 1 : 0;
      ++samples[k];
      on[k] += PixelAt(g, *x, *y) == step[i];
    }
  }
  if (samples[0] >= 10) {
    EXPECT_GE(on[0], samples[0] / 4) << "falling: " << on[0] << " of " << samples[0] << " on";
    EXPECT_LE(on[0], samples[0] * 3 / 4) << "falling: " << on[0] << " of " << samples[0] << " on";
  }
  if (samples[1] >= 10) {
    EXPECT_GE(on[1], samples[1] * 9 / 10) << "rising: " << on[1] << " of " << samples[1] << " on";
  }
}

}  // namespace therv_cryval::testing
