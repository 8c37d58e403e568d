#pragma once
// The temperature: the sensor's raw value asked for with "T", turned into degrees Celsius by its
// resistance law, shown on row 2; the sensor's faults end the program.

#include <optional>
#include <string_view>

#include "therv_cryval/state.h"

namespace therv_cryval {

struct SensorConstants {
  float r0 = 0;
  float a = 0;
  float b = 0;
  float c = 0;  // the cryostat's law only
};

// Solves R0 (1 + A T + B T^2 [+ C (T - 100) T^3]) = x for T by Newton's method from
// (x / R0 - 1) / A, to 0.01 x A: in singles where that meets the tolerance (the digits results
// have always had), else with the law in double until the tolerance or the single's resolution
// of T is reached. Nothing when the law has no solution it reaches within a bounded number of
// steps (a broken sensor, constants that cannot be right).
std::optional<float> SolveSensorLaw(float x, const SensorConstants& law, bool withC);

// The numeric value of the reply's first five characters (blanks ignored; no number gives 0).
float SensorReadingOf(std::string_view reply);

// The temperature of a reading already less its offset, or nothing for a sensor fault: a
// reading at or below the sensor's floor (x = reading / 10 <= 19, the cryostat's 10), a reply
// beginning with "E5" or "E6", or no solution of the law. A temperature given is finite.
std::optional<float> SensorTemperature(float reading, std::string_view reply,
                                       const SensorConstants& law, Instrument instrument);

// The temperature of the sensor's raw `reading` (less the settings' offset, by
// `SensorTemperature` with the reply the reading came in); a sensor fault ends the program with
// the sensor-fault message.
float ConvertSensorReading(TemperatureState& state, float reading);

// The "T" exchange, the conversion, the temperature line (the cryostat above 50 degrees Celsius
// ends the program there), and the soft keys enabled again.
void ReadTemperature(TemperatureState& state);

// After a zeroing that could not be cleared, with the heating already off: the temperature
// read until the furnace is below 100 degrees Celsius, then the end after one key.
[[noreturn]] void WaitUntilCool(TemperatureState& state);

}  // namespace therv_cryval
