#pragma once
// A program's settings file read and written as its map says, with the program's ends around
// it: a record no value can be taken from ends the program with the file's name, a write that
// fails is reported and the file kept. And the "ActVol" key every measuring program has.

#include <optional>
#include <span>
#include <string>

#include "rotator/core/console.h"
#include "rotator/core/program_core.h"
#include "rotator/core/program_ends.h"
#include "rotator/core/settings_map.h"

namespace core {

// Records `first` to `last` of the map into `values`; a damaged record ends the program.
template <class Values>
void LoadSettingsRecords(ProgramCore& core, std::span<const SettingsField<Values>> map,
                         std::int16_t first, std::int16_t last, Values& values) {
  try {
    ReadSettings<Values>(core.lib, map, first, last, values);
  } catch (const platform::FileError&) {
    // Not a crash in the middle of a screen: the operator learns which file to look at.
    AbortFileDamaged(core, core.profile.settingsFile);
  }
}

// The record that holds `member` read afresh into `values` (converted as the map says); a record
// no usable value can be taken from ends the program. Returns the value as the file holds it
// (DELTA in degrees, as it was typed or written), and the record's label when asked.
template <class Values>
float ReadSettingRecord(ProgramCore& core, std::span<const SettingsField<Values>> map,
                        float Values::*member, Values& values, std::string* label = nullptr) {
  const SettingsField<Values>& field = FieldOf(map, member);
  float value = 0;
  std::string text;
  try {
    measurement::ReadSettingsRecord(core.lib, field.record, value, text);
  } catch (const platform::FileError&) {
    AbortFileDamaged(core, core.profile.settingsFile);
  }
  const float held = FromFile(value, field.conversion);
  if (!InRange(held, field.range)) AbortFileDamaged(core, core.profile.settingsFile);
  values.*member = held;
  if (label != nullptr) *label = text;
  return value;
}

// The record that holds `member`, written from `value`; a write that fails is reported and the
// main screen follows.
template <class Values>
void SaveSetting(ProgramCore& core, std::span<const SettingsField<Values>> map,
                 float Values::*member, float value) {
  try {
    WriteSetting<Values>(core.lib, map, member, value);
  } catch (const platform::FileError& e) {
    ReportWriteError(core, core.profile.settingsFile, e);
  }
}

// "Any changes [Y/N] " at the cursor and the answer, kept in `answerText`: true for Y.
bool AskAnyChanges(ProgramCore& core);

// The actual volume shown with "Any changes [Y/N] "; the new volume, asked again until it is
// above 0 (it divides every result), or nothing when the answer is no.
std::optional<float> AskActualVolume(ProgramCore& core, float volume);

// The "ActVol" key: the volume's record read afresh, shown, changed and written when the
// operator says so; the working window cleared afterwards.
template <class Values>
void EditActualVolume(ProgramCore& core, std::span<const SettingsField<Values>> map,
                      Values& values, float Values::*member) {
  ClearSoftKeys(core.pc);
  core.pc.screen().clearWindow();
  const std::int16_t record = FieldOf(map, member).record;
  LoadSettingsRecords(core, map, record, record, values);
  if (std::optional<float> volume = AskActualVolume(core, values.*member)) {
    values.*member = *volume;
    SaveSetting(core, map, member, *volume);
    Pause(core.pc, 1);
  }
  core.pc.screen().clearWindow();
}

}  // namespace core
