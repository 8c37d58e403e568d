/*
 * Checks how a requested field is moved to a nominal field and its step, and how a field becomes a
 * potentiometer value. QuantiseField changes both of its arguments in place, so the tests preset
 * them and compare them afterwards.
 */
#include "core/field.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(QuantiseField, WholeRequestsGiveTheirSteps) {
  struct Case {
    float requested;
    float field;
    int step;
  } cases[] = {
      {2, 2, 1},      {3, 2, 1},      {10, 10, 5},    {11, 10, 5},    {12, 20, 6},
      {13, 20, 6},    {14, 20, 6},    {24, 20, 6},    {25, 30, 7},    {95, 100, 14},
      {100, 100, 14}, {101, 100, 14}, {124, 100, 14}, {125, 150, 15}, {300, 300, 18},
      {425, 450, 21}, {450, 450, 21},
  };
  for (const Case& c : cases) {
    float field = c.requested;
    std::int16_t step = 0;
    QuantiseField(field, step);
    EXPECT_EQ(field, c.field) << c.requested;
    EXPECT_EQ(step, c.step) << c.requested;
  }
}

TEST(QuantiseField, RequestsOutsideTheBandsChangeNothing) {
  // 11.5 lies between the bands ending at 11 and starting at 12, as 100.5 does between 100 and
  // 101. The preset step 9 shows that nothing was written.
  for (float h : {1.0f, 11.5f, 100.5f, 501.0f}) {
    float field = h;
    std::int16_t step = 9;
    QuantiseField(field, step);
    EXPECT_EQ(field, h);
    EXPECT_EQ(step, 9);
  }
}

TEST(QuantiseField, EveryStepsNominalFieldStaysOnItsStep) {
  for (int step = 1; step <= kFieldSteps; ++step) {
    float field = NominalField(step);
    std::int16_t got = 0;
    QuantiseField(field, got);
    EXPECT_EQ(field, NominalField(step));
    EXPECT_EQ(got, step) << NominalField(step);
  }
}

TEST(PotentiometerValue, NominalStepsAndLimits) {
  EXPECT_EQ(PotentiometerValue(2), 0);
  EXPECT_EQ(PotentiometerValue(10), 4);
  EXPECT_EQ(PotentiometerValue(40), 19);
  EXPECT_EQ(PotentiometerValue(300), 150);
  EXPECT_EQ(PotentiometerValue(450), 226);
  // Beyond the steps the value is held at 0 and 255.
  EXPECT_EQ(PotentiometerValue(0), 0);
  EXPECT_EQ(PotentiometerValue(1000), 255);
}

}  // namespace
}  // namespace core
