// The rotator's tensor evaluation from hand-made half means: the components and sums of
// squares of the edge cases, the constants against the design and the F distribution, the
// statistics against double-precision references and against the scatter of simulated
// measurements, and the divisions by zero (equal principal values, no error, nothing to norm by).

#include "romis/tensor_evaluation.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "measurement_library/tests/numerics_reference.h"
#include "romis/anisotropy_statistics.h"
#include "romis/tests/tensor_checks.h"
#include "simulator/physics.h"

namespace romis {
namespace {

using measurement::reference::Mat3;
using measurement::reference::Random;
using measurement::reference::Vec3;
namespace reference = measurement::reference;
using testing::ExpectSoundRecord;

using HalfMeans = std::array<float, 12>;  // c1a c1b c2a c2b c3a c3b s1a s1b s2a s2b s3a s3b

RotatorTensorResult Evaluate(const HalfMeans& h, float p5 = 0, float p6 = 10,
                             float actualVolume = 10, float bulk = 0) {
  return EvaluateRotatorTensor(h, p5, p6, actualVolume, bulk);
}

// --- The design, from the axis measurement's signs and the rotator's physics ---------------

// The stored half means of a tensor: each axis gives its pair twice (first and second half),
// axis 1 with its cosine negated and axis 2 with its sine negated.
std::array<double, 12> StoredHalfMeans(const simulator::SymmetricTensor& k) {
  const double cosineSign[3] = {-1, 1, 1};
  const double sineSign[3] = {1, -1, 1};
  std::array<double, 12> y{};
  for (int axis = 1; axis <= 3; ++axis) {
    const simulator::CosSin pair = simulator::RotatorPair(k, axis);
    for (int half = 0; half < 2; ++half) {
      y[2 * (axis - 1) + half] = cosineSign[axis - 1] * pair.c;
      y[6 + 2 * (axis - 1) + half] = sineSign[axis - 1] * pair.s;
    }
  }
  return y;
}

// The 12 x 5 design: the columns are the stored half means of the unit deviators of the five
// unknowns K11, K22 (each with K33 = -K11 - K22), K12, K23, K31.
std::vector<std::vector<double>> Design() {
  const simulator::SymmetricTensor basis[5] = {{1, 0, -1, 0, 0, 0},
                                               {0, 1, -1, 0, 0, 0},
                                               {0, 0, 0, 1, 0, 0},
                                               {0, 0, 0, 0, 1, 0},
                                               {0, 0, 0, 0, 0, 1}};
  std::vector<std::vector<double>> x(12, std::vector<double>(5));
  for (int p = 0; p < 5; ++p) {
    const std::array<double, 12> column = StoredHalfMeans(basis[p]);
    for (int row = 0; row < 12; ++row) x[row][p] = column[row];
  }
  return x;
}

std::vector<std::vector<double>> NormalMatrix(const std::vector<std::vector<double>>& x) {
  std::vector<std::vector<double>> n(5, std::vector<double>(5));
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b)
      for (int row = 0; row < 12; ++row) n[a][b] += x[row][a] * x[row][b];
  return n;
}

// Least squares in double: the six components (K33 = -K11 - K22) and the residual sum.
struct LeastSquares {
  std::array<double, 6> t{};
  double residual = 0;
};

LeastSquares Fit(const HalfMeans& h) {
  const auto x = Design();
  const auto inverse = reference::Invert(NormalMatrix(x));
  std::vector<double> xty(5);
  for (int p = 0; p < 5; ++p)
    for (int row = 0; row < 12; ++row) xty[p] += x[row][p] * h[row];
  double beta[5] = {};
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b) beta[a] += inverse[a][b] * xty[b];
  LeastSquares fit;
  fit.t = {beta[0], beta[1], -beta[0] - beta[1], beta[2], beta[3], beta[4]};
  for (int row = 0; row < 12; ++row) {
    double fitted = 0;
    for (int p = 0; p < 5; ++p) fitted += x[row][p] * beta[p];
    fit.residual += (h[row] - fitted) * (h[row] - fitted);
  }
  return fit;
}

TEST(RotatorTensorConstants, ComponentCovarianceIsTheInverseNormalMatrixOfTheDesign) {
  const auto inverse = reference::Invert(NormalMatrix(Design()));
  // Extended to K33 = -K11 - K22: rows of J map the five unknowns to the six components.
  const double j[6][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {-1, -1, 0, 0, 0},
                          {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}};
  const measurement::Matrix& c = ComponentCovariance();
  ASSERT_EQ(c.rows(), 6);
  ASSERT_EQ(c.columns(), 6);
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 6; ++b) {
      double expected = 0;
      for (int p = 0; p < 5; ++p)
        for (int q = 0; q < 5; ++q) expected += j[a][p] * inverse[p][q] * j[b][q];
      EXPECT_NEAR(c(a + 1, b + 1), expected, 1e-7) << a + 1 << ", " << b + 1;
    }
  }
  EXPECT_EQ(DifferenceMatrix(), measurement::Matrix::FromRows({{1, -1, 0}, {0, 0, 1}}));
}

using reference::FQuantile;

TEST(RotatorTensorConstants, ConfidenceValueIsThe95PercentPointOfF2And7) {
  EXPECT_NEAR(FQuantile(0.95, 2, 7), kConfidenceFValue, 5e-5);
  EXPECT_EQ(kResidualDegreesOfFreedom, 12 - 5);
}

// --- Components, sums of squares and residual -----------------------------------------------

TEST(RotatorTensorEvaluation, ComponentsAndSumsOfSquaresOfTheEdgeCases) {
  const float third = 1.0f / 3;
  struct Case {
    const char* what;
    HalfMeans h;
    float p6, actualVolume;
    std::array<float, 6> t;
    float sumOfSquares, s1, s2, residual;
    std::array<float, 3> principal;
  };
  // clang-format off
  const Case cases[] = {
      {"c3a = c3b = 3", {0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0}, 10, 10,
       {2, -2, 0, 0, 0, 0}, 18, 12, 0, 6, {2, 0, -2}},
      {"the same, half the actual volume", {0, 0, 0, 0, 3, 3, 0, 0, 0, 0, 0, 0}, 10, 5,
       {4, -4, 0, 0, 0, 0}, 72, 48, 0, 24, {4, 0, -4}},
      {"no residual", {1, 1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 10,
       {2 * third, 2 * third, -4 * third, 0, 0, 0}, 4, 4, 0, 0,
       {2 * third, 2 * third, -4 * third}},
      {"no residual, sines equal within each axis",
       {1, 1, -1, -1, 0, 0, 0.5f, 0.5f, -0.25f, -0.25f, 0.125f, 0.125f}, 10, 10,
       {2 * third, 2 * third, -4 * third, 0.125f, 0.5f, -0.25f}, 4.65625f, 4, 0.65625f, 0, {}},
      {"a sine pair apart", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3}, 10, 10,
       {0, 0, 0, 2, 0, 0}, 10, 0, 8, 2, {2, 0, -2}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const RotatorTensorResult r = Evaluate(c.h, 0, c.p6, c.actualVolume);
    ExpectSoundRecord(r, c.what);
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(r.tensorVector(i), c.t[i - 1]) << c.what << i;
    EXPECT_FLOAT_EQ(r.sumOfSquares, c.sumOfSquares) << c.what;
    EXPECT_FLOAT_EQ(r.diagonalSumOfSquares, c.s1) << c.what;
    EXPECT_FLOAT_EQ(r.offDiagonalSumOfSquares, c.s2) << c.what;
    EXPECT_FLOAT_EQ(r.residual, c.residual) << c.what;
    EXPECT_FLOAT_EQ(r.tensorStandardError, std::sqrt(c.residual / 7)) << c.what;
    if (c.principal != std::array<float, 3>{}) {
      for (int i = 1; i <= 3; ++i) {
        EXPECT_NEAR(r.principalValues(i), c.principal[i - 1], 4 * FLT_EPSILON) << c.what << i;
      }
    }
    for (int i = 4; i <= 6; ++i) EXPECT_EQ(r.principalValues(i), 0) << c.what;
    // The tensor matrix is the unpacked vector.
    EXPECT_EQ(r.tensorMatrix(1, 2), r.tensorVector(4)) << c.what;
    EXPECT_EQ(r.tensorMatrix(3, 1), r.tensorVector(6)) << c.what;
  }
}

// The residual has to keep its digits when the scatter is far below the anisotropy, as it is
// on a good instrument: the least-squares residual in double is the reference.
TEST(RotatorTensorEvaluation, ComponentsAndResidualAreTheLeastSquaresOnes) {
  Random random(7);
  for (double noise : {1e-2, 1e-4, 1e-5}) {
    for (int trial = 0; trial < 50; ++trial) {
      HalfMeans h;
      for (float& x : h) {
        x = static_cast<float>(1e-5 * (random.Uniform(-1, 1) + noise * random.Uniform(-1, 1)));
      }
      const RotatorTensorResult r = Evaluate(h);
      const LeastSquares fit = Fit(h);
      for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(r.tensorVector(i), fit.t[i - 1], 4e-12) << noise << " component " << i;
      }
      EXPECT_NEAR(r.residual, fit.residual, 2e-3 * fit.residual) << "noise " << noise;
      EXPECT_NEAR(r.tensorStandardError, std::sqrt(fit.residual / 7),
                  1e-3 * std::sqrt(fit.residual / 7))
          << "noise " << noise;
    }
  }
}

// The components' covariance in the principal frame from first principles: the components of
// W E W' for the unit tensors E of each component, W the transposed eigenvector matrix.
TEST(RotatorTensorEvaluation,
     PrincipalCovarianceIsTheComponentCovarianceTurnedIntoThePrincipalFrame) {
  Random random(11);
  const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {2, 0}};
  for (int trial = 0; trial < 20; ++trial) {
    HalfMeans h;
    for (float& x : h) x = static_cast<float>(random.Uniform(-1, 1));
    const RotatorTensorResult r = Evaluate(h);
    ExpectSoundRecord(r, "random");
    const Mat3 v = reference::ToMat3(r.eigenvectorMatrix);
    const Mat3 w = reference::Transpose(v);
    double jacobian[6][6];
    for (int c = 0; c < 6; ++c) {
      Mat3 e{};
      e[pairs[c][0]][pairs[c][1]] = e[pairs[c][1]][pairs[c][0]] = 1;
      const Mat3 turned = reference::Multiply(reference::Multiply(w, e), v);
      for (int a = 0; a < 6; ++a) jacobian[a][c] = turned[pairs[a][0]][pairs[a][1]];
    }
    const measurement::Matrix& cc = ComponentCovariance();
    for (int a = 0; a < 6; ++a) {
      for (int b = 0; b < 6; ++b) {
        double expected = 0;
        for (int c = 0; c < 6; ++c)
          for (int d = 0; d < 6; ++d)
            expected += jacobian[a][c] * cc(c + 1, d + 1) * jacobian[b][d];
        EXPECT_NEAR(r.principalCovariance(a + 1, b + 1), expected, 2e-6) << a + 1 << ", " << b + 1;
      }
    }
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(r.principalValueErrors[i - 1],
                      std::sqrt(r.principalCovariance(i, i)) * r.tensorStandardError);
    }
  }
}

// --- The statistics against the scatter of simulated measurements -------------------------

double Gaussian(Random& random) {
  const double u = random.Uniform(0, 1);
  const double v = random.Uniform(0, 1);
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * std::numbers::pi * v);
}

// Half means of a deviator with principal values lambda along the columns of rotation, plus
// Gaussian noise of the given standard deviation on each half mean.
HalfMeans Measured(const Mat3& rotation, const Vec3& lambda, double noise, Random& random) {
  Mat3 diagonal{};
  for (int i = 0; i < 3; ++i) diagonal[i][i] = lambda[i];
  const Mat3 k =
      reference::Multiply(reference::Multiply(rotation, diagonal), reference::Transpose(rotation));
  const std::array<double, 12> y =
      StoredHalfMeans({k[0][0], k[1][1], k[2][2], k[0][1], k[1][2], k[2][0]});
  HalfMeans h;
  for (int i = 0; i < 12; ++i) h[i] = static_cast<float>(y[i] + noise * Gaussian(random));
  return h;
}

// Over many simulated specimens: s^2 estimates the variance of a half mean; the scatter of
// each principal direction towards the other two has the covariance that the confidence angles
// are built from (their tangents are sqrt(2 F d) s with d the eigenvalues of that covariance
// per unit variance, d1 for the axis lying more towards the first of the other two).
TEST(RotatorTensorStatistics, ErrorAndConfidenceAnglesMatchTheScatterOfMeasurements) {
  Random random(23);
  const Mat3 rotation = reference::RotationAbout(random.UnitVector(), 1.1);
  const Vec3 lambda = {1.0e-5, 0.2e-5, -1.2e-5};
  const double noise = 5e-9;
  const double twoF = 2.0 * kConfidenceFValue;
  const int trials = 4000;
  double sumS2 = 0;
  double scatter[3][2][2] = {};  // per direction: sums of the products of the two tilts
  double predicted[3][2] = {};   // per direction: sums of d1 and d2 from the angles
  for (int trial = 0; trial < trials; ++trial) {
    const RotatorTensorResult r = Evaluate(Measured(rotation, lambda, noise, random));
    if (trial < 20) ExpectSoundRecord(r, "noisy");
    const double s = r.tensorStandardError;
    sumS2 += s * s;
    const Mat3 v = reference::ToMat3(r.eigenvectorMatrix);
    for (int i = 0; i < 3; ++i) {
      Vec3 estimated{v[0][i], v[1][i], v[2][i]};
      const Vec3 truth{rotation[0][i], rotation[1][i], rotation[2][i]};
      if (reference::Dot(estimated, truth) < 0) {
        for (double& x : estimated) x = -x;
      }
      double tilt[2];
      for (int n = 0; n < 2; ++n) {
        const int o = (i + n + 1) % 3;
        const Vec3 other{rotation[0][o], rotation[1][o], rotation[2][o]};
        tilt[n] = std::atan2(reference::Dot(estimated, other), reference::Dot(estimated, truth));
        const double tangent =
            std::tan(r.confidenceAngle(n + 1, i + 1).number * reference::kDegree);
        predicted[i][n] += tangent * tangent / (twoF * s * s);
      }
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) scatter[i][a][b] += tilt[a] * tilt[b];
    }
  }
  // s^2 is unbiased; its own standard deviation is sqrt(2 / 7) noise^2 per specimen.
  EXPECT_NEAR(sumS2 / trials, noise * noise, 4 * std::sqrt(2.0 / 7 / trials) * noise * noise);

  for (int i = 0; i < 3; ++i) {
    // The eigenvalues of the tilts' covariance per unit variance, and which tilt each lies
    // more along.
    const double a = scatter[i][0][0] / trials / (noise * noise);
    const double b = scatter[i][0][1] / trials / (noise * noise);
    const double c = scatter[i][1][1] / trials / (noise * noise);
    const double half = (a - c) / 2;
    const double radius = std::hypot(half, b);
    const double larger = (a + c) / 2 + radius;
    const double smaller = (a + c) / 2 - radius;
    const double x = half >= 0 ? larger - c : b;
    const double y = half >= 0 ? b : larger - a;
    const bool largerTowardsFirst = std::fabs(x) >= std::fabs(y);
    const double expected[2] = {largerTowardsFirst ? larger : smaller,
                                largerTowardsFirst ? smaller : larger};
    for (int n = 0; n < 2; ++n) {
      EXPECT_NEAR(predicted[i][n] / trials, expected[n], 0.08 * expected[n])
          << "direction " << i + 1 << ", angle " << n + 1;
    }
  }
}

// With no anisotropy at all, F = (S1 + S2) / 5 over s^2 follows the F distribution with 5 and
// 7 degrees of freedom: it exceeds that distribution's 95 % point in 5 % of the specimens.
TEST(RotatorTensorStatistics, AnisotropyTestRejectsAnIsotropicSpecimenFivePerCentOfTheTime) {
  Random random(29);
  const double point = FQuantile(0.95, 5, 7);
  const int trials = 4000;
  int above = 0;
  for (int trial = 0; trial < trials; ++trial) {
    HalfMeans h;
    for (float& x : h) x = static_cast<float>(3e-9 * Gaussian(random));
    const RotatorTensorResult r = Evaluate(h, 1, 10, 10, 1e-3f);
    if (trial < 20) ExpectSoundRecord(r, "isotropic");
    ASSERT_TRUE(r.anisotropyTests.f.isNumber());
    if (r.anisotropyTests.f.number > point) ++above;
  }
  EXPECT_NEAR(static_cast<double>(above) / trials, 0.05, 4 * std::sqrt(0.05 * 0.95 / trials));
}

// --- Divisions by zero ---------------------------------------------------------------------

// Half means whose pairs have the cosine means c1 to c3 and the sine means s1 to s3 of the axes,
// each pair split by +-spread: the residual is 12 spread^2, the components those of the means.
HalfMeans Split(float c1, float c2, float c3, float s1, float s2, float s3, float spread) {
  return {c1 + spread, c1 - spread, c2 + spread, c2 - spread, c3 + spread, c3 - spread,
          s1 + spread, s1 - spread, s2 + spread, s2 - spread, s3 + spread, s3 - spread};
}

TEST(RotatorTensorEvaluation, DivisionsByZeroGiveLimitsOrUndefinedValues) {
  constexpr ValueKind N = ValueKind::kNumber;
  constexpr ValueKind I = ValueKind::kUnbounded;
  constexpr ValueKind U = ValueKind::kUndefined;
  const float spread = 1.0f / 64;  // exact in binary: equal principal values stay equal
  struct Case {
    const char* what;
    HalfMeans h;
    float p5, p6, actualVolume, bulk;
    ValueKind f, f12, f23;
    ValueKind angle[2][3];  // E(n, i)
    float angle90[2][3];    // 90 where the angle is 90
    ValueKind normed;       // of the normed values, errors and s
  };
  const float x = -1;  // not 90 (only the kind is checked)
  // clang-format off
  const Case cases[] = {
      // A nominal volume of 0 (a fresh PAFA.SAV): all half means 0, nothing measured.
      {"nothing measured", Split(1, -1, 0, 0, 0, 0, spread), 0, 0, 10, 0,
       U, U, U, {{U, U, U}, {U, U, U}}, {{x, x, x}, {x, x, x}}, U},
      // k1 = k2 = 2/3, k3 = -4/3 without residual.
      {"k1 = k2, no error", Split(1, -1, 0, 0, 0, 0, 0), 0, 10, 10, 1e-3f,
       I, U, I, {{U, N, N}, {N, U, N}}, {{x, x, x}, {x, x, x}}, N},
      {"k1 = k2 with error", Split(1, -1, 0, 0, 0, 0, spread), 0, 10, 10, 1e-3f,
       N, N, N, {{N, N, N}, {N, N, N}}, {{90, x, x}, {x, 90, x}}, N},
      // k1 = 4/3 > k2 = k3 = -2/3.
      {"k2 = k3 with error", Split(0, -1, 1, 0, 0, 0, spread), 0, 10, 10, 1e-3f,
       N, N, N, {{N, N, N}, {N, N, N}}, {{x, 90, x}, {x, x, 90}}, N},
      {"isotropic with error", Split(0, 0, 0, 0, 0, 0, spread), 0, 10, 10, 1e-3f,
       N, N, N, {{N, N, N}, {N, N, N}}, {{90, 90, 90}, {90, 90, 90}}, N},
      {"isotropic without error", Split(0, 0, 0, 0, 0, 0, 0), 1, 10, 10, 1e-3f,
       U, U, U, {{U, U, U}, {U, U, U}}, {{x, x, x}, {x, x, x}}, N},
      // k = 1, 0, -1 without residual.
      {"distinct values without error", Split(0.5f, -1, 0.5f, 0, 0, 0, 0), 0, 10, 10, 1e-3f,
       I, I, I, {{N, N, N}, {N, N, N}}, {{x, x, x}, {x, x, x}}, N},
      // An actual volume of 0 typed in: the volume factor is infinite.
      {"actual volume 0", Split(1, -1, 0, 0, 0, 0, spread), 0, 10, 0, 1e-3f,
       U, U, U, {{U, U, U}, {U, U, U}}, {{x, x, x}, {x, x, x}}, U},
      // Principal values of 3 corrected for demagnetisation: infinite.
      {"principal values of 3", Split(0, 0, 0, 0, 0, 0, spread), 1, 10, 10, 3,
       N, N, N, {{N, N, N}, {N, N, N}}, {{90, 90, 90}, {90, 90, 90}}, U},
  };
  // clang-format on
  for (const Case& c : cases) {
    const RotatorTensorResult r = EvaluateRotatorTensor(c.h, c.p5, c.p6, c.actualVolume, c.bulk);
    ExpectSoundRecord(r, c.what);
    EXPECT_EQ(r.anisotropyTests.f.kind, c.f) << c.what;
    EXPECT_EQ(r.anisotropyTests.f12.kind, c.f12) << c.what;
    EXPECT_EQ(r.anisotropyTests.f23.kind, c.f23) << c.what;
    for (int n = 1; n <= 2; ++n) {
      for (int i = 1; i <= 3; ++i) {
        const CheckedValue& e = r.confidenceAngle(n, i);
        EXPECT_EQ(e.kind, c.angle[n - 1][i - 1]) << c.what << " E(" << n << ", " << i << ")";
        if (c.angle90[n - 1][i - 1] == 90) {
          EXPECT_EQ(e.number, 90) << c.what << " E(" << n << ", " << i << ")";
        } else if (e.isNumber()) {
          EXPECT_LT(e.number, 90) << c.what << " E(" << n << ", " << i << ")";
        }
      }
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(r.normed.values[i].kind, c.normed) << c.what;
      EXPECT_EQ(r.normed.errors[i].kind, c.normed) << c.what;
    }
    EXPECT_EQ(r.normed.standardError.kind, c.normed) << c.what;
  }

  // Without error an angle towards a distinct principal value is 0; a test of a difference
  // that is not 0 is unbounded, of one that is 0 undefined.
  const RotatorTensorResult equal = Evaluate(Split(1, -1, 0, 0, 0, 0, 0));
  EXPECT_EQ(equal.confidenceAngle(2, 1), CheckedValue::Number(0));
  EXPECT_EQ(equal.confidenceAngle(1, 3), CheckedValue::Number(0));
  EXPECT_FALSE(Evaluate(Split(1, -1, 0, 0, 0, 0, 0), 0, 10, 0, 0).usable);
  // With the total susceptibility standing for an isotropic specimen's principal values, the
  // normed values are 1.
  const RotatorTensorResult isotropic = Evaluate(Split(0, 0, 0, 0, 0, 0, 0), 0, 10, 10, 2e-3f);
  for (const CheckedValue& k : isotropic.normed.values) EXPECT_EQ(k, CheckedValue::Number(1));
  EXPECT_EQ(isotropic.normed.meanSusceptibility, CheckedValue::Number(2e-3f));
  // A specimen of 3 SI in every direction: infinite after the correction, nothing to norm by.
  const RotatorTensorResult three = Evaluate(Split(0, 0, 0, 0, 0, 0, spread), 1, 10, 10, 3);
  for (const CheckedValue& k : three.normed.corrected) EXPECT_EQ(k.kind, I);
  EXPECT_EQ(three.normed.meanSusceptibility.kind, I);
  EXPECT_EQ(three.normed.meanAbsolutePrincipalValue.kind, I);
}

// As two principal values approach each other the angle between them opens to 90 degrees and
// the other angle of the same direction settles to the limit it has when they are equal,
// whether the factors are still within single precision or are taken in their limit form.
TEST(RotatorTensorEvaluation, AnglesApproachTheirLimitsAsPrincipalValuesMeet) {
  const float spread = 1.0f / 64;
  const RotatorTensorResult limit = Evaluate(Split(1, -1, 0, 0, 0, 0, spread));
  ASSERT_EQ(limit.principalValues(1), limit.principalValues(2));
  const float towards3From1 = limit.confidenceAngle(2, 1).number;
  const float towards3From2 = limit.confidenceAngle(1, 2).number;
  ASSERT_GT(towards3From1, 0.1f);
  ASSERT_LT(towards3From1, 89.9f);

  float previousOpening = 0;
  double previousGap = 1e9;
  for (int power = 4; power <= 24; power += 2) {
    const float eta = std::ldexp(1.0f, -power);  // k1 - k2 = 4 eta / 3
    HalfMeans h = Split(1, -1, 0, 0, 0, 0, spread);
    h[4] += eta;
    h[5] += eta;
    const RotatorTensorResult r = Evaluate(h);
    ExpectSoundRecord(r, "eta 2^-" + std::to_string(power));
    ASSERT_GT(r.principalValues(1), r.principalValues(2)) << power;
    const float opening = r.confidenceAngle(1, 1).number;
    EXPECT_GT(opening, previousOpening) << power;
    EXPECT_EQ(r.confidenceAngle(2, 2).number, opening) << power;  // the same pair seen from 2
    previousOpening = opening;
    const double gap = std::fabs(r.confidenceAngle(2, 1).number - towards3From1) +
                       std::fabs(r.confidenceAngle(1, 2).number - towards3From2);
    EXPECT_LE(gap, previousGap + 1e-4) << power;
    previousGap = gap;
  }
  EXPECT_GT(previousOpening, 89.99f);
  EXPECT_LT(previousGap, 1e-3);
}

// The same for a covariance with all its couplings (a specimen in no special position): the
// angles of a direction approach their limits continuously, from single precision into the
// limit form, which takes over once the factors leave single precision.
TEST(RotatorTensorEvaluation, AnglesApproachTheirLimitsForAnyCovariance) {
  Random random(31);
  HalfMeans h;
  for (float& x : h) x = static_cast<float>(random.Uniform(-1, 1));
  const measurement::Matrix covariance = Evaluate(h).principalCovariance;
  const float s = 0.01f;
  int limitSweeps = -1;
  const auto limit = ConfidenceAnglesOfDirection(1, covariance, {1, 1, -2}, s, &limitSweeps);
  EXPECT_EQ(limitSweeps, 0);
  EXPECT_EQ(limit[0], CheckedValue::Number(90));
  ASSERT_TRUE(limit[1].isNumber());
  const auto limitFrom2 = ConfidenceAnglesOfDirection(2, covariance, {1, 1, -2}, s);
  EXPECT_EQ(limitFrom2[1], CheckedValue::Number(90));

  bool singlePrecision = false, limitForm = false;
  double previousGap = 1e9;
  float previousOpening = 0;
  for (int power = 1; power <= 7; ++power) {  // down to the single's resolution at 1
    const float delta = static_cast<float>(std::pow(10.0, -power));
    const std::array<float, 3> k = {1, 1 - delta, -2};
    int sweeps = -1;
    const auto e = ConfidenceAnglesOfDirection(1, covariance, k, s, &sweeps);
    const auto from2 = ConfidenceAnglesOfDirection(2, covariance, k, s);
    (sweeps > 0 ? singlePrecision : limitForm) = true;
    ASSERT_TRUE(e[0].isNumber() && e[1].isNumber() && from2[0].isNumber()) << power;
    EXPECT_GT(e[0].number, previousOpening) << power;
    EXPECT_NEAR(from2[1].number, e[0].number, 1e-3) << power;  // the pair seen from 2
    previousOpening = e[0].number;
    const double gap = std::fabs(e[1].number - limit[1].number) +
                       std::fabs(from2[0].number - limitFrom2[0].number);
    EXPECT_LE(gap, previousGap + 1e-4) << power;
    previousGap = gap;
  }
  EXPECT_TRUE(singlePrecision);
  EXPECT_TRUE(limitForm);
  EXPECT_GT(previousOpening, 89.99f);
  EXPECT_LT(previousGap, 1e-3);
  // Without error: the angle between the equal values is undefined, the other 0.
  const auto noError = ConfidenceAnglesOfDirection(1, covariance, {1, 1, -2}, 0);
  EXPECT_EQ(noError[0], CheckedValue::Undefined());
  EXPECT_EQ(noError[1], CheckedValue::Number(0));
}

// --- Correction, mean and norming ---------------------------------------------------------

TEST(PrincipalValueNorming, CorrectionMeanAndNorming) {
  struct Case {
    std::array<float, 3> k, e;
    float s, p5;
    std::array<float, 3> normed;  // as printed; {} where only the definition is checked
    float mean, meanAbsolute;
  };
  // clang-format off
  const Case cases[] = {
      {{1.2f, 1.0f, 0.8f}, {0.1f, 0.1f, 0.1f}, 0.2f, 0, {1.2f, 1.0f, 0.8f}, 1, 1},
      {{2, 2, -1}, {0.5f, 0.5f, 0.5f}, 0.5f, 0, {1.2f, 1.2f, -0.6f}, 1, 5.0f / 3},
      {{0.004f, 0.003f, 0.002f}, {1e-5f, 2e-5f, 3e-5f}, 1e-5f, 1, {}, 0, 0},
      {{0.004f, -0.003f, 0.002f}, {1e-5f, 2e-5f, 3e-5f}, 1e-5f, 1, {}, 0, 0},
      // The switch is on only at 1.
      {{0.004f, 0.003f, 0.002f}, {1e-5f, 1e-5f, 1e-5f}, 1e-5f, 2, {4.0f / 3, 1, 2.0f / 3},
       0.003f, 0.003f},
  };
  // clang-format on
  for (const Case& c : cases) {
    const NormedPrincipalValues r = CorrectAndNormPrincipalValues(c.k, c.e, c.s, c.p5);
    // The definition in double: k / (1 - k / 3), e / (1 - k / 3)^2 when corrected.
    double k[3], e[3], mean = 0, meanAbsolute = 0;
    for (int i = 0; i < 3; ++i) {
      const double f = c.p5 == 1 ? 1 / (1 - double{c.k[i]} / 3) : 1;
      k[i] = c.k[i] * f;
      e[i] = c.e[i] * f * f;
      mean += k[i] / 3;
      meanAbsolute += std::fabs(k[i]) / 3;
    }
    const double tolerance = 4 * FLT_EPSILON;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.corrected[i].number, k[i], tolerance * std::fabs(k[i])) << c.k[0] << i;
      EXPECT_NEAR(r.correctedErrors[i].number, e[i], tolerance * e[i]) << c.k[0] << i;
      EXPECT_NEAR(r.values[i].number, k[i] / meanAbsolute, tolerance) << c.k[0] << i;
      EXPECT_NEAR(r.errors[i].number, e[i] / meanAbsolute, tolerance * e[i] / meanAbsolute);
      if (c.normed != std::array<float, 3>{}) {
        EXPECT_FLOAT_EQ(r.values[i].number, c.normed[i]) << c.k[0] << i;
      }
    }
    EXPECT_NEAR(r.meanSusceptibility.number, mean, tolerance * std::fabs(mean)) << c.k[0];
    EXPECT_NEAR(r.meanAbsolutePrincipalValue.number, meanAbsolute, tolerance * meanAbsolute);
    EXPECT_NEAR(r.standardError.number, c.s / meanAbsolute, tolerance * c.s / meanAbsolute);
    if (c.meanAbsolute != 0) {
      EXPECT_FLOAT_EQ(r.meanSusceptibility.number, c.mean) << c.k[0];
      EXPECT_FLOAT_EQ(r.meanAbsolutePrincipalValue.number, c.meanAbsolute) << c.k[0];
    }
  }
  // A principal value of 0.003: it becomes 0.003 / (1 - 0.001) before the norming, its error grows
  // by the square of that factor.
  const NormedPrincipalValues demag =
      CorrectAndNormPrincipalValues({0.003f, 0.003f, 0.003f}, {2e-6f, 2e-6f, 2e-6f}, 0, 1);
  EXPECT_FLOAT_EQ(demag.corrected[1].number, 0.003f / 0.999f);
  EXPECT_FLOAT_EQ(demag.correctedErrors[1].number, 2e-6f / (0.999f * 0.999f));
  const NormedPrincipalValues zero = CorrectAndNormPrincipalValues({0, 0, 0}, {1, 1, 1}, 1, 0);
  EXPECT_EQ(zero.meanAbsolutePrincipalValue, CheckedValue::Number(0));
  EXPECT_EQ(zero.values[0], CheckedValue::Undefined());
  EXPECT_EQ(zero.errors[2], CheckedValue::Undefined());
  EXPECT_EQ(zero.standardError, CheckedValue::Undefined());
}

// The evaluation adds the total susceptibility less t1 to the deviator's principal values:
// with P5 = 0 they are only shifted and normed, with P5 = 1 corrected first.
TEST(RotatorTensorEvaluation, PrincipalValuesAreShiftedByTheBulkThenCorrectedAndNormed) {
  const HalfMeans h = {0, 0, 0, 0, 3e-3f, 3e-3f, 0, 0, 0, 0, 0, 0};  // t = (2, -2, 0) x 1E-3
  const RotatorTensorResult off = Evaluate(h, 0, 10, 10, 5e-3f);
  EXPECT_FLOAT_EQ(off.meanShift, 3e-3f);
  const float shifted[3] = {5e-3f, 3e-3f, 1e-3f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(off.normed.corrected[i].number, shifted[i]);
    EXPECT_FLOAT_EQ(off.normed.values[i].number, shifted[i] / 3e-3f);
  }
  EXPECT_FLOAT_EQ(off.normed.meanSusceptibility.number, 3e-3f);
  EXPECT_FLOAT_EQ(off.normed.meanAbsolutePrincipalValue.number, 3e-3f);

  const RotatorTensorResult on = Evaluate(h, 1, 10, 10, 5e-3f);
  EXPECT_FLOAT_EQ(on.normed.corrected[1].number, 3e-3f / 0.999f);
  EXPECT_FLOAT_EQ(on.normed.correctedErrors[1].number,
                  on.principalValueErrors[1] / (0.999f * 0.999f));
  // The tests and angles do not depend on the bulk or the correction.
  EXPECT_EQ(on.anisotropyTests.f, off.anisotropyTests.f);
  EXPECT_EQ(on.confidenceAngles, off.confidenceAngles);
}

TEST(AnisotropyStatistics, PageTextOfCheckedValues) {
  struct Case {
    CheckedValue value;
    const char* mask;
    const char* text;
  };
  const Case cases[] = {
      {CheckedValue::Number(12.34f), "#########.#", "       12.3"},
      {CheckedValue::Unbounded(), "#########.#", "   infinite"},
      {CheckedValue::Undefined(), "#########.#", "  undefined"},
      {CheckedValue::Undefined(), "####.####", "undefined"},
      {CheckedValue::Undefined(), "##.####", "undefined"},
      {CheckedValue::Number(1.5f), "##.####", " 1.5000"},
  };
  for (const Case& c : cases) EXPECT_EQ(PageText(c.value, c.mask), c.text) << c.mask;
  EXPECT_EQ(CheckedValue::Of(1.0f / 0.0f), CheckedValue::Unbounded());
  EXPECT_EQ(CheckedValue::Of(std::nanf("")), CheckedValue::Undefined());
  EXPECT_EQ(CheckedValue::Of(-2.5f), CheckedValue::Number(-2.5f));
}

}  // namespace
}  // namespace romis
