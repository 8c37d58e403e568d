/*
 * Keeps the settings records, the calibration table file and the values in memory in step. One map
 * ties each member to its record, label, conversion and allowed range, and loading, saving and
 * seeding all go through it. Loading derives the working gains from the records and the table;
 * saving checks the table, writes its file and then the three records that belong to it.
 */
#include "romis/settings.h"

#include "core/calibration.h"
#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/program_ends.h"
#include "core/settings.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"

namespace romis {

namespace {

using core::Conversion;
using Field = core::SettingsField<RomisSettings>;

// The labels of records 1 and 11 are never read; a fresh file gets these. The standard, the
// phase and the holder terms may be any number; the gains, the volume and the scale divide or
// multiply every result and are above 0.
constexpr Field kRomisSettingsMap[] = {
    {1, "COM PORT", &RomisSettings::portSetting, Conversion::kNone, core::WholeBetween(1, 4)},
    {2, "ETALB", &RomisSettings::etalb},
    {3, "GAINB", &RomisSettings::gainB, Conversion::kNone, core::AboveZero()},
    {4, "ETALA", &RomisSettings::etala},
    {5, "GAINA", &RomisSettings::gainA, Conversion::kNone, core::AboveZero()},
    {6, "DELTA", &RomisSettings::delta, Conversion::kDegrees},
    {7, "HOLDER", &RomisSettings::holder},
    {8, "HOLDERC", &RomisSettings::holderC},
    {9, "HOLDERS", &RomisSettings::holderS},
    {10, "ACT VOL", &RomisSettings::actualVolume, Conversion::kNone, core::AboveZero()},
    {11, "SCALE", &RomisSettings::scaleBase, Conversion::kNone, core::AboveZero()},
};

constexpr int kCalibrationChannel = 7;

}  // namespace

std::span<const core::SettingsField<RomisSettings>> RomisSettingsMap() {
  return kRomisSettingsMap;
}

// Reads records 2 to 11, so the port setting of record 1 is left alone. The state is passed twice,
// as the running program and as the settings to fill.
void LoadSettings(RomisState& state) {
  core::LoadSettingsRecords<RomisSettings>(state, RomisSettingsMap(), 2, 11, state);
  // Half the distance between the two standard values: 3e-3 and 1e-3 give 1e-3.
  state.standardAmplitude = (state.etalb - state.etala) / 2;
  state.table[core::kReferenceStep].bulkGain = state.gainB;
  state.table[core::kReferenceStep].anisotropyGain = state.gainA;
  state.lib.scaleBase = state.scaleBase;
  core::ReadCalibrationTable(state, state.etalb);
  // Taken last, since the row of the current field step is only up to date once the table has been
  // read.
  state.lib.bulkGain = state.table[state.fieldStep].bulkGain;
  state.anisotropyGain = state.table[state.fieldStep].anisotropyGain;
}

float ReadSetting(RomisState& state, float RomisSettings::*member) {
  return core::ReadSettingRecord<RomisSettings>(state, RomisSettingsMap(), member, state);
}

// The member pointer selects the record: gainB goes to record 3, delta to record 6 with its
// conversion to degrees.
void WriteSetting(RomisState& state, float RomisSettings::*member, float value) {
  core::SaveSetting<RomisSettings>(state, RomisSettingsMap(), member, value);
}

// Works on a copy and leaves the caller's table untouched. Gains are scaled from the reference row
// in inverse proportion to the field: a reference gain of 2 becomes 4 at 150 A/m and stays 2 at
// 300. In factory mode the bulk gains and flags are kept as held, but the anisotropy gains are
// still scaled.
core::CalibrationTable CalibrationTableAsWritten(const core::CalibrationTable& table,
                                                 bool factoryMode) {
  const core::CalibrationRow& reference = table[core::kReferenceStep];
  core::CalibrationTable written = table;
  // Rows count from 1, so index 0 is copied unchanged.
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    core::CalibrationRow& row = written[i];
    if (!factoryMode) {
      row.bulkGain = reference.bulkGain * 300 / row.field;
      row.flag = reference.flag;
    }
    row.anisotropyGain = reference.anisotropyGain * 300 / row.field;
  }
  return written;
}

void SaveCalibrationTable(RomisState& state, std::string_view title, float delta) {
  platform::Pc& pc = state.pc;
  const core::CalibrationRow& reference = state.table[core::kReferenceStep];
  const bool factoryMode = state.factoryMode != 0;
  const core::CalibrationTable written = CalibrationTableAsWritten(state.table, factoryMode);
  // A table the next start could not read is not written, and nor are the records.
  if (const int step = core::FirstRowNotReadBack(written, core::GainColumns::kTwo)) {
    core::ShowTableNotWritten(state, written, step);
    platform::Abandon(state.profile.mainScreen);
  }
  // Outside the factory calibration the flags change in memory too.
  if (!factoryMode) {
    // Only the flags are copied back; the scaled gains exist just in `written`, and the other rows
    // in memory keep their gains here.
    for (int i = 1; i <= core::kFieldSteps; ++i) state.table[i].flag = reference.flag;
  }
  try {
    core::WriteCalibrationFile(
        pc.files(), kCalibrationChannel, state.profile.calibrationFile,
        core::CalibrationTitleLine(title, state.currentField, pc.clock().dateText(),
                                   pc.clock().timeText()),
        written, core::GainColumns::kTwo);
  } catch (const platform::FileError& e) {
    core::ReportWriteError(state, state.profile.calibrationFile, e);
  }
  // The records follow the file and take the reference row's gains, which LoadSettings puts back
  // into that row. The phase comes from the argument, not from the state.
  WriteSetting(state, &RomisSettings::gainB, reference.bulkGain);
  WriteSetting(state, &RomisSettings::gainA, reference.anisotropyGain);
  WriteSetting(state, &RomisSettings::delta, delta);
}

void ShowCalibrationSaved(RomisState& state) {
  state.pc.screen().locate(22, 52);
  state.pc.screen().print("** Calibration data saved");
  core::Pause(state.pc, 2);
}

// The message comes only after the save has returned; a table that fails the check abandons to the
// main screen before it.
void WriteCalibrationTable(RomisState& state, std::string_view title, float delta) {
  SaveCalibrationTable(state, title, delta);
  ShowCalibrationSaved(state);
}

void EditActualVolume(RomisState& state) {
  core::EditActualVolume<RomisSettings>(state, RomisSettingsMap(), state,
                                        &RomisSettings::actualVolume);
}

}  // namespace romis
