// A specimen of known tensor in the simulated bridge, measured by ROMIS with F1 to F4 (three
// rotator axes and the total susceptibility, through the real exchange and reduction with the
// holder, the phase, the gains and the volumes of the settings), then evaluated: the tensor,
// the principal values and directions come back as a double-precision eigen-solution of the
// known tensor gives them, and the statistics follow the bridge's noise.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "measurement_library/tests/numerics_reference.h"
#include "platform/control.h"
#include "romis/screens.h"
#include "romis/startup.h"
#include "romis/state.h"
#include "romis/tensor_evaluation.h"
#include "romis/tests/romis_rig.h"
#include "romis/tests/tensor_checks.h"
#include "session/script/script_runner.h"

namespace romis {
namespace {

namespace reference = measurement::reference;
using reference::Mat3;
using reference::Vec3;
using testing::ExpectSoundRecord;

constexpr const char* kMeasureAllFour =
    "timeout 120\nwait \"MAIN\"\n"
    "key F1\nwait \"1 *Ax1\"\nkey F2\nwait \"2 *Ax2\"\nkey F3\nwait \"3 *Ax3\"\n"
    "key F4\nwait \"4*TSus3\"\n";

// What the evaluation takes from the program's state once the four jobs are done.
struct Measurement {
  std::array<float, 12> halfMeans{};
  float bulkValue = 0;  // job 4's, before the volume scaling of the result page
  float p5 = 0, p6 = 0, actualVolume = 0;
  double field = 0;  // the field the bridge actually set

  RotatorTensorResult Evaluate() const {
    return EvaluateRotatorTensor(halfMeans, p5, p6, actualVolume, bulkValue * p6 / actualVolume);
  }
};

// Runs ROMIS on the rig under the key script, with a state record of the test's own, so that
// the state can be read when the script has run to its end.
Measurement MeasureSpecimen(const simulator::Config& config) {
  testing::RomisRig rig(config);
  RomisState state(rig.pc());
  const std::string failure = testing::RunWithState(rig, state, kMeasureAllFour);
  EXPECT_EQ(failure, "") << rig.screenText();
  for (int job = 1; job <= 4; ++job) EXPECT_TRUE(state.doneFlags[job]) << job;

  Measurement m;
  for (int i = 0; i < 12; ++i) m.halfMeans[i] = state.axisHalfMeans[i + 1];
  m.bulkValue = state.lastBulk.value;
  m.p5 = state.orientation(5);
  m.p6 = state.orientation(6);
  m.actualVolume = state.actualVolume;
  m.field = rig.bridge.field();
  return m;
}

simulator::Config Specimen(const simulator::SymmetricTensor& tensor, double noise) {
  simulator::Config c;
  c.tensor = tensor;
  c.noise = noise;
  c.bulkGain = 0.93;
  c.anisotropyGain = 1.08;
  c.phaseDegrees = -23.5;
  c.holderBulk = -4.2e-6;
  c.holderCosine = 6e-8;
  c.holderSine = -4e-8;
  c.zeroLevel = 37;
  c.nominalVolume = 10;
  c.actualVolume = 9.6;
  c.device = simulator::TemperatureDevice::kNone;
  return c;
}

// A few per cent of anisotropy, all six components non-zero.
constexpr simulator::SymmetricTensor kKnownTensor{1.031e-3, 0.987e-3, 0.962e-3,
                                                  1.4e-5,   -2.1e-5,  0.9e-5};

Mat3 ToMat3(const simulator::SymmetricTensor& k) {
  return {{{k.k11, k.k12, k.k31}, {k.k12, k.k22, k.k23}, {k.k31, k.k23, k.k33}}};
}

using reference::AxisAngle;
using reference::Eigenvector;

Vec3 Column(const measurement::Matrix& m, int j) {
  return {m(1, j), m(2, j), m(3, j)};
}

TEST(RotatorTensorScenario, AKnownTensorComesBackThroughTheBridge) {
  const Measurement m = MeasureSpecimen(Specimen(kKnownTensor, 0));
  ASSERT_EQ(m.p5, 1);  // the seeded orientation parameters correct for demagnetisation
  const RotatorTensorResult r = m.Evaluate();
  ExpectSoundRecord(r, "known tensor");

  // The calibration holds 300 A/m for the field the bridge set at its potentiometer step; the
  // signal follows the field itself.
  const double scale = m.field / 300;
  const Mat3 k = ToMat3(kKnownTensor);
  Mat3 expected{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) expected[i][j] = k[i][j] * scale;
  const double mean = (expected[0][0] + expected[1][1] + expected[2][2]) / 3;
  const double deviator[6] = {expected[0][0] - mean, expected[1][1] - mean, expected[2][2] - mean,
                              expected[0][1],        expected[1][2],        expected[2][0]};
  double norm = 0;
  for (double d : deviator) norm += d * d;
  norm = std::sqrt(norm);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(r.tensorVector(i), deviator[i - 1], 1e-4 * norm) << "component " << i;
  }

  const Vec3 lambda = reference::SymmetricEigenvalues(expected);
  const double largest = std::max(std::fabs(lambda[0] - mean), std::fabs(lambda[2] - mean));
  double corrected[3], meanAbsolute = 0, meanCorrected = 0;
  for (int i = 0; i < 3; ++i) {
    corrected[i] = lambda[i] / (1 - lambda[i] / 3);
    meanAbsolute += std::fabs(corrected[i]) / 3;
    meanCorrected += corrected[i] / 3;
  }
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(r.principalValues(i), lambda[i - 1] - mean, 1e-4 * largest) << i;
    EXPECT_LE(AxisAngle(Column(r.eigenvectorMatrix, i), Eigenvector(expected, lambda[i - 1])), 0.05)
        << "direction " << i;
    const CheckedValue& c = r.normed.corrected[i - 1];
    ASSERT_TRUE(c.isNumber());
    EXPECT_NEAR(c.number, corrected[i - 1], 1e-4 * corrected[i - 1]) << i;
    const CheckedValue& n = r.normed.values[i - 1];
    ASSERT_TRUE(n.isNumber());
    EXPECT_NEAR(n.number, corrected[i - 1] / meanAbsolute, 1e-4) << i;
  }
  EXPECT_NEAR(r.normed.meanSusceptibility.number, meanCorrected, 1e-4 * meanCorrected);
  EXPECT_NEAR(r.normed.meanAbsolutePrincipalValue.number, meanAbsolute, 1e-4 * meanAbsolute);
  // Without noise only the converter's whole units scatter the revolutions.
  EXPECT_LT(r.tensorStandardError, 1e-4 * norm);
  EXPECT_TRUE(r.anisotropyTests.f.kind != ValueKind::kUndefined);
}

// The standard error estimates the scatter of a half mean: the bridge's rms noise per sample
// over 4 (the harmonic's projection onto 32 samples) and over the root of the revolutions in
// a half (8 in range 1), times the volume factor. Ten times less noise, ten times smaller
// error and angles.
TEST(RotatorTensorScenario, ErrorAndConfidenceAnglesFollowTheNoise) {
  const double noises[] = {8e-7, 2e-7, 5e-8};
  RotatorTensorResult previous;
  double previousNoise = 0;
  for (double noise : noises) {
    const Measurement m = MeasureSpecimen(Specimen(kKnownTensor, noise));
    const RotatorTensorResult r = m.Evaluate();
    ExpectSoundRecord(r, "noise " + std::to_string(noise));
    const double halfMeanNoise = noise / 4 / std::sqrt(8.0) * m.p6 / m.actualVolume;
    EXPECT_GT(r.tensorStandardError, 0.3 * halfMeanNoise) << noise;
    EXPECT_LT(r.tensorStandardError, 2.0 * halfMeanNoise) << noise;
    for (int n = 1; n <= 2; ++n) {
      for (int i = 1; i <= 3; ++i) {
        const CheckedValue& e = r.confidenceAngle(n, i);
        ASSERT_TRUE(e.isNumber()) << noise;
        EXPECT_GT(e.number, 0) << noise;
        if (previousNoise > 0) {
          const double ratio = previous.confidenceAngle(n, i).number / e.number;
          const double expected = previousNoise / noise;
          EXPECT_GT(ratio, 0.75 * expected) << "E(" << n << ", " << i << ") at " << noise;
          EXPECT_LT(ratio, 1.25 * expected) << "E(" << n << ", " << i << ") at " << noise;
        }
      }
    }
    if (previousNoise > 0) {
      const double ratio = previous.tensorStandardError / r.tensorStandardError;
      EXPECT_GT(ratio, 0.75 * previousNoise / noise) << noise;
      EXPECT_LT(ratio, 1.25 * previousNoise / noise) << noise;
      ASSERT_TRUE(r.anisotropyTests.f.isNumber());
      EXPECT_GT(r.anisotropyTests.f.number, previous.anisotropyTests.f.number) << noise;
    }
    previous = r;
    previousNoise = noise;
  }
}

// An isotropic specimen and one with two equal principal values, with and without noise: the
// whole evaluation runs through without a NaN, an infinity or an eigen-analysis at its limit.
TEST(RotatorTensorScenario, IsotropicAndUniaxialSpecimensEvaluateCleanly) {
  reference::Random random(5);
  const Mat3 rotation = reference::RotationAbout(random.UnitVector(), 0.7);
  const Mat3 diagonal{{{1.02e-3, 0, 0}, {0, 1.02e-3, 0}, {0, 0, 0.96e-3}}};
  const Mat3 oblate =
      reference::Multiply(reference::Multiply(rotation, diagonal), reference::Transpose(rotation));
  const simulator::SymmetricTensor oblateTensor{oblate[0][0], oblate[1][1], oblate[2][2],
                                                oblate[0][1], oblate[1][2], oblate[2][0]};
  const simulator::SymmetricTensor isotropic{1e-3, 1e-3, 1e-3, 0, 0, 0};
  for (double noise : {0.0, 5e-8}) {
    const RotatorTensorResult iso = MeasureSpecimen(Specimen(isotropic, noise)).Evaluate();
    ExpectSoundRecord(iso, "isotropic, noise " + std::to_string(noise));
    for (const CheckedValue& k : iso.normed.values) {
      ASSERT_TRUE(k.isNumber());
      EXPECT_NEAR(k.number, 1, 1e-3);
    }

    const RotatorTensorResult uni = MeasureSpecimen(Specimen(oblateTensor, noise)).Evaluate();
    ExpectSoundRecord(uni, "two equal values, noise " + std::to_string(noise));
    // The unique axis is well defined, the two equal values' plane only as a plane.
    const Vec3 axis{rotation[0][2], rotation[1][2], rotation[2][2]};
    EXPECT_LE(AxisAngle(Column(uni.eigenvectorMatrix, 3), axis), 0.05) << noise;
    EXPECT_NEAR(uni.normed.values[0].number, uni.normed.values[1].number, 1e-3) << noise;
    if (noise > 0) {
      // The angles between the two nearly equal directions are wide, those towards the
      // third narrow.
      EXPECT_GT(uni.confidenceAngle(1, 1).number, 10 * uni.confidenceAngle(2, 1).number);
      EXPECT_GT(uni.confidenceAngle(2, 2).number, 10 * uni.confidenceAngle(1, 2).number);
    }
  }
}

}  // namespace
}  // namespace romis
