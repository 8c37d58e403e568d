#pragma once
// A program's settings file as data: one table of its records (number, label, the member of
// the program's settings record that holds the value, the conversion between file and memory,
// what the value may be), read by the program and written by the seeder of a fresh working
// directory. No record number or label is written anywhere else.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/setting_range.h"
#include "measurement_library/library.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace core {

inline constexpr float kDegreesPerRadian = static_cast<float>(180.0 / std::numbers::pi);

enum class Conversion {
  kNone,
  kDegrees,  // degrees in the file, radians in memory
};

template <class Values>
struct SettingsField {
  std::int16_t record;
  std::string_view label;  // what the program (or the seeder) writes
  float Values::*member;
  Conversion conversion = Conversion::kNone;
  // What the value may be, as the file holds it (DELTA in degrees): the range of the screen
  // that edits it, or what the program's use of it demands.
  Range range = AnyValue();
};

// The value of a record as the file holds it, from memory, and back.
inline float ToFile(float value, Conversion conversion) {
  return conversion == Conversion::kDegrees ? value * kDegreesPerRadian : value;
}
inline float FromFile(float value, Conversion conversion) {
  return conversion == Conversion::kDegrees ? value / kDegreesPerRadian : value;
}

// One record as the file holds it.
struct SettingValue {
  std::int16_t record = 0;
  float value = 0;
  std::string label;
};

// The map's entry for a record, or nothing.
template <class Values>
const SettingsField<Values>* FieldOfRecord(std::span<const SettingsField<Values>> map,
                                           std::int16_t record) {
  for (const SettingsField<Values>& field : map) {
    if (field.record == record) return &field;
  }
  return nullptr;
}

// Raises SettingOutOfRange when `value` (as the file holds it) lies outside the field's range.
// A range that another record limits reads that record afresh and checks it first, so that a
// damaged limit is named rather than the value it would wrongly refuse.
template <class Values>
void CheckSetting(measurement::Library& lib, std::span<const SettingsField<Values>> map,
                  const SettingsField<Values>& field, float value, std::size_t depth) {
  std::optional<float> limitValue;
  const SettingsField<Values>* limit =
      field.range.limit.record != 0 ? FieldOfRecord(map, field.range.limit.record) : nullptr;
  if (limit != nullptr && depth > 0) {
    float other = 0;
    std::string label;
    measurement::ReadSettingsRecord(lib, limit->record, other, label);
    CheckSetting(lib, map, *limit, other, depth - 1);
    limitValue = limit->range.whole ? std::nearbyint(other) : other;
  }
  const RangeEnds ends = ResolveRange(field.range, limitValue);
  if (!Admits(ends, value)) {
    throw SettingOutOfRange(
        SettingRefusal{field.record, std::string(field.label), value, AllowedText(ends)});
  }
}

// Reads the records `first` to `last` of the map, in record order, and checks each against its
// range. A record that cannot be read raises FileError (for the caller's damaged-file message),
// a value outside its range SettingOutOfRange, which names it.
template <class Values>
std::vector<SettingValue> ReadCheckedRecords(measurement::Library& lib,
                                             std::span<const SettingsField<Values>> map,
                                             std::int16_t first, std::int16_t last) {
  std::vector<SettingValue> read;
  for (const SettingsField<Values>& field : map) {
    if (field.record < first || field.record > last) continue;
    SettingValue setting;
    setting.record = field.record;
    measurement::ReadSettingsRecord(lib, field.record, setting.value, setting.label);
    read.push_back(std::move(setting));
  }
  for (const SettingValue& setting : read) {
    CheckSetting(lib, map, *FieldOfRecord(map, setting.record), setting.value, map.size());
  }
  return read;
}

// Reads the records `first` to `last` of the map into `values`, converted as the map says. A
// record that cannot be read, or whose value lies outside its range, raises FileError (the
// latter as SettingOutOfRange); `values` is then left as it was.
template <class Values>
void ReadSettings(measurement::Library& lib, std::span<const SettingsField<Values>> map,
                  std::int16_t first, std::int16_t last, Values& values) {
  for (const SettingValue& setting : ReadCheckedRecords(lib, map, first, last)) {
    const SettingsField<Values>& field = *FieldOfRecord(map, setting.record);
    values.*(field.member) = FromFile(setting.value, field.conversion);
  }
}

// The map's entry for a member (there is exactly one).
template <class Values>
const SettingsField<Values>& FieldOf(std::span<const SettingsField<Values>> map,
                                     float Values::*member) {
  for (const SettingsField<Values>& field : map) {
    if (field.member == member) return field;
  }
  throw platform::FileError(platform::ErrorCode::kIllegalFunctionCall, "no such setting");
}

// The number, name and range of the record that holds `member`.
template <class Values>
SettingSpec SpecOf(std::span<const SettingsField<Values>> map, float Values::*member) {
  const SettingsField<Values>& field = FieldOf(map, member);
  return {field.record, field.label, field.range};
}

// Writes the record that holds `member`, with its label, from the value in memory.
template <class Values>
void WriteSetting(measurement::Library& lib, std::span<const SettingsField<Values>> map,
                  float Values::*member, float value) {
  const SettingsField<Values>& field = FieldOf(map, member);
  measurement::WriteSettingsRecord(lib, field.record, ToFile(value, field.conversion), field.label);
}

// Writes every record of the map from `values` into a settings file open on `channel`: what a
// fresh working directory gets.
template <class Values>
void WriteAllSettings(platform::Files& files, int channel,
                      std::span<const SettingsField<Values>> map, const Values& values) {
  for (const SettingsField<Values>& field : map) {
    files.putRecord(channel, field.record,
                    measurement::EncodeSettingsRecord(
                        ToFile(values.*(field.member), field.conversion), field.label));
  }
}

}  // namespace core
