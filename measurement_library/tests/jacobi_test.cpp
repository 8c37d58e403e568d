#include "measurement_library/tzmat1/jacobi.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "measurement_library/tests/numerics_reference.h"
#include "platform/runtime_error.h"

namespace measurement {
namespace {

using reference::Mat3;
using reference::Random;
using reference::Vec3;

Matrix Diagonal(float a, float b, float c) {
  return Matrix::FromRows({{a, 0, 0}, {0, b, 0}, {0, 0, c}});
}

TEST(JacobiEigen, DiagonalMatrixIsOnlySorted) {
  Matrix d, v;
  JacobiEigen(Diagonal(1, 3, 2), d, v);
  EXPECT_EQ(d, Diagonal(3, 2, 1));
  EXPECT_EQ(v, Matrix::FromRows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
}

TEST(JacobiEigen, EqualEigenvaluesKeepTheirDiagonalOrder) {
  struct Case {
    float a, b, c;
    Matrix vectors;  // columns in the order of the sorted values
  };
  const Case cases[] = {
      {2, 2, 5, Matrix::FromRows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}})},
      {2, 5, 2, Matrix::FromRows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}})},
      {5, 2, 2, Matrix::Identity(3)},
      {4, 4, 4, Matrix::Identity(3)},
  };
  for (const Case& c : cases) {
    Matrix d, v;
    JacobiEigen(Diagonal(c.a, c.b, c.c), d, v);
    EXPECT_EQ(v, c.vectors) << c.a << " " << c.b << " " << c.c;
  }
}

TEST(JacobiEigen, TwoByTwoWithEqualDiagonalTurnsByFortyFiveDegrees) {
  const Matrix a = Matrix::FromRows({{2, 1}, {1, 2}});
  Matrix d, v;
  const int sweeps = JacobiEigen(a, d, v);
  ASSERT_EQ(d.rows(), 2);
  EXPECT_NEAR(d(1, 1), 3, 4 * FLT_EPSILON);
  EXPECT_NEAR(d(2, 2), 1, 4 * FLT_EPSILON);
  EXPECT_EQ(d(1, 2), 0);
  EXPECT_EQ(d(2, 1), 0);
  const float h = static_cast<float>(std::sqrt(0.5));
  EXPECT_NEAR(v(1, 1), h, 2 * FLT_EPSILON);
  EXPECT_NEAR(v(2, 1), h, 2 * FLT_EPSILON);
  EXPECT_NEAR(v(1, 2), -h, 2 * FLT_EPSILON);
  EXPECT_NEAR(v(2, 2), h, 2 * FLT_EPSILON);
  // The starting threshold is 1 and the final one sqrt(1 / 2) x 1E-10; halving after every quiet
  // sweep takes about 34 halvings, plus the sweeps that rotate. A final threshold of
  // sqrt(1E-10 / 2) would stop after about 20.
  EXPECT_GE(sweeps, 34);
  EXPECT_LE(sweeps, 40);
  EXPECT_EQ(a, Matrix::FromRows({{2, 1}, {1, 2}}));  // the input is left as it was
}

TEST(JacobiEigen, ZeroMatrixStopsAfterOneSweep) {
  Matrix d, v;
  EXPECT_EQ(JacobiEigen(Matrix(3, 3), d, v), 1);
  EXPECT_EQ(d, Matrix(3, 3));
  EXPECT_EQ(v, Matrix::Identity(3));
}

// Checks d and v of JacobiEigen(a) against the double-precision eigenvalues of a: sorted,
// matching, each column an eigenvector, the columns orthonormal.
void ExpectEigenSystem(const Mat3& a, const Matrix& d, const Matrix& v, const char* what) {
  const Vec3 expected = reference::SymmetricEigenvalues(a);
  const double scale = reference::FrobeniusNorm(a);
  const double tolerance = 16 * FLT_EPSILON * scale;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(d(i, i), expected[i - 1], tolerance) << what << " value " << i;
    for (int j = 1; j <= 3; ++j) {
      if (i != j) {
        EXPECT_EQ(d(i, j), 0) << what;
      }
    }
  }
  EXPECT_GE(d(1, 1), d(2, 2)) << what;
  EXPECT_GE(d(2, 2), d(3, 3)) << what;
  const Mat3 vectors = reference::ToMat3(v);
  for (int j = 0; j < 3; ++j) {
    const Vec3 column{vectors[0][j], vectors[1][j], vectors[2][j]};
    const Vec3 image = reference::Apply(a, column);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(image[i], d(j + 1, j + 1) * column[i], tolerance) << what << " vector " << j + 1;
    }
  }
  const Mat3 gram = reference::Multiply(reference::Transpose(vectors), vectors);
  const Mat3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  EXPECT_LT(reference::MaxDifference(gram, identity), 8 * FLT_EPSILON) << what;
}

// The matrix a as it is held in single precision.
Mat3 Single(const Mat3& a) {
  return reference::ToMat3(reference::ToMatrix(a));
}

// R diag(k) R' for a random rotation.
Mat3 TensorWithPrincipalValues(Random& random, const Vec3& k) {
  const Mat3 r = reference::RotationAbout(random.UnitVector(), random.Uniform(-3.1, 3.1));
  Mat3 diagonal{};
  for (int i = 0; i < 3; ++i) diagonal[i][i] = k[i];
  return Single(reference::Multiply(reference::Multiply(r, diagonal), reference::Transpose(r)));
}

TEST(JacobiEigen, AgreesWithTheClosedFormOnRandomSymmetricMatrices) {
  Random random(41);
  for (int trial = 0; trial < 200; ++trial) {
    Mat3 a{};
    for (int i = 0; i < 3; ++i)
      for (int j = i; j < 3; ++j) a[i][j] = a[j][i] = random.Uniform(-5, 5);
    a = Single(a);
    Matrix d, v;
    JacobiEigen(reference::ToMatrix(a), d, v);
    ExpectEigenSystem(a, d, v, "random");
  }
}

TEST(JacobiEigen, AgreesWithTheClosedFormOnSusceptibilityTensors) {
  // Weakly anisotropic tensors like those of rocks (mean 1E-3 SI, a few per cent anisotropy),
  // with two principal values equal (oblate and prolate) and all three nearly equal.
  Random random(42);
  const Vec3 principal[] = {{1.03e-3, 1.00e-3, 0.97e-3},
                            {1.02e-3, 1.02e-3, 0.96e-3},
                            {1.04e-3, 0.98e-3, 0.98e-3},
                            {1.0001e-3, 1.0e-3, 0.9999e-3},
                            {-2.1e-6, -2.0e-6, -1.95e-6}};
  for (const Vec3& k : principal) {
    for (int trial = 0; trial < 40; ++trial) {
      const Mat3 a = TensorWithPrincipalValues(random, k);
      Matrix d, v;
      JacobiEigen(reference::ToMatrix(a), d, v);
      ExpectEigenSystem(a, d, v, "tensor");
    }
  }
}

TEST(JacobiEigen, TwoByTwoAgreesWithTheClosedForm) {
  Random random(43);
  for (int trial = 0; trial < 100; ++trial) {
    const float p = static_cast<float>(random.Uniform(-3, 3));
    const float q = static_cast<float>(random.Uniform(-3, 3));
    const float r = static_cast<float>(random.Uniform(-3, 3));
    Matrix d, v;
    JacobiEigen(Matrix::FromRows({{p, r}, {r, q}}), d, v);
    const double mean = (double{p} + q) / 2;
    const double radius = std::hypot((double{p} - q) / 2, double{r});
    const double tolerance = 16 * FLT_EPSILON * (std::fabs(mean) + radius);
    EXPECT_NEAR(d(1, 1), mean + radius, tolerance);
    EXPECT_NEAR(d(2, 2), mean - radius, tolerance);
    for (int j = 1; j <= 2; ++j) {
      const double x = v(1, j);
      const double y = v(2, j);
      EXPECT_NEAR(std::hypot(x, y), 1, 4 * FLT_EPSILON);
      EXPECT_NEAR(p * x + r * y, d(j, j) * x, tolerance);
      EXPECT_NEAR(r * x + q * y, d(j, j) * y, tolerance);
    }
    EXPECT_NEAR(double{v(1, 1)} * v(1, 2) + double{v(2, 1)} * v(2, 2), 0, 4 * FLT_EPSILON);
  }
}

// Isotropic tensors are common in a laboratory: equal diagonal elements with off-diagonal ones
// at the level of rounding. In single precision the diagonal's variance (sum of squares minus
// the square of the sum over n) then comes out slightly negative for many of them.
TEST(JacobiEigen, NearlyIsotropicMatricesConvergeLikeAnyOther) {
  const Matrix first = Matrix::FromRows(
      {{1.3323998f, 1e-16f, -2e-16f}, {1e-16f, 1.3323998f, 3e-16f}, {-2e-16f, 3e-16f, 1.3323998f}});
  Matrix d, v;
  EXPECT_LT(JacobiEigen(first, d, v), 100);
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(d(i, i), 1.3323998f);

  Random random(44);
  int slow = 0;
  for (int trial = 0; trial < 900; ++trial) {
    const int n = trial % 4 == 0 ? 2 : 3;
    const float k = static_cast<float>(random.Uniform(-3, 3));
    // Off-diagonal elements from far below to just above the diagonal's rounding.
    const double size = std::fabs(k) * std::pow(10.0, random.Uniform(-17, -6));
    Matrix a(n, n);
    for (int i = 1; i <= n; ++i) {
      // Equal diagonal elements, or one ulp apart.
      a(i, i) = trial % 3 == 0 && i == 2 ? std::nextafter(k, 10.0f) : k;
      for (int j = i + 1; j <= n; ++j) {
        a(i, j) = a(j, i) = static_cast<float>(random.Uniform(-1, 1) * size);
      }
    }
    const int sweeps = JacobiEigen(a, d, v);
    if (sweeps >= 100) ++slow;
    for (int i = 1; i <= n; ++i) {
      ASSERT_TRUE(std::isfinite(d(i, i))) << trial;
      EXPECT_NEAR(d(i, i), k, 4 * FLT_EPSILON * std::fabs(k) + 4 * size) << trial;
      for (int j = 1; j <= n; ++j) {
        double dot = 0;
        for (int m = 1; m <= n; ++m) dot += double{v(m, i)} * v(m, j);
        EXPECT_NEAR(dot, i == j ? 1 : 0, 4 * FLT_EPSILON) << trial;
      }
    }
  }
  EXPECT_EQ(slow, 0) << "of 900 nearly isotropic matrices took 100 sweeps or more";
}

TEST(JacobiEigen, ReturnsOnAMatrixHoldingNaN) {
  Matrix a = Matrix::Identity(3);
  a(1, 2) = a(2, 1) = std::numeric_limits<float>::quiet_NaN();
  Matrix d, v;
  EXPECT_EQ(JacobiEigen(a, d, v), kJacobiSweepLimit);
}

TEST(JacobiEigen, OneByOneDividesByZero) {
  Matrix d, v;
  try {
    JacobiEigen(Matrix::FromRows({{1}}), d, v);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::ErrorCode::kDivisionByZero);
  }
}

}  // namespace
}  // namespace measurement
