#include "measurement_library/tzmat1/engineering.h"

#include <gtest/gtest.h>

#include <limits>

namespace measurement {
namespace {

struct EngineeringCase {
  float x;
  std::int16_t digits;
  const char* text;
};

// Each text is worked out by hand: round to 7 figures, scale to `digits` figures, round half up,
// split the exponent into a multiple of 3, carry a fourth figure into the exponent.
TEST(FormatEngineering, Examples) {
  const EngineeringCase cases[] = {
      {0.001234f, 4, " 1.234E-03"}, {12345.0f, 4, " 12.35E+03"}, {0.00045f, 4, " 450.0E-06"},
      {999.96f, 4, " 1.000E+03"},   {0.0f, 4, " 0.000E+00"},     {0.0f, 2, " 0.0E+00"},
      {-0.000005f, 2, "-5.0E-06"},  {0.45f, 2, " 450E-03"},      {4.5f, 2, " 4.5E+00"},
      {123.0f, 3, " 123.E+00"},     {1.5E-20f, 3, " 15.0E-21"},
  };
  for (const EngineeringCase& c : cases) {
    EXPECT_EQ(FormatEngineering(c.x, c.digits), c.text) << c.x << " at " << c.digits;
  }
}

TEST(FormatEngineering, CarriesNegativesAndRange) {
  const EngineeringCase cases[] = {
      // 9999.5 rounds up to 10000: two figures before the point, no new exponent.
      {9.9995f, 4, " 10.00E+00"},
      // 99.96 rounds to 100, times 10 gives 1000: carried into the exponent.
      {999.6f, 2, " 1.0E+03"},
      {12.5f, 2, " 13.E+00"},
      {12345.0f, 3, " 12.3E+03"},
      {0.1f, 4, " 100.0E-03"},
      {1.0f, 4, " 1.000E+00"},
      {1000.0f, 4, " 1.000E+03"},
      {0.00001f, 4, " 10.00E-06"},
      {0.0001f, 4, " 100.0E-06"},
      {-12345.0f, 4, "-12.35E+03"},
      {-0.45f, 2, "-450E-03"},
      {-999.96f, 4, "-1.000E+03"},
      {1.5E-20f, 4, " 15.00E-21"},
      {3e38f, 4, " 300.0E+36"},
      {3e38f, 2, " 300E+36"},
      {std::numeric_limits<float>::denorm_min(), 4, " 1.401E-45"},
      // Below the function's range: taken as 2.
      {4.5f, 1, " 4.5E+00"},
  };
  for (const EngineeringCase& c : cases) {
    EXPECT_EQ(FormatEngineering(c.x, c.digits), c.text) << c.x << " at " << c.digits;
  }
}

TEST(FormatEngineering, NonFiniteValuesDoNotBreakIt) {
  EXPECT_EQ(FormatEngineering(std::numeric_limits<float>::quiet_NaN(), 4), " NaN");
  EXPECT_EQ(FormatEngineering(std::numeric_limits<float>::infinity(), 4), " Inf");
  EXPECT_EQ(FormatEngineering(-std::numeric_limits<float>::infinity(), 3), "-Inf");
}

}  // namespace
}  // namespace measurement
