/*
 * Decides whether a settings value is acceptable and words the refusal when it is not.
 * ResolveRange turns a range into plain numeric ends, and both Admits and AllowedText work from
 * those ends, so the test and the text the operator reads cannot disagree. RefusalOf joins the two
 * into a SettingRefusal, which RefusalLine prints and SettingOutOfRange carries to whoever catches
 * it.
 */
#include "core/setting_range.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/basic_text.h"

namespace core {

namespace {

constexpr float kLowest16 = -32768;
constexpr float kHighest16 = 32767;

// A number as the screens show it, without the blank STR$ puts before a positive one.
std::string Shown(float value) {
  std::string text = platform::NumberString(value);
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

RangeEnds ResolveRange(const Range& range, std::optional<float> limitValue) {
  RangeEnds ends{range.whole, range.low, range.lowOpen, range.high, false};
  if (range.limit.record != 0 && limitValue) {
    const float limit = *limitValue * range.limit.factor;
    // The other record can only tighten the range. With `high` 800, a limit of 900 changes nothing
    // and one of 500 takes over; at a tie an open limit wins, since it excludes the end itself.
    if (limit < ends.high || (limit == ends.high && range.limit.open)) {
      ends.high = limit;
      ends.highOpen = range.limit.open;
    }
  }
  if (ends.whole) {
    // The integers within the ends, closed, and within 16 bits.
    ends.low = ends.lowOpen ? std::floor(ends.low) + 1 : std::ceil(ends.low);
    // An open end moves to the next integer inside: above 0 becomes 1, below 5 becomes 4, and
    // below 4.5 also 4. Infinite ends stay infinite here and are brought to the 16-bit limits by
    // the next two lines.
    ends.high = ends.highOpen ? std::ceil(ends.high) - 1 : std::floor(ends.high);
    ends.low = std::max(ends.low, kLowest16);
    ends.high = std::min(ends.high, kHighest16);
    ends.lowOpen = false;
    ends.highOpen = false;
  }
  return ends;
}

bool Admits(const RangeEnds& ends, float value) {
  if (!std::isfinite(value)) return false;
  if (ends.whole) {
    // The rounded integer is tested, not the value itself: for 1 to 4, 4.5 rounds to 4 and passes,
    // while 4.6 becomes 5 and 0.5 becomes 0, and both are refused.
    const std::optional<std::int16_t> whole = platform::Int16FromNumber(value);
    if (!whole) return false;
    const auto n = static_cast<float>(*whole);
    return n >= ends.low && n <= ends.high;
  }
  const bool aboveLow = ends.lowOpen ? value > ends.low : value >= ends.low;
  const bool belowHigh = ends.highOpen ? value < ends.high : value <= ends.high;
  return aboveLow && belowHigh;
}

bool InRange(float value, const Range& range) {
  return Admits(ResolveRange(range), value);
}

// The short "low to high" form is kept for two closed ends, since it cannot show an open one:
// above 0 with a closed end at 10 reads "above 0 and at most 10".
std::string AllowedText(const RangeEnds& ends) {
  const bool hasLow = std::isfinite(ends.low);
  const bool hasHigh = std::isfinite(ends.high);
  if (hasLow && hasHigh && !ends.lowOpen && !ends.highOpen) {
    return Shown(ends.low) + " to " + Shown(ends.high);
  }
  std::string text;
  if (hasLow) text = (ends.lowOpen ? "above " : "at least ") + Shown(ends.low);
  if (hasHigh) {
    if (!text.empty()) text += " and ";
    text += (ends.highOpen ? "below " : "at most ") + Shown(ends.high);
  }
  return text.empty() ? "any number" : text;
}

std::optional<SettingRefusal> RefusalOf(const SettingSpec& spec, float value) {
  // No limit value is passed, so a limit from another record would be ignored here.
  const RangeEnds ends = ResolveRange(spec.range);
  if (Admits(ends, value)) return std::nullopt;
  return SettingRefusal{spec.record, std::string(spec.label), value, AllowedText(ends)};
}

std::string RefusalLine(const SettingRefusal& refusal) {
  // The number's own leading blank separates it from "Record" and from the colon, so a negative
  // value stands directly after the colon.
  return "Record" + platform::NumberString(static_cast<std::int32_t>(refusal.record)) + "  " +
         refusal.label + " :" + platform::NumberString(refusal.value) +
         "   allowed range : " + refusal.allowed;
}

// The base class is built first, so its message is put together before the refusal is moved into
// the member.
SettingOutOfRange::SettingOutOfRange(SettingRefusal refusal)
    : platform::FileError(platform::ErrorCode::kTypeMismatch,
                          "settings record " + std::to_string(refusal.record) + " (" +
                              refusal.label + ") outside " + refusal.allowed),
      refusal_(std::move(refusal)) {}

}  // namespace core
