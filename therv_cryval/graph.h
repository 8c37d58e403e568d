#pragma once
// The temperature curve graph of the run screen: susceptibility against temperature, drawn point
// by point as the run goes. The vertical axis is scaled to a power of ten that is a multiple of
// three, fitted to the values (automatic) or fixed by the operator; a rising temperature is
// joined by a solid line, a falling one by a dashed line. A replot draws the axes afresh and
// every stored point once.

#include <optional>
#include <string>
#include <string_view>

#include "therv_cryval/state.h"

namespace therv_cryval {

// The graph area of the run screen, in pixels, with its colours.
inline constexpr int kGraphLeft = 2, kGraphTop = 35, kGraphRight = 638, kGraphBottom = 330;
inline constexpr int kGraphFill = 8, kGraphFrame = 15;

// A value's text form with four significant digits (" 123.4E-06") taken apart.
struct EngineeringParts {
  float mantissa = 0;
  int exponent = 0;
  std::string text;
};
EngineeringParts EngineeringPartsOf(float value);

// The vertical axis for a value k: its top and bottom in units of 10^exponent SI and its tick
// unit. Fixed limits (not both 0) give the upper one's scale with the lower one in its units; an
// automatic axis is fitted to k for exponents -6, -3 and 0 and is nothing for any other (the
// program then ends). Where the automatic rule would put the top below the bottom (a strongly
// negative first value), the axis runs from 1.5 times the value up to the rule's bottom instead.
struct CurveAxis {
  float top = 0;
  float bottom = 0;
  int exponent = 0;
  float tickUnit = 1;
  std::string scaleText;  // the text form the unit's exponent comes from
};
std::optional<CurveAxis> ComputeCurveAxis(float k, float fixedMinimum, float fixedMaximum);

// The first of 1, 2, 5, 10, 20, 50, ... that s0 is about one of (s0 / u rounds to 1).
float TickUnit(float s0);

// The vertical position of a value on the axis: its four significant digits in the axis's units.
float CurveY(float k, float axisExponent);

// Draws the ticks, labels, title and unit text for k and fixes the window and the scale; an
// automatic axis the graph has no scale for ends the program ("Missing furnace ").
void DrawCurveAxes(TemperatureState& state, float k, std::string_view title);
// The point at its temperature and susceptibility, joined to the last one plotted (point 1
// starts the line).
void PlotCurvePoint(TemperatureState& state, const CurvePoint& point, float pointNumber);
// The graph drawn afresh: the axes for k, then every stored point once; `pointCount` taken back
// by one and the replot request cleared.
void ReplotCurve(TemperatureState& state, float k);

// The graph area cleared and framed again.
void ClearGraphArea(TemperatureState& state);

}  // namespace therv_cryval
