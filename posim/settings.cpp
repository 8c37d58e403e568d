#include "posim/settings.h"

#include <cmath>

#include "core/calibration.h"
#include "core/settings.h"

namespace posim {

namespace {

using core::Conversion;
using Field = core::SettingsField<PosimSettings>;

// Records 1, 6 and 7 are never written by the program: their labels are what a fresh file
// gets. The standard and the holder may be any number; the gain, the volume and the scale
// divide or multiply every result and are above 0; the manual-entry flag is held as a 16-bit
// integer.
constexpr Field kPosimSettingsMap[] = {
    {1, "COM PORT", &PosimSettings::portSetting, Conversion::kNone, core::WholeBetween(1, 4)},
    {2, "ETAL", &PosimSettings::standard},
    {3, "GAIN", &PosimSettings::gain, Conversion::kNone, core::AboveZero()},
    {4, "HOLDER", &PosimSettings::holder},
    {5, "ACT VOL", &PosimSettings::actualVolume, Conversion::kNone, core::AboveZero()},
    {6, "MANUAL ENTRY", &PosimSettings::manualEntry, Conversion::kNone, core::Whole16()},
    {7, "SCALE", &PosimSettings::scaleBase, Conversion::kNone, core::AboveZero()},
};

}  // namespace

std::span<const core::SettingsField<PosimSettings>> PosimSettingsMap() {
  return kPosimSettingsMap;
}

void LoadSettings(PosimState& state) {
  core::LoadSettingsRecords<PosimSettings>(state, PosimSettingsMap(), 1, 7, state);
  // Held as a 16-bit integer, rounded: only whether it is 0 matters.
  state.manualEntryFlag = std::nearbyint(state.manualEntry) != 0 ? -1 : 0;
  state.lib.scaleBase = state.scaleBase;
  core::ReadCalibrationTable(state, state.standard);
  state.lib.bulkGain = state.table[state.fieldStep].bulkGain;
}

float ReadSetting(PosimState& state, float PosimSettings::*member, std::string* label) {
  return core::ReadSettingRecord<PosimSettings>(state, PosimSettingsMap(), member, state, label);
}

void WriteSetting(PosimState& state, float PosimSettings::*member, float value) {
  core::SaveSetting<PosimSettings>(state, PosimSettingsMap(), member, value);
}

void EditActualVolume(PosimState& state) {
  core::EditActualVolume<PosimSettings>(state, PosimSettingsMap(), state,
                                        &PosimSettings::actualVolume);
}

}  // namespace posim
