#pragma once
// What a value of a settings file may be, kept as data beside its record in the program's
// settings map. Operators edit these files by hand, and a value the program's own screen would
// never accept (a furnace temperature of 32767, a gain of 0) would otherwise be used as it
// stands: the reader refuses it as a damaged file and says which record holds what, and what
// it may hold, so that the file can be mended.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime_error.h"

namespace core {

inline constexpr float kNoEnd = std::numeric_limits<float>::infinity();

// An upper end that another record of the same file sets: that record's value as the program
// holds it (rounded when the record is a whole number) times `factor`; the value must lie
// below it when `open`, else at or below it.
struct RecordLimit {
  std::int16_t record = 0;  // no limit from another record
  float factor = 1;
  bool open = false;
};

// Every value must be finite; an unbounded range asks nothing more.
struct Range {
  // Taken as the nearest integer (halves to the even one), which must fit 16 bits; the ends are
  // tested against that integer.
  bool whole = false;
  float low = -kNoEnd;
  bool lowOpen = false;  // above `low`, not at it
  float high = kNoEnd;
  RecordLimit limit;  // besides `high`

  // The same range, also at most `factor` times what record `record` holds.
  constexpr Range AtMostRecord(std::int16_t record, float factor) const {
    Range r = *this;
    r.limit = {record, factor, false};
    return r;
  }
  // The same range, also below what record `record` holds.
  constexpr Range BelowRecord(std::int16_t record) const {
    Range r = *this;
    r.limit = {record, 1, true};
    return r;
  }
};

constexpr Range AnyValue() {
  return Range{};
}
constexpr Range AboveZero() {
  Range r;
  r.low = 0;
  r.lowOpen = true;
  return r;
}
constexpr Range Between(float low, float high) {
  Range r;
  r.low = low;
  r.high = high;
  return r;
}
constexpr Range WholeBetween(float low, float high) {
  Range r = Between(low, high);
  r.whole = true;
  return r;
}
// Any value a 16-bit integer takes.
constexpr Range Whole16() {
  Range r;
  r.whole = true;
  return r;
}

// A record's number, name and range, for a routine that reads it without the program's map.
struct SettingSpec {
  std::int16_t record = 0;
  std::string_view label;
  Range range;
};

// A range with its ends as numbers, the limit of another record resolved; a whole range has
// closed integer ends within 16 bits.
struct RangeEnds {
  bool whole = false;
  float low = -kNoEnd;
  bool lowOpen = false;
  float high = kNoEnd;
  bool highOpen = false;
};

// `limitValue`: what the record of the range's limit holds, as the program holds it (nothing
// when the range has no such limit).
RangeEnds ResolveRange(const Range& range, std::optional<float> limitValue = std::nullopt);
bool Admits(const RangeEnds& ends, float value);
// For a range without a record limit.
bool InRange(float value, const Range& range);
// The range as the operator reads it: "1 to 4", "above 0", "50 to 800".
std::string AllowedText(const RangeEnds& ends);

// A value a settings record holds that its range refuses.
struct SettingRefusal {
  std::int16_t record = 0;
  std::string label;    // the record's name in the settings map
  float value = 0;      // as the file holds it
  std::string allowed;  // AllowedText
};

// The refusal of `value` (as the file holds it) by a range without a record limit, or nothing
// when the range admits it.
std::optional<SettingRefusal> RefusalOf(const SettingSpec& spec, float value);

// The line under the damaged-file message that names it:
// "Record 4  TEMPMAX : 32767   allowed range : 50 to 800".
std::string RefusalLine(const SettingRefusal& refusal);

// Raised by the settings reader; a FileError, so that whoever catches a damaged settings file
// still does, and who wants to can name the value.
class SettingOutOfRange : public platform::FileError {
 public:
  explicit SettingOutOfRange(SettingRefusal refusal);
  const SettingRefusal& refusal() const { return refusal_; }

 private:
  SettingRefusal refusal_;
};

}  // namespace core
