#pragma once
// What the rotator evaluation and the fifteen-position evaluation share once they have the
// principal values: statistics that may fail to be a number, the texts a result page shows for
// them, and the last steps of both evaluations (the demagnetisation correction, the mean and the
// norming by the mean absolute principal value).
//
// A result page, a .RAN record or an .ASC file never receives a NaN or an infinity. Every
// division of the statistics that can meet a zero divisor (a standard error of 0, two equal
// principal values, a mean absolute principal value of 0) yields a CheckedValue instead, which
// says what the quotient is when it is not a number:
//
//   kind        when                                                      page text
//   kNumber     the quotient is a finite number                           the number in its mask
//   kUnbounded  it grows without limit: a test whose standard error is 0  "infinite"
//               while the difference it tests is not; a principal
//               value of exactly 3 corrected for demagnetisation
//   kUndefined  nothing can be said: 0 / 0 (no difference and no error),  "undefined"
//               a norming by 0, an input that is not a number
//
// The text stands right-aligned in the mask's width, as a number would ("#########.#" gives
// "   infinite" and "  undefined"); in a narrower mask it is written in full, pushing the rest
// of the line along as a number too wide for its mask does; where a number is printed in
// engineering notation, the text stands in its place. The number of a CheckedValue that is not
// a number is 0, so a caller that stores `number` regardless stores 0, never a NaN.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace anisotropy {

enum class ValueKind : std::uint8_t { kNumber, kUnbounded, kUndefined };

inline constexpr std::string_view kUnboundedText = "infinite";
inline constexpr std::string_view kUndefinedText = "undefined";

struct CheckedValue {
  float number = 0;  // the value when kind is kNumber; 0 otherwise
  ValueKind kind = ValueKind::kNumber;

  bool isNumber() const { return kind == ValueKind::kNumber; }

  static CheckedValue Number(float value) { return {value, ValueKind::kNumber}; }
  static CheckedValue Unbounded() { return {0, ValueKind::kUnbounded}; }
  static CheckedValue Undefined() { return {0, ValueKind::kUndefined}; }
  // A value as single-precision arithmetic left it: a finite value is a number, an infinity
  // (an overflow or a division of a non-zero value by 0) unbounded, a NaN undefined.
  static CheckedValue Of(float value);

  bool operator==(const CheckedValue&) const = default;
};

// The value in a PRINT USING mask of one numeric field ("#########.#", "####.####"), or the
// text of its kind right-aligned in the mask's width (in full when the mask is narrower).
std::string PageText(const CheckedValue& value, std::string_view mask);
// The text of a kind that is not a number ("infinite", "undefined"); empty for kNumber.
std::string_view KindText(ValueKind kind);

// A test statistic, a quantity tested over the squared standard error times a factor, whose
// parts the caller has formed: with a standard error of 0 (or a factor that is not finite, a
// difference known without error) it is unbounded when the quantity tested is not 0 and
// undefined when it is; otherwise `value` as single precision left it.
CheckedValue TestStatistic(bool testedIsZero, float standardError, bool factorFinite, float value);

// The principal susceptibilities as the result page shows them.
struct NormedPrincipalValues {
  // k1 >= k2 >= k3 and their standard errors after the demagnetisation correction (as given
  // when it is off).
  std::array<CheckedValue, 3> corrected{};
  std::array<CheckedValue, 3> correctedErrors{};
  CheckedValue meanSusceptibility;          // (k1 + k2 + k3) / 3
  CheckedValue meanAbsolutePrincipalValue;  // (|k1| + |k2| + |k3|) / 3, the divisor below
  // The principal values, their errors and the standard error divided by the mean absolute
  // principal value. A divisor that is 0 or not a number leaves all of them undefined.
  std::array<CheckedValue, 3> values{};
  std::array<CheckedValue, 3> errors{};
  CheckedValue standardError;
};

// Every value undefined: what an evaluation that could not be made leaves on the page.
NormedPrincipalValues UndefinedPrincipalValues();

// The demagnetisation correction for a specimen of demagnetising factor 1/3 when the switch
// (P5) is 1: k := k / (1 - k / 3), its error e := e / (1 - k / 3)^2 with the k before the
// correction; then the mean, the mean absolute value and the norming. All in single precision.
NormedPrincipalValues CorrectAndNormPrincipalValues(const std::array<float, 3>& principalValues,
                                                    const std::array<float, 3>& errors,
                                                    float standardError,
                                                    float demagnetisationSwitch);

}  // namespace anisotropy
