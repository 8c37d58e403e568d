// ROMIS's parts of the factory calibration as pure functions: the rotating measurement at 300
// A/m against closed forms (amplitude, gain, the phase that turns the pair onto the cosine
// axis), and what may be written.

#include "romis/factory_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/field.h"

namespace romis {
namespace {

TEST(ComputeReferenceRotation, TheStandardsPairInEveryQuadrant) {
  constexpr double kPi = std::numbers::pi;
  const float standard = 0.3e-3f;
  for (double degrees : {-20.0, 0.0, 35.0, 120.0, -150.0, 179.0}) {
    SCOPED_TRACE(degrees);
    const double a = 2.8e-4;
    const double theta = degrees * kPi / 180;
    const ReferenceRotation r = ComputeReferenceRotation(
        standard, static_cast<float>(a * std::cos(theta)), static_cast<float>(a * std::sin(theta)));
    EXPECT_NEAR(r.shownAmplitude, 1000 * a, 1e-6);
    EXPECT_NEAR(r.gain, standard / a, 1e-5);
    // The phase turns the pair back by its own angle, within (-pi, pi].
    EXPECT_NEAR(r.delta, -theta, 1e-5);
    EXPECT_GT(r.delta, -kPi);
    EXPECT_LE(r.delta, kPi);
  }
  // No signal at all: a gain that is huge but a number, and no phase.
  const ReferenceRotation none = ComputeReferenceRotation(standard, 0, 0);
  EXPECT_TRUE(std::isfinite(none.gain));
  EXPECT_EQ(none.delta, 0);
  EXPECT_EQ(none.shownAmplitude, 0);
}

TEST(FactoryCalibrationWritable, EveryRowAsWrittenAndThePhase) {
  core::CalibrationTable table;
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    table[k] = {static_cast<float>(k), core::NominalField(k), 1, 1, 'F'};
  }
  const float delta = -0.35f;
  EXPECT_TRUE(FactoryCalibrationWritable(table, delta));

  // A step whose field came out 0: its anisotropy gain, step 18's x 300 / 0, is infinite.
  core::CalibrationTable zeroField = table;
  zeroField[3].field = 0;
  EXPECT_FALSE(FactoryCalibrationWritable(zeroField, 0));

  EXPECT_FALSE(FactoryCalibrationWritable(table, std::numeric_limits<float>::quiet_NaN()));

  core::CalibrationTable noGain = table;
  noGain[core::kReferenceStep].anisotropyGain = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(FactoryCalibrationWritable(noGain, 0));
}

}  // namespace
}  // namespace romis
