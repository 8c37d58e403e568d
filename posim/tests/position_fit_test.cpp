// The fifteen-position fit and its statistics from hand-made readings: the fit against ordinary
// least squares of the design built from the geometry (in double), the leverage of one
// reading, tensors sent through the geometry and back, the tests and confidence angles against
// their closed forms from the design's covariance and an F quantile of the test's own, and the
// divisions by zero.

#include "posim/position_fit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "measurement_library/tests/numerics_reference.h"
#include "measurement_library/tzmat1/jacobi.h"
#include "posim/tests/position_geometry.h"

namespace posim {
namespace {

namespace reference = measurement::reference;
using anisotropy::CheckedValue;
using anisotropy::ValueKind;
using reference::Mat3;
using reference::Vec3;

using testing::Direction;
using testing::Fit;
using testing::LeastSquares;
using testing::NormalMatrix;
using testing::Readings;
using testing::ReadingsOf;
using testing::Tensor;
using testing::ToMat3;

// The variance (per unit variance of a reading) of the linear function g of the six components.
double Variance(const std::array<double, 6>& g) {
  const auto c = reference::Invert(NormalMatrix());
  double v = 0;
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b < 6; ++b) v += g[a] * c[a][b] * g[b];
  return v;
}

// u'Kv as a linear function of the six components.
std::array<double, 6> Bilinear(const Vec3& u, const Vec3& v) {
  return {u[0] * v[0],
          u[1] * v[1],
          u[2] * v[2],
          u[0] * v[1] + u[1] * v[0],
          u[1] * v[2] + u[2] * v[1],
          u[2] * v[0] + u[0] * v[2]};
}

std::array<double, 6> Minus(const std::array<double, 6>& a, const std::array<double, 6>& b) {
  std::array<double, 6> d;
  for (int i = 0; i < 6; ++i) d[i] = a[i] - b[i];
  return d;
}

// Every number of the record is finite, and the principal directions point upwards.
void ExpectSound(const PositionEvaluation& e, const std::string& what) {
  auto finite = [&](const CheckedValue& v, const std::string& name) {
    EXPECT_TRUE(std::isfinite(v.number)) << what << " " << name;
    if (!v.isNumber()) {
      EXPECT_EQ(v.number, 0) << what << " " << name;
    }
  };
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(std::isfinite(e.fit.fittedValues[i])) << what;
    EXPECT_TRUE(std::isfinite(e.fit.differences[i])) << what;
    finite(e.fit.residuals[i], "residual " + std::to_string(i + 1));
  }
  for (int l = 1; l <= 6; ++l) {
    EXPECT_TRUE(std::isfinite(e.fit.tensorVector(l))) << what;
    EXPECT_TRUE(std::isfinite(e.statistics.normalisedTensor(l))) << what;
    EXPECT_TRUE(std::isfinite(e.statistics.principalValues(l))) << what;
  }
  for (float x : {e.fit.sumOfSquares, e.fit.meanSusceptibility, e.fit.absoluteError,
                  e.statistics.volumeFactor, e.statistics.tensorStandardError,
                  e.statistics.meanPrincipalValue}) {
    EXPECT_TRUE(std::isfinite(x)) << what;
  }
  finite(e.fit.standardError, "sigma");
  const PositionStatistics& s = e.statistics;
  finite(s.anisotropyTests.f, "F");
  finite(s.anisotropyTests.f12, "F12");
  finite(s.anisotropyTests.f23, "F23");
  for (const CheckedValue& a : s.confidenceAngles) {
    finite(a, "angle");
    if (a.isNumber()) {
      EXPECT_GE(a.number, 0) << what;
      EXPECT_LE(a.number, 90) << what;
    }
  }
  for (int i = 0; i < 3; ++i) {
    finite(s.normed.corrected[i], "corrected");
    finite(s.normed.correctedErrors[i], "corrected error");
    finite(s.normed.values[i], "normed");
    finite(s.normed.errors[i], "normed error");
    EXPECT_GE(s.eigenvectorMatrix(3, i + 1), 0) << what << " direction " << i + 1;
  }
  finite(s.normed.meanSusceptibility, "mean");
  finite(s.normed.meanAbsolutePrincipalValue, "mean absolute");
  finite(s.normed.standardError, "normed s");
  EXPECT_LT(s.eigenSweeps, measurement::kJacobiSweepLimit) << what;
}

PositionEvaluation Evaluate(const Readings& k, float nominal = 10, float actual = 10,
                            float p5 = 0) {
  return EvaluatePositions(k, nominal, actual, p5);
}

// --- The fit -------------------------------------------------------------------------------

TEST(PositionFit, EqualsOrdinaryLeastSquaresOfTheDesign) {
  reference::Random random(15);
  for (int trial = 0; trial < 20; ++trial) {
    Readings k{};
    for (float& x : k) x = static_cast<float>(random.Uniform(0.5e-3, 1.5e-3));
    const LeastSquares expected = Fit(k);
    const PositionTensorFit fit = FitPositionTensor(k);
    ASSERT_TRUE(fit.usable);
    for (int a = 0; a < 6; ++a) {
      EXPECT_NEAR(fit.tensorVector(a + 1), expected.t[a], 1e-9) << trial << " component " << a + 1;
    }
    double km = 0;
    for (int a = 0; a < 3; ++a) km += std::fabs(expected.t[a]) / 3;
    EXPECT_NEAR(fit.meanSusceptibility, km, 1e-9) << trial;
    for (int i = 0; i < 15; ++i) {
      EXPECT_NEAR(fit.fittedValues[i], expected.fitted[i], 1e-9) << trial << " position " << i + 1;
      ASSERT_TRUE(fit.residuals[i].isNumber());
      EXPECT_NEAR(fit.residuals[i].number, (k[i] - expected.fitted[i]) / km * 100, 1e-4) << trial;
    }
    EXPECT_NEAR(fit.sumOfSquares, expected.residual, 1e-4 * expected.residual) << trial;
    EXPECT_NEAR(fit.absoluteError, std::sqrt(expected.residual / 9), 1e-4 * fit.absoluteError);
    ASSERT_TRUE(fit.standardError.isNumber());
    EXPECT_NEAR(fit.standardError.number, std::sqrt(expected.residual / 9) / km * 100,
                1e-4 * fit.standardError.number)
        << trial;
  }
}

// Each reading's leverage in the design is 6/15: a single outlier d anywhere leaves 0.6 d^2 in
// the sum of squares, and the fitted values move by 0.4 d at its own position.
TEST(PositionFit, ASingleOutlierLeavesSixTenthsOfItsSquare) {
  const Tensor tensor = {1.0, 0.75, 0.5, 0.125, -0.0625, 0.25};
  const Readings clean = ReadingsOf(tensor);
  const float d = 0.03125f;
  for (int i = 0; i < 15; ++i) {
    Readings k = clean;
    k[i] += d;
    const PositionTensorFit fit = FitPositionTensor(k);
    EXPECT_NEAR(fit.sumOfSquares, 0.6 * d * d, 1e-4 * d * d) << "position " << i + 1;
    EXPECT_NEAR(fit.differences[i], 0.6 * d, 1e-6) << "position " << i + 1;
  }
  // d at position 3 of plane 1 moves k11 by 0.4 d, k22 and k33 by -0.1 d and nothing else.
  Readings k = clean;
  k[2] += d;
  const PositionTensorFit fit = FitPositionTensor(k);
  const double moved[6] = {0.4 * d, -0.1 * d, -0.1 * d, 0, 0, 0};
  for (int a = 0; a < 6; ++a) {
    EXPECT_NEAR(fit.tensorVector(a + 1), tensor[a] + moved[a], 1e-7) << "component " << a + 1;
  }
}

TEST(PositionFit, ATensorSentThroughTheGeometryComesBackExactly) {
  // Components of few binary digits, so that the readings hold them exactly.
  const Tensor tensors[] = {{1.0, 0.75, 0.5, 0.125, -0.0625, 0.25},
                            {0.001953125, 0.0009765625, -0.00048828125, 0, 0.000244140625, 0},
                            {-2, -2, -2, 0, 0, 0},
                            {0, 0, 0, 0.5, 0, 0}};
  for (const Tensor& t : tensors) {
    const PositionTensorFit fit = FitPositionTensor(ReadingsOf(t));
    ASSERT_TRUE(fit.usable);
    for (int a = 0; a < 6; ++a) EXPECT_EQ(fit.tensorVector(a + 1), static_cast<float>(t[a])) << a;
    for (int i = 0; i < 15; ++i) {
      EXPECT_EQ(fit.differences[i], 0) << i;
    }
    EXPECT_EQ(fit.sumOfSquares, 0);
    EXPECT_EQ(fit.absoluteError, 0);
  }
  // Fifteen equal readings of any value are an isotropic tensor with nothing left over.
  reference::Random random(3);
  for (int trial = 0; trial < 200; ++trial) {
    const float a = static_cast<float>(std::ldexp(random.Uniform(1, 2), trial % 40 - 30));
    Readings k;
    k.fill(a);
    const PositionTensorFit fit = FitPositionTensor(k);
    for (int j = 1; j <= 3; ++j) ASSERT_EQ(fit.tensorVector(j), a) << a;
    for (int j = 4; j <= 6; ++j) ASSERT_EQ(fit.tensorVector(j), 0) << a;
    ASSERT_EQ(fit.sumOfSquares, 0) << a;
    ASSERT_EQ(fit.standardError, CheckedValue::Number(0)) << a;
  }
}

// --- The statistics against their closed forms ----------------------------------------------

TEST(PositionStatisticsConstants, TheConfidenceFactorIsThe95PercentPointOfF2And9) {
  // F(2, n) has the distribution function 1 - (1 + 2x/n)^(-n/2): its quantile in closed form,
  // and the numerical one agree.
  const double closed = 4.5 * (std::pow(0.05, -2.0 / 9) - 1);
  const double quantile = reference::FQuantile(0.95, 2, 9);
  EXPECT_NEAR(quantile, closed, 1e-6);
  EXPECT_NEAR(kConfidenceAngleFactor, std::sqrt(quantile / 2), 5e-5);
  EXPECT_EQ(kPositionDegreesOfFreedom, 15 - 6);
}

// Readings of a random tensor with scatter; the statistics from the double-precision least
// squares: F as the regression test of the five deviator components against the isotropic
// model, F12 and F23 from the variance of the difference of two principal values in the
// design, the angles from the variance of the coupling component in the principal frame.
TEST(PositionStatistics, TestsAndAnglesFollowTheirClosedForms) {
  reference::Random random(9);
  const double quantile = reference::FQuantile(0.95, 2, 9);
  for (int trial = 0; trial < 12; ++trial) {
    const Vec3 axis = random.UnitVector();
    const Mat3 r = reference::RotationAbout(axis, random.Uniform(0, std::numbers::pi));
    const double anisotropy = trial < 6 ? 0.05 : 0.004;  // a few per cent, and very little
    const Mat3 principal = {{{1e-3 * (1 + anisotropy), 0, 0},
                             {0, 1e-3 * (1 + 0.3 * anisotropy), 0},
                             {0, 0, 1e-3 * (1 - 0.8 * anisotropy)}}};
    const Mat3 k = reference::Multiply(reference::Multiply(r, principal), reference::Transpose(r));
    Readings y{};
    for (int i = 1; i <= 15; ++i) {
      const Vec3 n = Direction(i);
      y[i - 1] = static_cast<float>(reference::Dot(n, reference::Apply(k, n)) +
                                    random.Uniform(-1, 1) * 1e-6);
    }
    const float nominal = 10, actual = 8;
    const double c = nominal / actual;
    const PositionEvaluation e = Evaluate(y, nominal, actual);
    const std::string what = "trial " + std::to_string(trial);
    ExpectSound(e, what);
    const PositionStatistics& s = e.statistics;

    const LeastSquares fit = Fit(y);
    Tensor scaled;
    for (int a = 0; a < 6; ++a) scaled[a] = c * fit.t[a];
    const Mat3 m = ToMat3(scaled);
    const Vec3 lambda = reference::SymmetricEigenvalues(m);
    Vec3 v[3];
    for (int i = 0; i < 3; ++i) v[i] = reference::Eigenvector(m, lambda[i]);
    const double sd = c * std::sqrt(fit.residual / 9);

    EXPECT_NEAR(s.tensorStandardError, sd, 1e-3 * sd) << what;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(s.principalValues(i), lambda[i - 1], 1e-9) << what << " k" << i;
      const Vec3 column = {s.eigenvectorMatrix(1, i), s.eigenvectorMatrix(2, i),
                           s.eigenvectorMatrix(3, i)};
      EXPECT_LE(reference::AxisAngle(column, v[i - 1]), 0.05) << what << " direction " << i;
      // The error of a principal value: its variance in the design.
      const double error = std::sqrt(Variance(Bilinear(v[i - 1], v[i - 1]))) * sd;
      EXPECT_NEAR(s.principalValueErrors[i - 1], error, 1e-3 * error) << what;
    }

    // F: the regression's test of the full model against the isotropic one (5 and 9 degrees
    // of freedom). The volume factor cancels.
    double mean = 0;
    for (float x : y) mean += x / 15.0;
    double isotropicResidual = 0;
    for (float x : y) isotropicResidual += (x - mean) * (x - mean);
    const double f = (isotropicResidual - fit.residual) / 5 / (fit.residual / 9);
    ASSERT_TRUE(s.anisotropyTests.f.isNumber()) << what;
    EXPECT_NEAR(s.anisotropyTests.f.number, f, 3e-3 * f) << what;

    // F12, F23: the difference of two principal values and the turn between them, two degrees
    // of freedom of equal variance.
    const CheckedValue* neighbours[2] = {&s.anisotropyTests.f12, &s.anisotropyTests.f23};
    for (int n = 0; n < 2; ++n) {
      const double difference = lambda[n] - lambda[n + 1];
      const double variance =
          Variance(Minus(Bilinear(v[n], v[n]), Bilinear(v[n + 1], v[n + 1]))) * sd * sd;
      const double expected = difference * difference / variance / 2;
      ASSERT_TRUE(neighbours[n]->isNumber()) << what;
      EXPECT_NEAR(neighbours[n]->number, expected, 3e-3 * expected) << what << " F" << n + 1;
    }

    // E12, E23, E13: the cone within which the direction may turn towards the other at 95 %.
    const int pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (int j = 0; j < 3; ++j) {
      const Vec3& a = v[pairs[j][0]];
      const Vec3& b = v[pairs[j][1]];
      const double coupling = Variance(Bilinear(a, b)) * sd * sd;
      const double difference = std::fabs(lambda[pairs[j][0]] - lambda[pairs[j][1]]);
      const double expected =
          std::atan(std::sqrt(2 * quantile * coupling) / difference) / reference::kDegree;
      ASSERT_TRUE(s.confidenceAngles[j].isNumber()) << what;
      EXPECT_NEAR(s.confidenceAngles[j].number, expected, 0.02) << what << " angle " << j + 1;
    }
  }
}

// --- Cases that divide by zero, and the edges --------------------------------------------------

TEST(PositionStatistics, IsotropicScatterEqualValuesAndVolumes) {
  const CheckedValue undefined = CheckedValue::Undefined();
  const CheckedValue unbounded = CheckedValue::Unbounded();
  const CheckedValue zero = CheckedValue::Number(0);
  const CheckedValue right = CheckedValue::Number(90);
  struct Case {
    const char* what;
    Tensor t;
    float absoluteError, nominal, actual;
    std::array<CheckedValue, 3> tests;   // F, F12, F23
    std::array<CheckedValue, 3> angles;  // E12, E23, E13
  };
  const Case cases[] = {
      {"isotropic with scatter",
       {2e-3, 2e-3, 2e-3, 0, 0, 0},
       1e-6,
       10,
       10,
       {zero, zero, zero},
       {right, right, right}},
      {"isotropic without scatter",
       {2e-3, 2e-3, 2e-3, 0, 0, 0},
       0,
       10,
       10,
       {undefined, undefined, undefined},
       {undefined, undefined, undefined}},
      {"distinct values without scatter",
       {3e-3, 2e-3, 1e-3, 0, 0, 0},
       0,
       10,
       10,
       {unbounded, unbounded, unbounded},
       {zero, zero, zero}},
      {"two equal values without scatter",
       {3e-3, 1e-3, 1e-3, 0, 0, 0},
       0,
       10,
       10,
       {unbounded, unbounded, undefined},
       {zero, undefined, zero}},
      {"two equal values with scatter",
       {3e-3, 1e-3, 1e-3, 0, 0, 0},
       1e-5,
       10,
       10,
       {CheckedValue::Number(0.4f * (4e-6f + 4e-6f) / 3 / 1e-10f),
        CheckedValue::Number(0.5f * 4e-6f / 1e-10f), zero},
       {CheckedValue::Of(static_cast<float>(std::atan(1.4589e-5 / 2e-3) / reference::kDegree)),
        right,
        CheckedValue::Of(static_cast<float>(std::atan(1.4589e-5 / 2e-3) / reference::kDegree))}},
      {"no nominal volume",
       {3e-3, 2e-3, 1e-3, 0, 0, 0},
       1e-6,
       0,
       10,
       {undefined, undefined, undefined},
       {undefined, undefined, undefined}},
  };
  for (const Case& c : cases) {
    const PositionStatistics s = ComputeAnisotropyTests(
        measurement::Vector::Of({static_cast<float>(c.t[0]), static_cast<float>(c.t[1]),
                                 static_cast<float>(c.t[2]), static_cast<float>(c.t[3]),
                                 static_cast<float>(c.t[4]), static_cast<float>(c.t[5])}),
        c.absoluteError, c.nominal, c.actual, 0);
    EXPECT_TRUE(s.usable) << c.what;
    const CheckedValue tests[3] = {s.anisotropyTests.f, s.anisotropyTests.f12,
                                   s.anisotropyTests.f23};
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(tests[n].kind, c.tests[n].kind) << c.what << " test " << n;
      EXPECT_NEAR(tests[n].number, c.tests[n].number, 1e-4 * std::fabs(c.tests[n].number) + 1e-6)
          << c.what << " test " << n;
      EXPECT_EQ(s.confidenceAngles[n].kind, c.angles[n].kind) << c.what << " angle " << n;
      EXPECT_NEAR(s.confidenceAngles[n].number, c.angles[n].number, 1e-3) << c.what << n;
    }
  }

  // k1 - k2 = 1.4589 s gives 45 degrees.
  const PositionStatistics half = ComputeAnisotropyTests(
      measurement::Vector::Of({1.0f + 1.4589e-3f, 1.0f, 0.5f, 0, 0, 0}), 1e-3f, 10, 10, 0);
  EXPECT_NEAR(half.confidenceAngles[0].number, 45, 1e-2);

  // Half the actual volume doubles the normalised tensor and s, not the tests and angles.
  const measurement::Vector t =
      measurement::Vector::Of({1.2e-3f, 1.0e-3f, 0.9e-3f, 2e-5f, 1e-5f, -3e-5f});
  const PositionStatistics whole = ComputeAnisotropyTests(t, 4e-7f, 10, 10, 0);
  const PositionStatistics halved = ComputeAnisotropyTests(t, 4e-7f, 10, 5, 0);
  EXPECT_EQ(whole.volumeFactor, 1);
  EXPECT_EQ(halved.volumeFactor, 2);
  EXPECT_FLOAT_EQ(halved.tensorStandardError, 2 * whole.tensorStandardError);
  for (int l = 1; l <= 6; ++l) EXPECT_FLOAT_EQ(halved.normalisedTensor(l), 2 * t(l));
  EXPECT_NEAR(halved.anisotropyTests.f.number, whole.anisotropyTests.f.number,
              1e-4 * whole.anisotropyTests.f.number);
  for (int j = 0; j < 3; ++j) {
    EXPECT_NEAR(halved.confidenceAngles[j].number, whole.confidenceAngles[j].number, 1e-4);
  }
}

TEST(PositionStatistics, TheDemagnetisationCorrectionFollowsTheTests) {
  // k = 0.3 SI corrected with the factor 1/3: 0.3 / 0.9, its error times 1 / 0.81.
  const PositionStatistics s = ComputeAnisotropyTests(
      measurement::Vector::Of({0.3f, 0.3f, 0.3f, 0, 0, 0}), 1e-3f, 10, 10, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(s.normed.corrected[i].number, 0.333333f, 1e-6);
    EXPECT_NEAR(s.normed.correctedErrors[i].number / s.principalValueErrors[i], 1.2345679, 1e-6);
    EXPECT_NEAR(s.normed.values[i].number, 1, 1e-6);
  }
  EXPECT_NEAR(s.principalValueErrors[0], 0.6324555e-3, 1e-9);
  EXPECT_NEAR(s.normed.meanAbsolutePrincipalValue.number, 0.333333f, 1e-6);
  // The tests stay those of the values before the correction.
  EXPECT_EQ(s.anisotropyTests.f, CheckedValue::Number(0));
}

TEST(PositionEvaluation, ZeroMeansAndUnusableReadingsShowNoNumberTheyCannotHave) {
  // Every reading 0: no scale for the per cent, no scatter, nothing to norm by.
  {
    Readings k{};
    const PositionEvaluation e = Evaluate(k);
    ExpectSound(e, "all 0");
    EXPECT_TRUE(e.fit.usable);
    for (const CheckedValue& r : e.fit.residuals) EXPECT_EQ(r.kind, ValueKind::kUndefined);
    EXPECT_EQ(e.fit.standardError.kind, ValueKind::kUndefined);
    EXPECT_EQ(e.statistics.anisotropyTests.f.kind, ValueKind::kUndefined);
    for (const CheckedValue& a : e.statistics.confidenceAngles) {
      EXPECT_EQ(a.kind, ValueKind::kUndefined);
    }
    EXPECT_EQ(e.statistics.normed.values[0].kind, ValueKind::kUndefined);
  }
  // Readings of no tensor at all: the diagonal is 0 (Km = 0) but they scatter.
  {
    Readings k{};
    k[0] = 1e-4f;   // plane 1, position 1
    k[3] = -1e-4f;  // plane 1, position 4: the same direction
    const PositionEvaluation e = Evaluate(k);
    ExpectSound(e, "Km 0 with scatter");
    EXPECT_EQ(e.fit.meanSusceptibility, 0);
    EXPECT_EQ(e.fit.residuals[0].kind, ValueKind::kUnbounded);
    EXPECT_EQ(e.fit.residuals[1].kind, ValueKind::kUndefined);
    EXPECT_EQ(e.fit.standardError.kind, ValueKind::kUnbounded);
    EXPECT_NEAR(e.fit.absoluteError, std::sqrt(2e-8 / 9), 1e-9);
    EXPECT_EQ(e.statistics.anisotropyTests.f, CheckedValue::Number(0));
    for (const CheckedValue& a : e.statistics.confidenceAngles) {
      EXPECT_EQ(a, CheckedValue::Number(90));
    }
  }
  // What cannot be evaluated at all.
  struct Case {
    const char* what;
    float others, reading, nominal, actual;
  } cases[] = {{"a reading beyond single precision", 1e-3f, 3e38f, 10, 10},
               {"a reading that is not a number", 1e-3f, NAN, 10, 10},
               {"an actual volume of 0", 1e-3f, 1e-3f, 10, 0},
               {"a negative nominal volume", 1e-3f, 1e-3f, -10, 10},
               {"a tensor too large to analyse", 1e19f, 1e19f, 10, 10}};
  for (const Case& c : cases) {
    Readings k;
    k.fill(c.others);
    k[6] = c.reading;
    const PositionEvaluation e = Evaluate(k, c.nominal, c.actual);
    ExpectSound(e, c.what);
    EXPECT_FALSE(e.statistics.usable) << c.what;
    EXPECT_EQ(e.statistics.anisotropyTests.f12.kind, ValueKind::kUndefined) << c.what;
    EXPECT_EQ(e.statistics.normed.values[2].kind, ValueKind::kUndefined) << c.what;
    EXPECT_EQ(e.statistics.eigenvectorMatrix, measurement::Matrix::Identity(3)) << c.what;
  }
}

}  // namespace
}  // namespace posim
