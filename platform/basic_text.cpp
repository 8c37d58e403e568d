/*
 * Converts between numbers and text by the rules of BASIC: general number form, PRINT USING masks,
 * VAL and the splitting of INPUT lines. On the way out, a mask is parsed into literal and field
 * segments, and each value is rounded in decimal by std::to_chars before its digits are laid out.
 * On the way in, one scanner reads the number, and its callers decide how strict to be about the
 * characters around it. The scanner works in double and gives infinity on overflow, so narrowing
 * to a single or a 16-bit integer is a separate step that can refuse the value. The functions
 * share no state.
 */
#include "platform/basic_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "platform/runtime_error.h"

namespace platform {
namespace {

// Significant digits of a single in the general number form.
constexpr int kSingleDigits = 7;
// From here on a mask's overflow text gives the general form instead of every integer digit.
constexpr double kFullDigitsLimit = 1e16;

// A decimal value d1.d2d3... x 10^exponent.
struct Decimal {
  std::string digits;  // significant digits, the first one non-zero
  int exponent = 0;    // decimal exponent of the first digit
};

// |value| (finite, non-zero) rounded to `significant` digits. std::to_chars converts the exact
// binary value and rounds exact halves to the even digit.
Decimal RoundToSignificant(double value, int significant) {
  // With 7 digits, 1234.5678 is written as "1.234568e+03", which is taken apart into the digits
  // "1234568" and the exponent 3.
  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific, significant - 1);
  const std::string_view text(buffer, result.ptr - buffer);
  const std::size_t e = text.find('e');
  Decimal decimal;
  for (char c : text.substr(0, e)) {
    if (c != '.') decimal.digits.push_back(c);
  }
  decimal.exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  return decimal;
}

std::string ExponentText(char letter, int exponent) {
  std::string magnitude = std::to_string(exponent < 0 ? -exponent : exponent);
  // The exponent has at least two digits, so 5 gives "E+05"; a three-digit one is written in full,
  // as in "E+120".
  if (magnitude.size() < 2) magnitude.insert(0, "0");
  std::string text(1, letter);
  text.push_back(exponent < 0 ? '-' : '+');
  return text + magnitude;
}

// The general number form of a value with up to 7 significant digits, its sign position first.
std::string GeneralForm(double value) {
  if (std::isnan(value)) return " NaN";
  if (std::isinf(value)) return value > 0 ? " Inf" : "-Inf";
  if (value == 0) return " 0";
  Decimal decimal = RoundToSignificant(value, kSingleDigits);
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  const std::string& d = decimal.digits;
  const int count = static_cast<int>(d.size());
  const int e = decimal.exponent;
  std::string text = value < 0 ? "-" : " ";
  // Values whose first digit stands at 10^0 to 10^6 are written without an exponent. 1000 has the
  // digits "1" and e = 3, so three zeros are added; 1234.5 has "12345" and is split after the
  // fourth digit. 1E+07 already takes the exponent form.
  if (e >= 0 && e < kSingleDigits) {
    if (count <= e + 1) {
      text += d + std::string(e + 1 - count, '0');
    } else {
      text += d.substr(0, e + 1) + "." + d.substr(e + 1);
    }
  } else if (e < 0 && e >= -5 && (-e - 1) + count <= kSingleDigits) {
    // No zero is written before the point: 0.05 has e = -2 and the digit "5", giving ".05". The
    // form is used only while leading zeros and digits together fit in seven places, so
    // 0.0001234567 (3 + 7) becomes "1.234567E-04".
    text += "." + std::string(-e - 1, '0') + d;
  } else {
    text += d.substr(0, 1);
    if (count > 1) text += "." + d.substr(1);
    text += ExponentText('E', e);
  }
  return text;
}

// ---- masks ----

struct MaskField {
  int left = 0;  // digit positions before the point
  bool point = false;
  int right = 0;  // digit positions after the point
  bool exponent = false;
  // The exponent part takes four columns, one for each "^" of the mask.
  std::size_t width() const { return left + (point ? 1 : 0) + right + (exponent ? 4 : 0); }
};

// Either `literal` or `field` is meaningful, as `isField` tells; the other keeps its default.
struct MaskSegment {
  bool isField = false;
  std::string literal;
  MaskField field;
};

std::vector<MaskSegment> ParseMask(std::string_view mask) {
  std::vector<MaskSegment> segments;
  std::size_t i = 0;
  const std::size_t n = mask.size();
  auto countHashes = [&] {
    int count = 0;
    while (i < n && mask[i] == '#') {
      ++count;
      ++i;
    }
    return count;
  };
  while (i < n) {
    // A point opens a field only when a "#" follows it; otherwise it is literal text, like every
    // other character that is not "#". "P=##.#" gives the literal "P=" and a field with two places
    // before the point and one after.
    const bool fieldStart = mask[i] == '#' || (mask[i] == '.' && i + 1 < n && mask[i + 1] == '#');
    if (!fieldStart) {
      if (segments.empty() || segments.back().isField) segments.push_back({});
      segments.back().literal.push_back(mask[i]);
      ++i;
      continue;
    }
    MaskSegment segment;
    segment.isField = true;
    segment.field.left = countHashes();
    if (i < n && mask[i] == '.') {
      segment.field.point = true;
      ++i;
      segment.field.right = countHashes();
    }
    // Four carets directly after the digit positions make an exponent field; fewer are left to
    // become literal text.
    if (mask.substr(i, 4) == "^^^^") {
      segment.field.exponent = true;
      i += 4;
    }
    segments.push_back(std::move(segment));
  }
  return segments;
}

std::string NonFiniteOverflow(double value) {
  if (std::isnan(value)) return "%NaN";
  return value > 0 ? "%Inf" : "%-Inf";
}

std::string WithoutSignBlank(std::string text) {
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

std::string FormatFixedField(const MaskField& field, double value) {
  if (!std::isfinite(value)) return NonFiniteOverflow(value);
  const bool negative = value < 0;
  const double magnitude = std::fabs(value);
  // From this limit on the text is short instead of a long row of digits: 1E16 gives "%1E+16"
  // whatever the field's width.
  if (magnitude >= kFullDigitsLimit) return "%" + WithoutSignBlank(GeneralForm(value));

  char buffer[512];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                    std::chars_format::fixed, field.right);
  const std::string_view text(buffer, result.ptr - buffer);
  const std::size_t dot = text.find('.');
  std::string integer(text.substr(0, dot));
  const std::string fraction = dot == std::string_view::npos ? "" : std::string(text.substr(dot));
  // A lone zero before the point is dropped first because it may be left out when there is no
  // room: ".##" shows 0.5 as ".50". It is put back below when a position is free.
  if (integer == "0") integer.clear();
  // Without a point the field must show at least one digit.
  if (integer.empty() && !field.point) integer = "0";

  const std::string sign = negative ? "-" : "";
  const std::size_t needed = sign.size() + integer.size();
  // std::to_chars writes no point when asked for no decimals, so a mask such as "##." gets its
  // point here.
  const std::string tail = field.point ? (fraction.empty() ? "." : fraction) : "";
  // A minus sign uses up one digit position. "##" holds -5, but -12 needs three places and gives
  // "%-12"; an overflowing number is printed in full behind the "%", never cut.
  if (needed > static_cast<std::size_t>(field.left)) return "%" + sign + integer + tail;
  // "##.##" shows 0.5 as " 0.50", while in "#.##" the sign of -0.5 takes the only position and the
  // result is "-.50".
  if (integer.empty() && needed < static_cast<std::size_t>(field.left)) integer = "0";
  std::string body = sign + integer + tail;
  // The overflow test above guarantees that the body is no wider than the field; without it this
  // unsigned subtraction could wrap around.
  return std::string(field.width() - body.size(), ' ') + body;
}

std::string FormatExponentField(const MaskField& field, double value) {
  if (!std::isfinite(value)) return NonFiniteOverflow(value);
  // The first position before the point is reserved for the sign, so "##.##^^^^" has one integer
  // digit and shows 1234.5 as " 1.23E+03".
  bool signPosition = field.left >= 1;
  int integerDigits = field.left >= 1 ? field.left - 1 : 0;
  if (integerDigits + field.right == 0) {
    // "#^^^^": the only position has to hold a digit.
    integerDigits = 1;
    signPosition = false;
  }
  const bool negative = value < 0;
  std::string mantissa;
  int exponent = 0;
  // Zero has no first significant digit to scale by, so its mantissa is built from zeros and the
  // exponent stays 0.
  if (value == 0) {
    mantissa = std::string(integerDigits, '0');
    if (field.point) mantissa += "." + std::string(field.right, '0');
  } else {
    const int significant = integerDigits + field.right;
    const Decimal decimal = RoundToSignificant(value, significant);
    if (integerDigits >= 1) {
      // The exponent is lowered by the extra integer digits so that the value stays the same:
      // "###.#^^^^" rounds 1234.5 to "123" with exponent 3 and prints " 12.3E+02".
      exponent = decimal.exponent - (integerDigits - 1);
      mantissa = decimal.digits.substr(0, integerDigits);
      if (field.point) mantissa += "." + decimal.digits.substr(integerDigits);
    } else {
      // With the point ahead of all digits the exponent goes up by one: "#.##^^^^" shows 1234.5 as
      // " .12E+04".
      exponent = decimal.exponent + 1;
      mantissa = "." + decimal.digits;
    }
  }
  const std::string exponentText = ExponentText('E', exponent);
  // The field overflows when a minus has no position to stand in, or when the exponent needs three
  // digits and the four carets hold only two.
  if ((negative && !signPosition) || exponent > 99 || exponent < -99) {
    return "%" + std::string(negative ? "-" : "") + mantissa + exponentText;
  }
  std::string text;
  if (signPosition) text = negative ? "-" : " ";
  return text + mantissa + exponentText;
}

std::string FormatField(const MaskField& field, double value) {
  return field.exponent ? FormatExponentField(field, value) : FormatFixedField(field, value);
}

// ---- number text ----

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// Reads a number from the start of `text` in the strict form [sign] digits [. digits]
// [exponent]; returns the characters used (0: no number) and its value.
struct ScannedNumber {
  std::size_t length = 0;
  double value = 0;
};

ScannedNumber ScanNumber(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string integer;
  std::string fraction;
  bool anyDigit = false;
  while (i < n && IsDigit(text[i])) {
    integer.push_back(text[i++]);
    anyDigit = true;
  }
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) {
      fraction.push_back(text[i++]);
      anyDigit = true;
    }
  }
  if (!anyDigit) return {};
  std::string exponentDigits;
  bool exponentNegative = false;
  if (i < n && IsExponentLetter(text[i])) {
    std::size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) {
      expNegative = text[j] == '-';
      ++j;
    }
    // The exponent letter is consumed only if a digit follows. "1E" and "1E+" therefore give the
    // value 1 with length 1, which a caller comparing lengths sees as an incomplete number.
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j])) exponentDigits.push_back(text[j++]);
      exponentNegative = expNegative;
      i = j;
    }
  }

  // The number is rebuilt in a form std::from_chars reads: no sign, a digit before the point and
  // "e" for any exponent letter. "1.5D+3" becomes "1.5e3".
  std::string normal = (integer.empty() ? "0" : integer);
  if (!fraction.empty()) normal += "." + fraction;
  if (!exponentDigits.empty()) normal += (exponentNegative ? "e-" : "e") + exponentDigits;
  double value = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // On this error std::from_chars leaves `value` unchanged and does not say which end of the range
  // was passed.
  if (result.ec == std::errc::result_out_of_range) {
    // Decide between overflow and underflow from the position of the first non-zero digit.
    const std::string digits = integer + fraction;
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    // `lead` is the decimal position of the first non-zero digit: "123e400" gives 2 + 400, an
    // infinity, and "0.001e-400" gives -3 - 400, a zero.
    long long lead =
        static_cast<long long>(integer.size()) - 1 - static_cast<long long>(firstNonZero);
    // Long exponents are replaced by a fixed large one so that std::atoll cannot overflow; only
    // the sign of `lead` matters afterwards.
    const long long exponentValue =
        exponentDigits.size() > 9 ? 1000000000LL : std::atoll(exponentDigits.c_str());
    lead += exponentNegative ? -exponentValue : exponentValue;
    value = lead > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return {i, negative ? -value : value};
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Rounds to the nearest integer, exact halves to the even one.
double RoundHalfEven(double value) {
  const double floor = std::floor(value);
  const double difference = value - floor;
  if (difference > 0.5) return floor + 1;
  if (difference < 0.5) return floor;
  // On an exact half the even neighbour wins: 2.5 gives 2, 3.5 gives 4 and -2.5, whose floor is
  // -3, gives -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

}  // namespace

std::string NumberString(float value) {
  // A negative zero is printed as zero.
  if (value == 0) return " 0";
  return GeneralForm(value);
}

std::string NumberString(std::int32_t value) {
  // std::to_string writes the minus itself, so only numbers that are not negative need the blank
  // in the sign position.
  return (value < 0 ? "" : " ") + std::to_string(value);
}

std::string PrintedNumber(float value) {
  return NumberString(value) + " ";
}
std::string PrintedNumber(std::int32_t value) {
  return NumberString(value) + " ";
}

std::string FormatUsing(std::string_view mask, std::span<const double> values) {
  const std::vector<MaskSegment> segments = ParseMask(mask);
  bool anyField = false;
  for (const MaskSegment& s : segments) anyField = anyField || s.isField;
  // The inner loop below ends only at a field, so a mask without one would keep it running for
  // ever.
  if (!anyField) {
    throw RuntimeError(ErrorCode::kIllegalFunctionCall,
                       "mask without a numeric field: \"" + std::string(mask) + "\"");
  }
  std::string out;
  std::size_t index = 0;
  for (double value : values) {
    for (;;) {
      // The mask starts again when values remain: "## " with 1 and 2 gives " 1  2 ". After the
      // last value, the literals up to the next field are still written.
      if (index == segments.size()) index = 0;
      const MaskSegment& segment = segments[index++];
      if (!segment.isField) {
        out += segment.literal;
        continue;
      }
      out += FormatField(segment.field, value);
      break;
    }
  }
  while (index < segments.size() && !segments[index].isField) out += segments[index++].literal;
  return out;
}

double Val(std::string_view text) {
  std::string packed;
  for (char c : text) {
    // Blanks are dropped inside the number too, so "1 2" reads as 12. A carriage return is kept
    // and, like any other foreign character, ends the number.
    if (c != ' ' && c != '\t' && c != '\n') packed.push_back(c);
  }
  return ScanNumber(packed).value;
}

bool IsCompleteNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return false;
  // Only blanks around the number are forgiven: "1 2" and "12x" fail. A number too large for a
  // double still passes, as only the form is checked here.
  return ScanNumber(text).length == text.size();
}

std::optional<float> SingleFromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  constexpr double kMax = std::numeric_limits<float>::max();
  // Half a unit in the last place above the largest single: from there on (the largest single's
  // last digit is odd, so the exact half too) rounding to nearest gives an infinity.
  constexpr double kRoundsToInfinity = kMax + 0x1p103;
  if (std::fabs(value) >= kRoundsToInfinity) return std::nullopt;
  // Values between the largest single and the rounding limit, such as 3.4028235E38, round down to
  // the largest single.
  if (std::fabs(value) > kMax) {
    const float largest = std::numeric_limits<float>::max();
    return value < 0 ? -largest : largest;
  }
  return static_cast<float>(value);
}

std::optional<std::int16_t> Int16FromNumber(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double rounded = RoundHalfEven(value);
  // The range is tested after rounding: 32767.4 is accepted as 32767, but 32767.5 rounds to 32768
  // and is refused, while -32768.5 rounds to -32768 and passes.
  if (rounded < -32768 || rounded > 32767) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::optional<float> NumberItemValue(std::string_view item) {
  const std::string_view text = TrimBlanks(item);
  if (text.empty()) return 0.0f;
  if (!IsCompleteNumber(text)) return std::nullopt;
  return SingleFromDouble(ScanNumber(text).value);
}

std::optional<std::vector<InputItem>> ParseInputLine(std::string_view line,
                                                     std::span<const InputItemKind> kinds) {
  std::vector<InputItem> items(kinds.size());
  // A blank line answers any number of items with their defaults, although a line with too few
  // items is otherwise refused.
  if (TrimBlanks(line).empty()) return items;

  std::size_t i = 0;
  const std::size_t n = line.size();
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    while (i < n && IsBlank(line[i])) ++i;
    if (kinds[k] == InputItemKind::kText && i < n && line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        // A quote left open takes the rest of the line, commas included, so any item still to come
        // is then missing and the line is refused.
        items[k].text = std::string(line.substr(i + 1));
        i = n;
      } else {
        items[k].text = std::string(line.substr(i + 1, close - i - 1));
        i = close + 1;
        while (i < n && IsBlank(line[i])) ++i;
        // After a closing quote only blanks may stand before the comma or the end of the line.
        if (i < n && line[i] != ',') return std::nullopt;
      }
    } else {
      std::size_t end = line.find(',', i);
      if (end == std::string_view::npos) end = n;
      const std::string_view item = TrimBlanks(line.substr(i, end - i));
      i = end;
      if (kinds[k] == InputItemKind::kText) {
        items[k].text = std::string(item);
      } else if (!item.empty()) {
        if (!IsCompleteNumber(item)) return std::nullopt;
        const double value = ScanNumber(item).value;
        if (kinds[k] == InputItemKind::kNumber) {
          const std::optional<float> single = SingleFromDouble(value);
          if (!single) return std::nullopt;
          items[k].number = *single;
        } else {
          const std::optional<std::int16_t> integer = Int16FromNumber(value);
          if (!integer) return std::nullopt;
          items[k].number = *integer;
        }
      }
    }
    // Here i is at a comma or at the end of the line.
    const bool last = k + 1 == kinds.size();
    // With two items asked, "1," is accepted and the second is empty, while "1" is refused: the
    // commas decide the count, not the text between them.
    if (i < n) {
      if (last) return std::nullopt;  // more items than asked
      ++i;                            // the comma
    } else if (!last) {
      return std::nullopt;  // fewer items than asked
    }
  }
  return items;
}

std::optional<std::vector<InputItem>> ParseInputLine(std::string_view line,
                                                     std::initializer_list<InputItemKind> kinds) {
  return ParseInputLine(line, std::span<const InputItemKind>(kinds.begin(), kinds.size()));
}

std::string FitToWidth(std::string_view text, std::size_t width) {
  // Longer text is cut at the right and shorter text padded with blanks, so the result has exactly
  // `width` characters.
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

}  // namespace platform
