#pragma once
// ROMIS's settings map (ROMIS.SAV records 1 to 11) and its calibration table (CALQMB4.SAV).

#include <span>

#include "rotator/core/settings_map.h"
#include "rotator/state.h"

namespace rotator {

// Record, label, value, conversion: the one table of ROMIS.SAV.
std::span<const core::SettingsField<RomisSettings>> RomisSettingsMap();

// Records 2 to 11 and the calibration table into the state; the gains of the current step.
// A damaged settings record or calibration file ends the program with its message.
void LoadSettings(RomisState& state);

// Writes one value of ROMIS.SAV from memory (a write that fails is reported and the main screen
// follows; the file stays as it was).
void WriteSetting(RomisState& state, float RomisSettings::*member, float value);

// Rewrites CALQMB4.SAV from the table (gains from step 18 unless the factory calibration runs)
// and records 3, 5 and 6.
void WriteCalibrationTable(RomisState& state);

// The main screen's "ActVol" key.
void EditActualVolume(RomisState& state);

}  // namespace rotator
