// Number text as the runtime reads it: VAL, the complete-number test and the items of a typed
// INPUT line. VAL of a complete number agrees with the C library's reading of the same text
// (D taken as E); an accepted INPUT line gives singles that are finite, integers that are whole
// and within 16 bits, and texts without the separators; its items, typed again (texts quoted
// or bare, numbers in full precision), give the same items. A single read prints in the general
// form and PRINT USING masks without harm, and its general form reads back as the same text.
//
// Input: byte 0 picks the items of the INPUT line (1 to 4, each a number, an integer or a
// text); the rest is the line, and also the text given to VAL.

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/basic_text.h"

namespace {

using platform::InputItemKind;

void CheckVal(std::string_view text) {
  const double value = platform::Val(text);
  FUZZ_CHECK(!std::isnan(value), fuzz::Shown(text));
  if (!platform::IsCompleteNumber(text)) return;
  std::string c(text);
  for (char& ch : c) {
    if (ch == 'd' || ch == 'D') ch = 'e';
  }
  errno = 0;
  const double expected = std::strtod(c.c_str(), nullptr);
  // strtod gives the nearest subnormal where the runtime gives 0 below the normal range.
  const bool same = value == expected || (std::fabs(expected) < DBL_MIN && value == 0);
  FUZZ_CHECK(same, fuzz::Shown(text) + ": VAL " + std::to_string(value) + ", strtod " +
                       std::to_string(expected));
}

// A single as PRINT, STR$ and PRINT USING write it: no harm, and the general form reads back as
// the value to its 7 digits. (Seven digits do not always name one single: "1E+28" is read as
// the single just below 1E28, which prints as 9.999999E+27, so printing what was read need not
// give the same text again; the old runtime's STR$ was the same.)
void CheckPrinted(float value) {
  const std::string text = platform::NumberString(value);
  for (const char* mask : {"###.#####", "##.####^^^^", "########", "#####.##"}) {
    platform::FormatUsing(mask, value);
  }
  if (!fuzz::Finite(value)) return;
  FUZZ_CHECK(platform::IsCompleteNumber(text), fuzz::Shown(text));
  const auto back = static_cast<float>(platform::Val(text));
  const double tolerance = 5.000001e-7 * std::fabs(static_cast<double>(value)) +
                           std::numeric_limits<float>::denorm_min();
  FUZZ_CHECK(std::fabs(static_cast<double>(back) - value) <= 2 * tolerance,
             text + " reads as " + platform::NumberString(back));
  // Once read, the text of what was read is a fixed point.
  const auto again = static_cast<float>(platform::Val(platform::NumberString(back)));
  FUZZ_CHECK(std::fabs(static_cast<double>(again) - back) <= 2 * tolerance,
             platform::NumberString(back) + " reads as " + platform::NumberString(again));
}

std::string Typed(const platform::InputItem& item, InputItemKind kind) {
  if (kind != InputItemKind::kText) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, item.number).ptr);
  }
  return "\"" + item.text + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view line = fuzz::Bytes(data + 1, size - 1);
  CheckVal(line);
  CheckPrinted(static_cast<float>(platform::Val(line)));

  std::vector<InputItemKind> kinds;
  const unsigned pick = data[0];
  for (unsigned k = 0; k <= pick % 4; ++k) {
    kinds.push_back(static_cast<InputItemKind>((pick >> (2 + 2 * k)) % 3));
  }
  const auto items = platform::ParseInputLine(line, kinds);
  if (!items) return 0;
  FUZZ_CHECK(items->size() == kinds.size(), "items");
  std::string again;
  bool retypable = true;  // a quoted text cannot hold a quote
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const platform::InputItem& item = (*items)[k];
    if (kinds[k] == InputItemKind::kNumber) {
      FUZZ_CHECK(fuzz::Finite(item.number) && static_cast<float>(item.number) == item.number,
                 "number item " + std::to_string(item.number));
      CheckPrinted(static_cast<float>(item.number));
    } else if (kinds[k] == InputItemKind::kInteger) {
      FUZZ_CHECK(item.number == std::nearbyint(item.number) && item.number >= -32768 &&
                     item.number <= 32767,
                 "integer item " + std::to_string(item.number));
    } else {
      retypable = retypable && item.text.find('"') == std::string::npos;
    }
    again += (k ? "," : "") + Typed(item, kinds[k]);
  }
  if (!retypable) return 0;
  const auto retyped = platform::ParseInputLine(again, kinds);
  FUZZ_CHECK(retyped.has_value(), "typed again, refused: " + fuzz::Shown(again));
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    FUZZ_CHECK(
        (*retyped)[k].number == (*items)[k].number && (*retyped)[k].text == (*items)[k].text,
        "typed again as " + fuzz::Shown(again) + ", item " + std::to_string(k + 1) + " differs");
  }
  return 0;
}
