#pragma once
// POSIM's settings map (POSIM.SAV records 1 to 7) and its calibration table (CALQMB4M.SAV, one
// gain column).

#include <span>
#include <string>

#include "core/settings_map.h"
#include "posim/state.h"

namespace posim {

// Record, label, value: the one table of POSIM.SAV.
std::span<const core::SettingsField<PosimSettings>> PosimSettingsMap();

// Records 1 to 7 and the calibration table into the state; the bulk gain of the current step.
// A damaged settings record or calibration file ends the program with its message. The serial
// port is read again but the open one is kept.
void LoadSettings(PosimState& state);

// One record of POSIM.SAV read afresh into the state (a damaged record ends the program with
// its message); the value, and the record's label when asked.
float ReadSetting(PosimState& state, float PosimSettings::*member, std::string* label = nullptr);

// One record of POSIM.SAV written from `value` (a write that fails is reported, the file kept,
// and the main screen follows).
void WriteSetting(PosimState& state, float PosimSettings::*member, float value);

// The main screen's "ActVol" key (record 5).
void EditActualVolume(PosimState& state);

}  // namespace posim
