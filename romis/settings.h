#pragma once
// ROMIS's settings map (ROMIS.SAV records 1 to 11) and its calibration table (CALQMB4.SAV).

#include <span>
#include <string_view>

#include "core/settings_map.h"
#include "romis/state.h"

namespace romis {

// Record, label, value, conversion: the one table of ROMIS.SAV.
std::span<const core::SettingsField<RomisSettings>> RomisSettingsMap();

// Records 2 to 11 and the calibration table into the state; the gains of the current step.
// A damaged settings record or calibration file ends the program with its message.
void LoadSettings(RomisState& state);

// Reads one record of ROMIS.SAV into the state (a damaged record ends the program with its
// message) and returns the value as the file holds it (DELTA in degrees, as it was typed or
// written: no round trip through radians).
float ReadSetting(RomisState& state, float RomisSettings::*member);

// Writes one value of ROMIS.SAV from memory (a write that fails is reported and the main screen
// follows; the file stays as it was).
void WriteSetting(RomisState& state, float RomisSettings::*member, float value);

// The rows CALQMB4.SAV gets from the table: every anisotropy gain from step 18's (gain x 300 /
// the row's field); the bulk gains likewise and every flag step 18's, unless the factory
// calibration runs (`factoryMode`), which keeps each step's measured bulk gain and flag.
core::CalibrationTable CalibrationTableAsWritten(const core::CalibrationTable& table,
                                                 bool factoryMode);

// Rewrites CALQMB4.SAV from the table under the title line `title` (gains from step 18 unless
// the factory calibration runs), then records 3 and 5 from step 18's gains and record 6 from
// `delta` (radians). The table goes first: it is the write that needs room on the disk, and when
// it fails nothing has changed.
void SaveCalibrationTable(RomisState& state, std::string_view title, float delta);
// SaveCalibrationTable, then "** Calibration data saved" and a pause of 2 s.
void WriteCalibrationTable(RomisState& state, std::string_view title, float delta);
// The message and the pause alone.
void ShowCalibrationSaved(RomisState& state);

// The main screen's "ActVol" key.
void EditActualVolume(RomisState& state);

}  // namespace romis
