#pragma once
// A program's settings file as data: one table of its records (number, label, the member of
// the program's settings record that holds the value, the conversion between file and memory,
// what the value may be), read by the program and written by the seeder of a fresh working
// directory. No record number or label is written anywhere else.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <string_view>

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

// What a value must be for the record to count as sound; every value must be finite.
enum class Range {
  kAny,
  kPositive,  // a volume: it divides every result
  kWhole16,   // taken as the nearest 16-bit integer (a port, a temperature, a rate)
};

template <class Values>
struct SettingsField {
  std::int16_t record;
  std::string_view label;  // what the program (or the seeder) writes
  float Values::*member;
  Conversion conversion = Conversion::kNone;
  Range range = Range::kAny;
};

// The value of a record as the file holds it, from memory, and back.
inline float ToFile(float value, Conversion conversion) {
  return conversion == Conversion::kDegrees ? value * kDegreesPerRadian : value;
}
inline float FromFile(float value, Conversion conversion) {
  return conversion == Conversion::kDegrees ? value / kDegreesPerRadian : value;
}

inline bool InRange(float value, Range range) {
  if (!std::isfinite(value)) return false;
  if (range == Range::kWhole16) {
    const float rounded = std::nearbyint(value);
    return rounded >= -32768.0f && rounded <= 32767.0f;
  }
  return range != Range::kPositive || value > 0;
}

// Reads the records `first` to `last` of the map into `values`, in record order. A record that
// cannot be read, or whose value is not finite or outside what it may be, raises FileError
// (kTypeMismatch) for the caller's damaged-file message; `values` is then partly loaded.
template <class Values>
void ReadSettings(measurement::Library& lib, std::span<const SettingsField<Values>> map,
                  std::int16_t first, std::int16_t last, Values& values) {
  for (const SettingsField<Values>& field : map) {
    if (field.record < first || field.record > last) continue;
    float value = 0;
    std::string label;
    measurement::ReadSettingsRecord(lib, field.record, value, label);
    const float held = FromFile(value, field.conversion);
    if (!InRange(held, field.range)) {
      throw platform::FileError(platform::ErrorCode::kTypeMismatch,
                                "settings record " + std::to_string(field.record) +
                                    " holds no usable value");
    }
    values.*(field.member) = held;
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

// Writes the record that holds `member`, with its label, from the value in memory.
template <class Values>
void WriteSetting(measurement::Library& lib, std::span<const SettingsField<Values>> map,
                  float Values::*member, float value) {
  const SettingsField<Values>& field = FieldOf(map, member);
  measurement::WriteSettingsRecord(lib, field.record, ToFile(value, field.conversion),
                                   field.label);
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
