#include "measurement_library/tzmat1/engineering.h"

#include <algorithm>
#include <cmath>

#include "platform/basic_text.h"

namespace measurement {
namespace {

// A single written in the general number form and read back: rounds it to 7 significant digits.
float ThroughText(float value) {
  return static_cast<float>(platform::Val(platform::NumberString(value)));
}

// Decimal exponent of the leading digit of `value` (> 0), exact also next to powers of ten.
int LeadingExponent(double value) {
  int e = static_cast<int>(std::floor(std::log10(value)));
  if (std::pow(10.0, e) > value) --e;
  if (std::pow(10.0, e + 1) <= value) ++e;
  return e;
}

}  // namespace

std::string FormatEngineering(float x, std::int16_t digits) {
  if (!std::isfinite(x)) return platform::NumberString(x);
  const int n = std::clamp<int>(digits, 2, 38);
  const std::size_t width = static_cast<std::size_t>(n) + 2;

  float v = ThroughText(x);
  std::string mantissa;
  int e3 = 0;
  if (v == 0) {
    mantissa = " 0.";
    mantissa.resize(width, '0');  // digits >= 2: at least one zero
  } else {
    const bool negative = v < 0;
    const double magnitude = std::fabs(static_cast<double>(v));
    const int e = LeadingExponent(magnitude);
    // The scaling runs in double: 10^(digits - e - 1) of a tiny value lies beyond a single.
    v = ThroughText(static_cast<float>(magnitude * std::pow(10.0, n - e - 1)));
    const double rounded = std::floor(static_cast<double>(v) + 0.5);
    e3 = 3 * static_cast<int>(std::floor(e / 3.0));
    const int r = e - e3;
    v = static_cast<float>(rounded * std::pow(10.0, r + 1 - n));
    if (v >= 1000) {
      // The rounding carried into a new figure.
      v = v / 1000;
      e3 += 3;
    }
    mantissa = platform::NumberString(v);
    if (negative) mantissa[0] = '-';
    if (mantissa.find('.') == std::string::npos && !(n == 2 && mantissa.size() == 4)) {
      mantissa += ".";
    }
    if (mantissa.size() < width) mantissa.resize(width, '0');
  }
  std::string exponent = std::to_string(e3 < 0 ? -e3 : e3);
  if (exponent.size() < 2) exponent.insert(0, "0");
  return mantissa + "E" + (e3 < 0 ? "-" : "+") + exponent;
}

}  // namespace measurement
