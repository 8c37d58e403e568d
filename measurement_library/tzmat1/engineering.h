#pragma once
// Engineering notation for results on screen, on the result page and in tables: a mantissa with
// a chosen count of significant digits and an exponent that is a multiple of 3.

#include <cstdint>
#include <string>

namespace measurement {

// `x` with `digits` significant digits (2 or more; a smaller count is taken as 2, a larger one
// than 38 as 38), e.g. " 12.35E+03", "-5.0E-06", " 450E-03", " 1.000E+03". The value is first
// rounded to the 7 digits of a single's general form; the mantissa is rounded half up. The text
// begins with a blank for zero or more and with "-" for a negative value. NaN and infinities,
// which no measurement yields, come back in their general form (" NaN", " Inf", "-Inf").
std::string FormatEngineering(float x, std::int16_t digits);

}  // namespace measurement
