// The calibration and holder tolerances from tables: every bound passes, the first value beyond
// it fails, and a value that is not a number fails everywhere.

#include "core/tolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace core {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

float Below(float x) {
  return std::nextafter(x, -kInf);
}
float Above(float x) {
  return std::nextafter(x, kInf);
}

// With ETALB = 1.25 the bounds 0.8 x and 1.2 x are exactly 1 and 1.5 in single precision.
TEST(CalibrationTolerance, StandardAndGainWindows) {
  struct Case {
    float value, reference;
    bool standard, gain;
  } cases[] = {
      {1.0f, 1.25f, true, false},          {Below(1.0f), 1.25f, false, false},
      {1.5f, 1.25f, true, false},          {Above(1.5f), 1.25f, false, false},
      {1.25f, 1.25f, true, true},          {1.125f, 1.25f, true, true},  // nine tenths of the gain
      {1.375f, 1.25f, true, true},         {Below(1.125f), 1.25f, true, false},
      {Above(1.375f), 1.25f, true, false}, {-1.25f, -1.25f, false, false},  // a negative standard
      {kNaN, 1.25f, false, false},         {kInf, 1.25f, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StandardWithinTolerance(c.value, c.reference), c.standard) << c.value;
    EXPECT_EQ(GainWithinTolerance(c.value, c.reference), c.gain) << c.value;
  }
}

TEST(CalibrationTolerance, PhaseWindowInDegrees) {
  struct Case {
    float degrees;
    bool within;
  } cases[] = {
      {-35, true},     {-5, true},       {0, true},           {-20, true},
      {-4.99f, false}, {-35.01f, false}, {Below(-35), false}, {Above(-5), false},
      {1e-6f, false},  {-1e-6f, false},  {180, false},        {kNaN, false},
  };
  for (const Case& c : cases) EXPECT_EQ(PhaseWithinTolerance(c.degrees), c.within) << c.degrees;
}

TEST(CalibrationTolerance, StepRating) {
  struct Case {
    float normalised, stepBulkGain, stepField;
    bool passes;
  } cases[] = {
      {0.75f, 1, 300, true},         {1.25f, 1, 300, true},
      {Below(0.75f), 1, 300, false}, {Above(1.25f), 1, 300, false},
      {1, 200, 300, true},           {1, Above(200), 300, false},  // a gain above 200 fails
      {1, 201, 1.5f, false},         {1, 1, 1, true},
      {1, 1, Below(1), false},       {kNaN, 1, 300, false},
      {1, kNaN, 300, false},         {1, 1, kNaN, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StepRatingPasses(c.normalised, c.stepBulkGain, c.stepField), c.passes)
        << c.normalised << " " << c.stepBulkGain << " " << c.stepField;
  }
  // A step's gain read against 300 A/m: the gains of a table made at 300 A/m are 1 at every step.
  EXPECT_FLOAT_EQ(NormalisedGain(150, 2), 1);
  EXPECT_FLOAT_EQ(NormalisedGain(450, 1), 1.5f);
}

TEST(HolderTolerance, LimitsOfTheHolderAndItsErrors) {
  const CalibrationProfile romis;
  CalibrationProfile manual;
  manual.lowestHolder = -10e-6f;
  manual.highestHolder = 0;
  struct Case {
    float holder;
    bool romis, manual;
  } holders[] = {
      {-20e-6f, true, false},       {Below(-20e-6f), false, false}, {5e-6f, true, false},
      {Above(5e-6f), false, false}, {-10e-6f, true, true},          {0, true, true},
      {1e-7f, true, false},         {kNaN, false, false},
  };
  for (const Case& c : holders) {
    EXPECT_EQ(HolderWithinLimits(c.holder, romis), c.romis) << c.holder;
    EXPECT_EQ(HolderWithinLimits(c.holder, manual), c.manual) << c.holder;
  }
  struct Error {
    float value;
    bool bulkError, term, termError;
  } errors[] = {
      {1e-7f, true, true, true},     {Above(1e-7f), false, false, true},
      {-1e-7f, true, true, true},    {Below(-1e-7f), true, false, true},
      {0.5e-6f, false, false, true}, {Above(0.5e-6f), false, false, false},
      {0, true, true, true},         {kNaN, false, false, false},
  };
  for (const Error& c : errors) {
    EXPECT_EQ(HolderErrorWithinTolerance(c.value), c.bulkError) << c.value;
    EXPECT_EQ(HolderTermWithinTolerance(c.value), c.term) << c.value;
    EXPECT_EQ(HolderTermErrorWithinTolerance(c.value), c.termError) << c.value;
  }
}

// Against a two-pass sample standard deviation in double.
double TwoPassDeviation(const std::vector<float>& x) {
  const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
  double squares = 0;
  for (float v : x) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(x.size() - 1));
}

TEST(HolderTolerance, MeanAndStandardErrorOfThreeReadings) {
  const std::vector<std::vector<float>> series = {
      {-3.0e-6f, -3.1e-6f, -2.95e-6f},       // a holder
      {1.0e-3f, 1.0e-3f + 4e-10f, 1.0e-3f},  // a level far above its spread
      {3e-8f, 3.2e-8f, 2.7e-8f},             // a holder's cosine term
      {-2e-8f, 5e-8f, -9e-8f},
  };
  for (const std::vector<float>& x : series) {
    const MeanAndError r = MeanAndStandardError(x);
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / 3;
    EXPECT_NEAR(r.mean, mean, 1e-7 * std::fabs(mean));
    EXPECT_NEAR(r.error, TwoPassDeviation(x), 1e-3 * TwoPassDeviation(x)) << x[0];
  }
  // Three identical readings: a scatter of 0, never the root of a negative number.
  for (float v : {-3.3e-6f, 0.1f, 7.0e-8f, 0.0f}) {
    const std::vector<float> same = {v, v, v};
    const MeanAndError r = MeanAndStandardError(same);
    EXPECT_EQ(r.mean, v);
    EXPECT_TRUE(std::isfinite(r.error));
    EXPECT_LE(r.error, 1e-9f * std::fabs(v) + 1e-30f) << v;
  }
  EXPECT_EQ(MeanAndStandardError(std::vector<float>{2.0f}).error, 0);
}

}  // namespace
}  // namespace core
