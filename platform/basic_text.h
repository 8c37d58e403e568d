#pragma once
// Numbers as text, the way the programs' BASIC-style runtime wrote and read them: the general
// number form of PRINT and STR$, PRINT USING masks, VAL, and the item rules of INPUT (typed
// answers; INPUT # from files is platform/files_items.h). Everything here is a pure function of its
// arguments; the screen side of a typed answer (prompt, echo, "Redo from start") lives with the
// keyboard.
//
// General number form of a single (the value exactly as its binary value, rounded to 7
// significant digits, exact halves to the even digit):
//   - a blank for zero or more, "-" for less than zero (negative zero prints as zero);
//   - no "0" before the decimal point (" .5", "-.25"), no trailing zeros after it;
//   - plain digits while the rounded value is below 1E+07 and, below 1, not smaller than 1E-05
//     with all its digits within the first 7 places after the point (" 1234567", " .00001",
//     " .0000123", " .1234567"); otherwise "d.dddddd" with "E", the exponent's sign and two
//     digits (" 1.234568E+07", " 1E-06", " 1.234E-05");
//   - NaN and infinities, which the old machine never produced, show as " NaN", " Inf", "-Inf".
//
// PRINT USING masks: `#` is a digit position, a `.` inside a run of `#` (or directly before one)
// is the decimal point, "^^^^" right after a field makes it an exponent field; every other
// character is literal text, copied as it stands. See FormatUsing.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// STR$ of a single: " 300", "-20", " .5", " 1E-06".
std::string NumberString(float value);
// STR$ of a 16- or 32-bit integer: " 5", "-12".
std::string NumberString(std::int32_t value);

// PRINT of a number: the general form followed by one blank (" 300 ", "-20 ").
std::string PrintedNumber(float value);
std::string PrintedNumber(std::int32_t value);

// PRINT USING: the values laid into the numeric fields of `mask`, in order.
// - Literal text before, between and after the fields is copied; when there are more values than
//   fields the mask starts again from its beginning; after the last value the literal text up to
//   the next field (or the mask's end) is still copied.
// - A field of L positions before the point and R after it is L + R (+1 for the point) characters
//   wide. The value is rounded to R decimals (exact halves of its binary value to even) and
//   right-aligned; a minus sign takes one of the L positions; a "0" stands before the point when
//   the integer part is zero and a position is free for it ("##.##" of .5 gives " 0.50", "#.##"
//   of -.5 gives "-.50", ".##" of .5 gives ".50"). A negative value that rounds to zero keeps
//   its sign ("-0.00").
// - A value too wide for its field is written in full, "%" in front, with the mask's decimals
//   ("##.##" of 123.456 gives "%123.46"); a value of 1E+16 or more is written "%" and its
//   general form ("%3E+38"); NaN and infinities give "%NaN", "%Inf", "%-Inf".
// - An exponent field ("##.####^^^^") keeps its first position for the sign (blank or "-") and
//   fills the others with significant digits, left-justified, the exponent adjusted:
//   " 1.2345E-03". Zero gives " 0.0000E+00". With no position before the point
//   (".####^^^^") a negative value has no room for its sign and is written after a "%"; an
//   exponent of three digits is written in full after a "%".
// A mask without any numeric field raises the illegal-function-call error, as the old machine did.
std::string FormatUsing(std::string_view mask, std::span<const double> values);

template <typename T>
concept MaskValue = std::is_arithmetic_v<T>;

// The same for values of any arithmetic type (singles, integers, doubles), each taken exactly.
template <MaskValue First, MaskValue... Rest>
std::string FormatUsing(std::string_view mask, First first, Rest... rest) {
  const double array[] = {static_cast<double>(first), static_cast<double>(rest)...};
  return FormatUsing(mask, std::span<const double>(array));
}

// VAL: blanks, tabs and line feeds are ignored anywhere; then an optional sign, digits, a point,
// digits, and an exponent with E or D in either case; the number ends at the first character that
// cannot continue it ("300,ETALB" gives 300, "3.5D-03" gives .0035). No digits give 0. A value
// beyond the double range gives an infinity of its sign. Callers that keep a single narrow it
// with SingleFromDouble: a text such as "1E39" holds no single, and the old runtime said
// "Overflow" for it rather than carry on with an infinity.
double Val(std::string_view text);

// A double as a single, rounded to the nearest single; nothing when it is not finite or lies
// beyond the single range (rounds to an infinity), which the old runtime called an overflow.
std::optional<float> SingleFromDouble(double value);

// CINT: the 16-bit integer nearest to a number, exact halves to the even one; nothing when the
// number is not finite or rounds beyond -32768..32767 (the old runtime's "Overflow"). What a
// program converts a single from a file or a typed answer with, so that no value can make the
// conversion undefined.
std::optional<std::int16_t> Int16FromNumber(double value);

// A number item read from a file (INPUT # of a settings, calibration or parameter file, cut out
// by platform/files_items.h) as a single: nothing when the item is not one whole number in VAL's
// form, or its value holds no single ("1E39", "4.4E999"); a reader refuses such a file as
// damaged. An empty item is 0, as the old runtime read "1,,3".
std::optional<float> NumberItemValue(std::string_view item);

// True when `text`, without blanks around it, is one whole number in the form Val reads (no
// blanks inside, an exponent letter only with its digits).
bool IsCompleteNumber(std::string_view text);

// The items a typed answer is asked for.
enum class InputItemKind {
  kNumber,   // a single-precision number
  kInteger,  // a 16-bit integer: the typed number rounded, halves to the even integer
  kText,     // a string
};

struct InputItem {
  double number = 0;  // kNumber (already a single's value) and kInteger
  std::string text;   // kText
};

// Splits one typed line into the items asked for, as INPUT did; nullopt means "Redo from start".
// - Items are separated by commas; fewer or more items than asked are refused.
// - A number item may have blanks around it and must be a complete number; letters, blanks
//   inside or a value beyond the single (or 16-bit integer) range are refused, so "1E39" typed
//   for a number is asked again (the old runtime's "Overflow") and never becomes an infinity.
//   An empty number item is 0.
// - A text item is either quoted ("a,b" keeps its comma; only blanks may follow the closing
//   quote; a missing closing quote takes the rest of the line) or unquoted, without its leading
//   and trailing blanks.
// - An empty line (or one of blanks only) answers every item with 0 or an empty text.
std::optional<std::vector<InputItem>> ParseInputLine(std::string_view line,
                                                     std::span<const InputItemKind> kinds);
std::optional<std::vector<InputItem>> ParseInputLine(std::string_view line,
                                                     std::initializer_list<InputItemKind> kinds);

// A text stored into a fixed-width field: cut to `width` characters or padded with blanks.
std::string FitToWidth(std::string_view text, std::size_t width);

}  // namespace platform
