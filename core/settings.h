#pragma once
// A program's settings file read and written as its map says, with the program's ends around
// it: a record no value can be taken from ends the program with the file's name, a write that
// fails is reported and the file kept. And the "ActVol" key every measuring program has.

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/console.h"
#include "core/program_core.h"
#include "core/program_ends.h"
#include "core/settings_map.h"

namespace core {

// Records `first` to `last` of the map into `values`; a damaged record ends the program, one
// whose value lies outside its range with the record, the value and the range named.
template <class Values>
void LoadSettingsRecords(ProgramCore& core, std::span<const SettingsField<Values>> map,
                         std::int16_t first, std::int16_t last, Values& values) {
  try {
    ReadSettings<Values>(core.lib, map, first, last, values);
  } catch (const SettingOutOfRange& e) {
    AbortFileDamaged(core, core.profile.settingsFile, e.refusal());
  } catch (const platform::FileError&) {
    // Not a crash in the middle of a screen: the operator learns which file to look at.
    AbortFileDamaged(core, core.profile.settingsFile);
  }
}

// The record that holds `member` read afresh into `values` (converted as the map says), checked
// as LoadSettingsRecords checks it. Returns the value as the file holds it (DELTA in degrees,
// as it was typed or written), and the record's label when asked.
template <class Values>
float ReadSettingRecord(ProgramCore& core, std::span<const SettingsField<Values>> map,
                        float Values::*member, Values& values, std::string* label = nullptr) {
  const SettingsField<Values>& field = FieldOf(map, member);
  SettingValue setting;
  try {
    setting = std::move(ReadCheckedRecords(core.lib, map, field.record, field.record).front());
  } catch (const SettingOutOfRange& e) {
    AbortFileDamaged(core, core.profile.settingsFile, e.refusal());
  } catch (const platform::FileError&) {
    AbortFileDamaged(core, core.profile.settingsFile);
  }
  values.*member = FromFile(setting.value, field.conversion);
  if (label != nullptr) *label = setting.label;
  return setting.value;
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

// "Any changes [Y/N] " at the cursor and the answer: true for Y.
bool AskAnyChanges(ProgramCore& core);

// The actual volume shown with "Any changes [Y/N] "; the new volume, asked again until it lies
// within `range` (the settings map's: above 0, as it divides every result), or nothing when
// the answer is no.
std::optional<float> AskActualVolume(ProgramCore& core, float volume, const Range& range);

// The "ActVol" key: the volume's record read afresh, shown, changed and written when the
// operator says so; the working window cleared afterwards.
template <class Values>
void EditActualVolume(ProgramCore& core, std::span<const SettingsField<Values>> map, Values& values,
                      float Values::*member) {
  ClearSoftKeys(core.pc);
  core.pc.screen().clearWindow();
  const SettingsField<Values>& field = FieldOf(map, member);
  LoadSettingsRecords(core, map, field.record, field.record, values);
  if (std::optional<float> volume = AskActualVolume(core, values.*member, field.range)) {
    values.*member = *volume;
    SaveSetting(core, map, member, *volume);
    Pause(core.pc, 1);
  }
  core.pc.screen().clearWindow();
}

}  // namespace core
