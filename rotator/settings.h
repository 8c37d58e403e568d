#pragma once
// ROMIS's settings map (ROMIS.SAV records 2 to 11) and its calibration table (CALQMB4.SAV).

#include "rotator/state.h"

namespace rotator {

inline constexpr const char* kRomisSettingsFile = "ROMIS.SAV";
inline constexpr const char* kRomisCalibrationFile = "CALQMB4.SAV";
inline constexpr int kCalibrationChannel = 7;

// Records 2 to 11 and the calibration table into the state; the gains of the current step.
// A damaged settings record or calibration file ends the program with its message.
void LoadSettings(RomisState& state);

// CALQMB4.SAV into the table; a missing or damaged file ends the program.
void ReadCalibrationTable(RomisState& state);
[[noreturn]] void AbortDamagedCalibrationFile(RomisState& state);

// Rewrites CALQMB4.SAV from the table (gains from step 18 unless the factory calibration runs)
// and records 3, 5 and 6.
void WriteCalibrationTable(RomisState& state);

// The main screen's "ActVol" key.
void EditActualVolume(RomisState& state);

}  // namespace rotator
