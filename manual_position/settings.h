#pragma once
// POSIM's settings map (POSIM.SAV records 1 to 7) and its calibration table (CALQMB4M.SAV, one
// gain column).

#include <span>

#include "manual_position/state.h"
#include "rotator/core/settings_map.h"

namespace posim {

// Record, label, value: the one table of POSIM.SAV.
std::span<const core::SettingsField<PosimSettings>> PosimSettingsMap();

// Records 1 to 7 and the calibration table into the state; the bulk gain of the current step.
// A damaged settings record or calibration file ends the program with its message. The serial
// port is read again but the open one is kept.
void LoadSettings(PosimState& state);

// The main screen's "ActVol" key (record 5).
void EditActualVolume(PosimState& state);

}  // namespace posim
