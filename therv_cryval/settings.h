#pragma once
// THERV.SAV and CRYVAL.SAV as one table each (read by the programs and written by the seeder),
// the settings load with the calibration table CALQMB4M.SAV, and the writer of the records the
// run-parameter screen keeps.

#include <cstdint>
#include <span>

#include "core/settings_map.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// Records 1 to 15 (CRYVAL's file has no record 15), each with the range a value may have.
std::span<const core::SettingsField<TemperatureSettings>> SettingsMap(Instrument instrument);

// Tmin plus 70 % of the span, rounded to a multiple of 10 (the factor in single precision).
std::int16_t DefaultChangePoint(std::int16_t tmin, std::int16_t tmax);

// The records into the state and the run parameters, and CALQMB4M.SAV into the table; the bulk
// gain of the current step. A damaged settings file or table ends the program.
void LoadRunSettings(TemperatureState& state);

// The record that holds `member` read afresh and checked as LoadRunSettings checks it (a
// damaged one ends the program); its value as the file holds it.
float ReadRunSetting(TemperatureState& state, float TemperatureSettings::*member);

// Writes the record that holds `member` (its label padded to 22 characters and "|"). A write
// that fails is reported; the file stays as it was and the screen goes on.
void WriteRunSetting(TemperatureState& state, float TemperatureSettings::*member, float value);

}  // namespace therv_cryval
