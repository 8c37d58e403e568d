#pragma once
// The run: the graphics run screen with its keys and its loop (the temperature once a second
// until START, then one point after another), one point of the run, the run-time limit, STOP
// with the wait for the furnace to cool, and CRYVAL's guidance from the cooled cryostat to START.

#include <cstdint>
#include <optional>
#include <string>

#include "therv_cryval/state.h"

namespace therv_cryval {

// The longest run, in seconds from its first point.
inline constexpr double kLongestRun = 32400;
// "B" asked again at most this often in a row for one point when no block comes with it; then
// the heating goes off and the program ends, rather than leave the furnace at its last power
// for as long as the bridge cannot measure.
inline constexpr int kBulkAttemptsPerPoint = 10;

// The run time of a point from the clock's seconds since midnight (a run across midnight keeps
// counting); nothing once the run is longer than allowed.
std::optional<std::int16_t> RunTimeAt(float runStartClock, double secondsSinceMidnight);

// THERV's check that the furnace heats: every 300 s of heating the temperature must have risen
// by more than 5 degrees since the last check, which then starts from the new temperature.
enum class HeatingCheck { kNotDue, kRisen, kFailed };
HeatingCheck CheckHeating(float& checkTemperature, float& checkTime, std::int16_t elapsed,
                          float temperature);

// The point's number as three digits with leading zeros (more from 1000 on), ": susc: " and the
// susceptibility with four significant digits.
std::string PointLine(float pointNumber, float susceptibility);

// The run screen's entry; never returns (the run ends by abandoning into the curve-file dialog).
[[noreturn]] void TemperatureRunMenu(TemperatureState& state);
// One point of the run (START's handler, then the run loop).
void MeasureTemperaturePoint(TemperatureState& state);
// `elapsedRunTime` from the clock; a run longer than allowed ends the program.
void CheckRunDuration(TemperatureState& state);
// STOP: the bridge stopped, the heating off, everything pending abandoned.
[[noreturn]] void StopTemperatureRun(TemperatureState& state);
// After STOP: the temperature read until the furnace is below 100 degrees Celsius, then the run
// screen (no point stored) or the curve-file dialog's name question.
[[noreturn]] void FinishStoppedRun(TemperatureState& state);
// CRYVAL: one pass of the start guidance (wait, be ready, apply argon and START, start now).
void ArgonStartProcedure(TemperatureState& state);

}  // namespace therv_cryval
