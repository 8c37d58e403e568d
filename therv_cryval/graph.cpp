/*
 * Draws susceptibility against temperature, with the vertical axis in mantissas of one common
 * power of ten. DrawCurveAxes chooses the scale and stores the exponent and window in the state;
 * PlotCurvePoint relies on both, so the axes must be drawn first. Each point is joined to
 * `state.lastPlottedPoint`, which makes the order of plotting matter. ReplotCurve repeats the
 * whole sequence from the stored points when the scale has to change.
 */
#include "therv_cryval/graph.h"

#include <cmath>

#include "core/console.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "therv_cryval/ends.h"

namespace therv_cryval {

namespace {

constexpr std::uint16_t kFallingLine = 0x3333;
constexpr double kClippedTone = 1500;
constexpr float kLabelWindowBottom = -200;
constexpr float kLabelWindowTop = -80;
constexpr float kTickLimit = 0.97f;
constexpr float kLargestLabel = 32767;

float PowerOfTen(int exponent) {
  return static_cast<float>(std::pow(10.0, exponent));
}

bool Furnace(const TemperatureState& state) {
  return state.own.instrument == Instrument::kFurnace;
}

// The temperature axis of each instrument: its ends, its ticks and where their labels stand.
struct TemperatureScale {
  float left, right;
  int firstTick, lastTick, tickStep;
  float labelShift;  // the label of T at T - shift
  float valueLabelShift;
  float titleX, unitX;
};
constexpr TemperatureScale kFurnaceScale = {-80, 870, 0, 800, 100, 12, 15, 100, -25};
constexpr TemperatureScale kCryostatScale = {-220, 70, -200, 50, 50, 5, 3, -150, -202};

const TemperatureScale& ScaleOf(const TemperatureState& state) {
  return Furnace(state) ? kFurnaceScale : kCryostatScale;
}

void UseCurveWindow(TemperatureState& state) {
  const CurveWindow& w = state.curveWindow;
  state.pc.graphics().setWindow(w.left, w.bottom, w.right, w.top);
}

// Shares the temperature range of the curve window but has a fixed height, so titles and
// temperature labels keep their place whatever the susceptibility scale.
void UseLabelWindow(TemperatureState& state) {
  const CurveWindow& w = state.curveWindow;
  state.pc.graphics().setWindow(w.left, kLabelWindowBottom, w.right, kLabelWindowTop);
}

[[noreturn]] void MissingInstrument(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  BeginFatalEnd(state);
  screen.clearWindow();
  screen.locate(1, 1);
  screen.print(std::string(Furnace(state) ? "Missing furnace " : "Missing cryostat ") +
               std::string(60, ' '));
  core::SoundAlarm(state.pc);
  CloseAndAbort(state);
}

}  // namespace

// Splits the formatted text from its end: the last three characters are the signed exponent, the
// one before them is skipped, the rest is the mantissa. A text ending in "E-06" gives exponent -6.
// A text of four characters or fewer leaves the parts at their defaults.
EngineeringParts EngineeringPartsOf(float value) {
  EngineeringParts parts;
  parts.text = measurement::FormatEngineering(value, 4);
  const std::string& t = parts.text;
  if (t.size() > 4) {
    parts.mantissa = static_cast<float>(platform::Val(t.substr(0, t.size() - 4)));
    parts.exponent = static_cast<int>(platform::Val(t.substr(t.size() - 3)));
  }
  return parts;
}

// Returns the first of 1, 2, 5, 10, 20, 50 and so on for which `s0 / u` rounds to 1. For 57.5, 20
// gives 2.9 and is passed over, 50 gives 1.15 and is taken.
float TickUnit(float s0) {
  float decade = 1;
  for (int p = 0; p < 40; ++p, decade *= 10) {
    for (float factor : {1.0f, 2.0f, 5.0f}) {
      const float u = factor * decade;
      if (std::nearbyint(s0 / u) == 1) return u;
    }
  }
  return decade;
}

std::optional<CurveAxis> ComputeCurveAxis(float k, float fixedMinimum, float fixedMaximum) {
  CurveAxis axis;
  const EngineeringParts value = EngineeringPartsOf(k);
  axis.scaleText = value.text;
  axis.exponent = value.exponent;
  // Both limits zero means automatic scaling; one nonzero limit is enough to make the pair fixed.
  if (fixedMinimum * fixedMinimum + fixedMaximum * fixedMaximum != 0) {
    const EngineeringParts upper = EngineeringPartsOf(fixedMaximum);
    const EngineeringParts lower = EngineeringPartsOf(fixedMinimum);
    axis.scaleText = upper.text;
    axis.exponent = upper.exponent;
    axis.top = upper.mantissa;
    // The lower limit is brought to the upper one's exponent: -500 at exponent -6 under an upper
    // exponent of -3 becomes -0.5.
    axis.bottom = lower.mantissa * PowerOfTen(lower.exponent - upper.exponent);
  } else {
    const float m = value.mantissa;
    switch (axis.exponent) {
      case -6:
        // A mantissa of 150 gives an axis from -200 to 375, hence a step of 57.5 and a tick unit
        // of 50.
        axis.top = 1.5f * m + 150;
        axis.bottom = -200;
        break;
      case -3:
        axis.top = 1.5f * m;
        axis.bottom = -1;
        break;
      case 0:
        axis.top = 1.5f * m;
        axis.bottom = -0.01f;
        break;
      default:
        return std::nullopt;
    }
    // With mantissa -300 at exponent -6 the rule gives top -300 under bottom -200; the axis then
    // runs from -450 to -200.
    if (axis.top <= axis.bottom) {
      // A value far below zero: the rule's top lies under its bottom, and every later point
      // would ask for a replot. The axis goes from one and a half times the value up instead.
      axis.top = axis.bottom;
      axis.bottom = 1.5f * m;
    }
  }
  float s0 = (axis.top - axis.bottom) / 10;
  // Labels are rounded to whole numbers, so a unit below 1 would print the same label more than
  // once.
  if (s0 < 1) s0 = 1;
  axis.tickUnit = TickUnit(s0);
  return axis;
}

// Converts a value to axis units: mantissa 250 at exponent -6 on an axis of exponent -3 is drawn
// at 0.25.
float CurveY(float k, float axisExponent) {
  const EngineeringParts parts = EngineeringPartsOf(k);
  return parts.mantissa * PowerOfTen(parts.exponent - static_cast<int>(axisExponent));
}

void ClearGraphArea(TemperatureState& state) {
  platform::Graphics& graphics = state.pc.graphics();
  graphics.setViewport(kGraphLeft, kGraphTop, kGraphRight, kGraphBottom, kGraphFill, kGraphFrame);
  graphics.clearViewport();
}

void DrawCurveAxes(TemperatureState& state, float k, std::string_view title) {
  const std::optional<CurveAxis> computed =
      ComputeCurveAxis(k, state.run.axisMinimum, state.run.axisMaximum);
  // Reached with automatic scaling when the value's exponent is none of -6, -3 and 0.
  if (!computed) MissingInstrument(state);
  const CurveAxis& axis = *computed;
  const TemperatureScale& scale = ScaleOf(state);
  platform::Graphics& graphics = state.pc.graphics();
  platform::Fonts& fonts = state.pc.fonts();
  // Stored before the first window is selected, because both window helpers read
  // `state.curveWindow`.
  state.axisExponent = static_cast<float>(axis.exponent);
  state.curveWindow = CurveWindow{scale.left, scale.right, axis.top, axis.bottom};
  const float top = axis.top;
  const float bottom = axis.bottom;
  const float u = axis.tickUnit;
  const float left = scale.left;

  // The title.
  UseLabelWindow(state);
  fonts.selectFont(4);
  fonts.setTextColour(15);
  fonts.setTextDirection(0);
  fonts.drawText(scale.titleX, -95, title);

  // Temperature ticks at both edges, and their labels.
  fonts.setTextColour(15);
  fonts.selectFont(1);
  UseCurveWindow(state);
  for (int t = scale.firstTick; t <= scale.lastTick; t += scale.tickStep) {
    graphics.point(t, bottom);
    graphics.stroke("u3");
    graphics.point(t, top);
    graphics.stroke("d3");
  }
  UseLabelWindow(state);
  for (int t = scale.firstTick; t <= scale.lastTick; t += scale.tickStep) {
    fonts.drawText(t - scale.labelShift, -193,
                   platform::NumberString(static_cast<std::int32_t>(t)));
  }

  // Susceptibility ticks on the left edge, and their labels.
  UseCurveWindow(state);
  // The test comes after the drawing, so at least one tick appears. From -200 to 375 with unit 50,
  // ticks stop below 0.97 of the height (557.75), which gives eleven, from -150 to 350.
  for (int j = 1;; ++j) {
    graphics.point(left, bottom + static_cast<float>(j) * u);
    graphics.stroke("r2");
    if (!(static_cast<float>(j + 1) * u < kTickLimit * (top - bottom))) break;
  }
  for (int j = 1;; ++j) {
    const float at = bottom + static_cast<float>(j) * u;
    if (std::fabs(at) > kLargestLabel) break;
    const float v = std::nearbyint(at);
    fonts.drawText(left + scale.valueLabelShift, v,
                   platform::NumberString(static_cast<std::int32_t>(v)));
    if (!(static_cast<float>(j + 1) * u < kTickLimit * (top - bottom))) break;
  }

  // The unit.
  UseLabelWindow(state);
  const std::string& text = axis.scaleText;
  // The last four characters of the scale text are its exponent part, so the unit reads like "[
  // E-06 SI ]".
  fonts.drawText(scale.unitX, -82,
                 "[ " + text.substr(text.size() >= 4 ? text.size() - 4 : 0) + " SI ]");

  UseCurveWindow(state);
  // The top is turned back from axis units into a plain susceptibility: 375 at exponent -6 is
  // stored as 0.000375.
  state.axisTopValue = top * PowerOfTen(axis.exponent);
}

void PlotCurvePoint(TemperatureState& state, const CurvePoint& point, float pointNumber) {
  platform::Graphics& graphics = state.pc.graphics();
  UseCurveWindow(state);
  const CurveWindow& w = state.curveWindow;
  float y = CurveY(point.susceptibility, state.axisExponent);
  // A point outside the axis is drawn on its edge with a short tone. The clipped height is also
  // what the next segment starts from.
  if (y > w.top) {
    state.pc.speaker().tone(kClippedTone, 1);
    y = w.top;
  }
  if (y < w.bottom) {
    state.pc.speaker().tone(kClippedTone, 1);
    y = w.bottom;
  }
  const float temperature = point.temperature;
  PlottedPoint& last = state.lastPlottedPoint;
  // The first point has no predecessor, so it becomes its own and the line has no length.
  if (pointNumber == 1) last = PlottedPoint{temperature, y};
  // An unchanged temperature counts as rising. The line style differs as well as the colour, so
  // heating and cooling can be told apart with colours off.
  const bool rising = temperature >= last.temperature;
  int colour = 15;
  if (state.colourSwitch != 0) colour = rising ? 12 : 11;
  graphics.point(last.temperature, last.y, colour);
  graphics.line(last.temperature, last.y, temperature, y, colour,
                rising ? platform::kSolidLine : kFallingLine);
  last = PlottedPoint{temperature, y};
  state.pc.screen().color(7);
}

void ReplotCurve(TemperatureState& state, float k) {
  DrawCurveAxes(state, k, state.curveFileName);
  state.pointCount -= 1;
  const std::vector<CurvePoint>& points = state.curve.points;
  // Numbering restarts at 1, which resets `lastPlottedPoint`; otherwise a line would run from the
  // last point drawn back to the first.
  for (std::size_t i = 0; i < points.size(); ++i) {
    PlotCurvePoint(state, points[i], static_cast<float>(i + 1));
  }
  state.replotPending = 0;
}

}  // namespace therv_cryval
