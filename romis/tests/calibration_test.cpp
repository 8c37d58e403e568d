// The user calibration's computations from tables: a standard of known amplitude, seen through a
// known gain and phase, gives that gain and phase back, checked against closed forms in double.

#include "romis/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "core/settings_map.h"
#include "core/tolerance.h"

namespace romis {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(UserCalibrationBulk, GainAndLinesFromTheStandardsReading) {
  struct Case {
    float etalb, tableGain, reading;
  } cases[] = {
      {4e-3f, 1.0f, 4e-3f}, {4e-3f, 0.95f, 4.3e-3f}, {1.25f, 1.0f, 1.25f},
      {1.25f, 1.25f, 1.0f}, {2e-3f, 2.0f, 1e-3f},    {4e-3f, 1.0f, 3.6e-3f},
  };
  for (const Case& c : cases) {
    const BulkCalibration b = ComputeBulkCalibration(c.etalb, c.tableGain, c.reading);
    EXPECT_NEAR(b.gain, c.etalb / (c.reading + 1e-8), 1e-6 * b.gain) << c.reading;
    EXPECT_NEAR(b.measuredBulk, double{c.tableGain} * c.reading, 1e-6 * b.measuredBulk);
    // The NEW line: the reading with the new gain is the standard (less the 1e-8 guard).
    EXPECT_NEAR(b.newBulk, c.etalb * c.reading / (c.reading + 1e-8), 1e-6 * c.etalb);
  }
  // A zero reading cannot divide by zero: it makes a gain far outside every window.
  const BulkCalibration zero = ComputeBulkCalibration(4e-3f, 1, 0);
  EXPECT_NEAR(zero.gain, 4e5, 1);
  EXPECT_FALSE(core::GainWithinTolerance(zero.gain, 1));
  // A reading that cancels the guard gives no number, which is never stored.
  const BulkCalibration infinite = ComputeBulkCalibration(4e-3f, 1, -1e-8f);
  EXPECT_FALSE(IsFinite(infinite, RotatingCalibration{}));
}

// The standard's pair (A, 0) as the bridge sends it through a phase d: (A cos d, -A sin d).
TEST(UserCalibrationRotating, PhaseAndGainComeBack) {
  struct Case {
    double phaseDegrees, oldDegrees, amplitude, tableGain;
  } cases[] = {
      {-20, -20, 3e-4, 1.0},  {-27, -22, 2.8e-4, 1.07}, {-35, -5, 3e-4, 0.9},
      {-5, -35, 3e-4, 1.1},   {0, -20, 3e-4, 1.0},      {170, 0, 1e-4, 1.0},
      {-170, -20, 1e-4, 1.0}, {90, -20, 5e-4, 1.0},     {-90, -20, 5e-4, 1.0},
  };
  const float standardAmplitude = 3e-4f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phaseDegrees);
    const double d = c.phaseDegrees * kPi / 180;
    const float cosine = static_cast<float>(c.amplitude * std::cos(d));
    const float sine = static_cast<float>(-c.amplitude * std::sin(d));
    const RotatingCalibration r =
        ComputeRotatingCalibration(standardAmplitude, static_cast<float>(c.oldDegrees),
                                   static_cast<float>(c.tableGain), cosine, sine);
    EXPECT_NEAR(r.delta, d, 1e-5);
    EXPECT_NEAR(r.gain, standardAmplitude / c.amplitude, 1e-5 * r.gain);
    // MEAS: the pair turned by the old phase, with the table's gain.
    const double old = c.oldDegrees * kPi / 180;
    EXPECT_NEAR(r.measuredCosine, c.tableGain * c.amplitude * std::cos(d - old), 1e-9);
    EXPECT_NEAR(r.measuredSine, c.tableGain * c.amplitude * std::sin(old - d), 1e-9);
    // NEW: on the positive cosine axis, the standard's amplitude, no sine.
    EXPECT_NEAR(r.newCosine, standardAmplitude, 1e-6 * standardAmplitude);
    EXPECT_EQ(r.newSine, 0);
    EXPECT_TRUE(IsFinite(BulkCalibration{1, 1, 1}, r));
  }
}

TEST(UserCalibrationRotating, TheNewPhaseStaysAboveMinusPiAndUpToPi) {
  for (double degrees = -180; degrees <= 180; degrees += 7.5) {
    const double d = degrees * kPi / 180;
    const RotatingCalibration r =
        ComputeRotatingCalibration(3e-4f, -20, 1, static_cast<float>(3e-4 * std::cos(d)),
                                   static_cast<float>(-3e-4 * std::sin(d)));
    EXPECT_GT(r.delta, -std::numbers::pi_v<float>) << degrees;
    EXPECT_LE(r.delta, std::numbers::pi_v<float>) << degrees;
    const double wrapped = std::remainder(r.delta - d, 2 * kPi);
    EXPECT_NEAR(wrapped, 0, 1e-5) << degrees;
  }
  // Nothing measured: the gain is huge but a number, the phase that of a zero pair.
  const RotatingCalibration zero = ComputeRotatingCalibration(3e-4f, -20, 1, 0, 0);
  EXPECT_NEAR(zero.gain, 3e8, 3e2);
  EXPECT_EQ(zero.delta, 0);
  EXPECT_FALSE(core::GainWithinTolerance(zero.gain, 1));
}

}  // namespace
}  // namespace romis
