#pragma once
// The run-parameter screen: the temperatures, the fixed limits of the graph's susceptibility
// axis, THERV's heating rate, linger time and change point, and before the first point the
// field. Full-screen at start-up; on the run screen's two text rows from its Menu key.

#include <cstdint>
#include <optional>
#include <string>

#include "therv_cryval/state.h"

namespace therv_cryval {

// The answers the screen takes, decided apart from the screen: the value to keep, or nothing
// when the answer is illegal (the screen then shows " #### Illegal value " and asks again).
// `answer` 0 (an empty answer) keeps `current`; whole-number answers are rounded.
std::optional<std::int16_t> ThervTmax(float answer, std::int16_t current, float tmaxLimit);
std::optional<std::int16_t> ThervTmin(float answer, std::int16_t current, std::int16_t tmax);
std::optional<std::int16_t> HeatingRate(float answer, std::int16_t current);
std::optional<std::int16_t> ChangePoint(float answer, std::int16_t current, std::int16_t tmin,
                                        std::int16_t tmax);
// Typed texts: an empty one keeps `current`, otherwise its number (0 is an answer).
std::optional<std::int16_t> LingerTime(const std::string& answer, std::int16_t current);
std::optional<std::int16_t> CryvalTmax(const std::string& answer, std::int16_t current);
// Both 0 (the automatic axis), or a maximum above the minimum.
bool AxisLimitsAccepted(float minimum, float maximum);

// "2" and "450" joined by `between`.
std::string FieldLimitsText(std::string_view between);

// The input row cleared and the cursor at its column 1 (the key line on row 25 disappears).
void PrepareInputRow(TemperatureState& state, int inputRow);
void ShowIllegalValue(TemperatureState& state);

// The screen; returns when the operator leaves it (F5, or any answered key on the run screen).
void EditRunParameters(TemperatureState& state);

}  // namespace therv_cryval
