#include "romis/tensor_evaluation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "measurement_library/tzmat1/jacobi.h"

namespace romis {

using measurement::Matrix;
using measurement::Vector;

namespace {

// The elements of AxisHalfMeans (from 0).
enum HalfMean { c1a, c1b, c2a, c2b, c3a, c3b, s1a, s1b, s2a, s2b, s3a, s3b };

// Beyond this the squares that the eigen-analysis sums (its thresholds) overflow a single.
constexpr float kLargestEigenInput = 1e18f;
// A 2 x 2 whose diagonal elements differ by more than this factor has its smaller eigenvalue
// at the edge of what single precision resolves; its angles are then taken in double.
constexpr float kLargestDiagonalRatio = 1e12f;

// The tensor component that couples two principal directions (1 to 3): K12, K23 or K31.
int CouplingComponent(int a, int b) {
  const int low = std::min(a, b);
  const int high = std::max(a, b);
  return low == 1 ? (high == 2 ? 4 : 6) : 5;
}

bool Finite(float x) {
  return std::isfinite(x);
}

// The two angles of one principal direction in their limit form, in double precision:
// u_n = s / (k_i - k_n) (infinite for equal values), the matrix G s^2 = u_n u_m P(n, m) of the
// covariance block p (a, b; b, c), its eigenvalues assigned as the single-precision form
// assigns them, and E_n = atan(sqrt(2 F d_n)).
std::array<CheckedValue, 2> AnglesInTheLimit(double a, double b, double c, float delta1,
                                             float delta2, float s) {
  const double delta[2] = {delta1, delta2};
  if (s == 0) {
    std::array<CheckedValue, 2> e;
    for (int n = 0; n < 2; ++n) {
      e[n] = delta[n] != 0 ? CheckedValue::Number(0) : CheckedValue::Undefined();
    }
    return e;
  }
  const double twoF = 2.0 * double{kConfidenceFValue};
  const double degrees = 180.0 / std::numbers::pi;
  auto angle = [&](double d) {
    return CheckedValue::Number(static_cast<float>(std::atan(std::sqrt(twoF * d)) * degrees));
  };
  double u[2];
  bool infinite[2];
  for (int n = 0; n < 2; ++n) {
    u[n] = delta[n] != 0 ? double{s} / delta[n] : 0;
    infinite[n] = delta[n] == 0 || !std::isfinite(u[n] * u[n] * std::max(a, c));
  }
  const double variance[2] = {a, c};
  if (infinite[0] && infinite[1]) return {CheckedValue::Number(90), CheckedValue::Number(90)};
  if (infinite[0] || infinite[1]) {
    const int n = infinite[0] ? 0 : 1;  // the direction whose principal value equals k_i
    const int o = 1 - n;
    std::array<CheckedValue, 2> e;
    if (variance[n] > 0) {
      // The other angle's limit: the variance left to it once the infinite one is known.
      e[n] = CheckedValue::Number(90);
      e[o] = angle(u[o] * u[o] * std::max(0.0, variance[o] - b * b / variance[n]));
    } else {
      e[n] = CheckedValue::Undefined();
      e[o] = angle(u[o] * u[o] * variance[o]);
    }
    return e;
  }
  const double g11 = u[0] * u[0] * a;
  const double g22 = u[1] * u[1] * c;
  const double g12 = u[0] * u[1] * b;
  const double half = (g11 - g22) / 2;
  const double radius = std::hypot(half, g12);
  const double larger = (g11 + g22) / 2 + radius;
  const double determinant = g11 * g22 - g12 * g12;
  const double smaller = larger > 0 ? std::max(0.0, determinant / larger) : 0.0;
  // The eigenvector of the larger value: which of the two directions it lies more towards.
  bool largerTowardsFirst = true;
  if (radius > 0) {
    const double x = half >= 0 ? larger - g22 : g12;
    const double y = half >= 0 ? g12 : larger - g11;
    largerTowardsFirst = !(std::fabs(x) < std::fabs(y));
  }
  return largerTowardsFirst ? std::array{angle(larger), angle(smaller)}
                            : std::array{angle(smaller), angle(larger)};
}

RotatorTensorResult Unusable(RotatorTensorResult r) {
  r.usable = false;
  r.scaledHalfMeans = {};
  r.tensorVector = Vector(6);
  r.tensorMatrix = Matrix(3, 3);
  r.sumOfSquares = r.diagonalSumOfSquares = r.offDiagonalSumOfSquares = 0;
  r.residual = r.tensorStandardError = 0;
  const CheckedValue undefined = CheckedValue::Undefined();
  r.anisotropyTests = {undefined, undefined, undefined};
  for (auto& row : r.confidenceAngles) row.fill(undefined);
  r.normed = UndefinedPrincipalValues();
  return r;
}

}  // namespace

const Matrix& ComponentCovariance() {
  static const Matrix covariance = [] {
    Matrix m(6, 6);
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) m(i, j) = i == j ? 0.4444444f : -0.2222222f;
    }
    for (int i = 4; i <= 6; ++i) m(i, i) = 0.5f;
    return m;
  }();
  return covariance;
}

const Matrix& DifferenceMatrix() {
  static const Matrix difference = Matrix::FromRows({{1, -1, 0}, {0, 0, 1}});
  return difference;
}

std::array<CheckedValue, 2> ConfidenceAnglesOfDirection(int i, const Matrix& covariance,
                                                        const std::array<float, 3>& k, float s,
                                                        int* sweeps) {
  if (sweeps) *sweeps = 0;
  int other[2];
  int component[2];
  float delta[2];
  for (int n = 1; n <= 2; ++n) {
    other[n - 1] = (i + n - 1) % 3 + 1;
    component[n - 1] = CouplingComponent(i, other[n - 1]);
    delta[n - 1] = k[i - 1] - k[other[n - 1] - 1];
  }
  const float a = covariance(component[0], component[0]);
  const float b = covariance(component[0], component[1]);
  const float c = covariance(component[1], component[1]);

  if (delta[0] != 0 && delta[1] != 0) {
    const float h[2] = {1 / delta[0], 1 / delta[1]};
    Matrix g(2, 2);
    bool fits = true;
    for (int n = 1; n <= 2; ++n) {
      for (int m = 1; m <= 2; ++m) {
        g(n, m) = covariance(component[n - 1], component[m - 1]) * h[n - 1] * h[m - 1];
        fits = fits && Finite(g(n, m)) && std::fabs(g(n, m)) <= kLargestEigenInput;
      }
    }
    const float low = std::min(std::fabs(g(1, 1)), std::fabs(g(2, 2)));
    const float high = std::max(std::fabs(g(1, 1)), std::fabs(g(2, 2)));
    fits = fits && high <= kLargestDiagonalRatio * low;
    if (fits) {
      Matrix d, v;
      const int used = measurement::JacobiEigen(g, d, v);
      if (sweeps) *sweeps = used;
      float d1 = d(1, 1);
      float d2 = d(2, 2);
      if (std::fabs(v(1, 1)) < std::fabs(v(2, 1))) std::swap(d1, d2);
      if (used < measurement::kJacobiSweepLimit && d1 >= 0 && d2 >= 0 && Finite(d1) && Finite(d2)) {
        const float degreesPerRadian = 180 / (4 * std::atan(1.0f));
        return {CheckedValue::Of(std::atan(std::sqrt(d1 * kConfidenceFValue * 2) * s) *
                                 degreesPerRadian),
                CheckedValue::Of(std::atan(std::sqrt(d2 * kConfidenceFValue * 2) * s) *
                                 degreesPerRadian)};
      }
    }
  }
  return AnglesInTheLimit(a, b, c, delta[0], delta[1], s);
}

RotatorTensorResult EvaluateRotatorTensor(std::span<const float, 12> axisHalfMeans,
                                          float demagnetisationSwitch, float nominalVolume,
                                          float actualVolume, float bulkValue) {
  RotatorTensorResult r;
  r.eigenvectorMatrix = Matrix::Identity(3);

  // Volume scaling: the signal is that of the actual volume, the result that of the nominal.
  std::array<float, 12>& m = r.scaledHalfMeans;
  bool finite = Finite(bulkValue);
  for (int i = 0; i < 12; ++i) {
    m[i] = axisHalfMeans[i] * nominalVolume / actualVolume;
    finite = finite && Finite(m[i]);
  }
  if (!finite) return Unusable(std::move(r));

  // Tensor components: the least-squares estimates.
  Vector& t = r.tensorVector;
  t(1) = (m[c3b] - m[c2a] - m[c2b] + m[c3a]) / 3;
  t(2) = (m[c1b] - m[c3a] - m[c3b] + m[c1a]) / 3;
  t(3) = -t(1) - t(2);
  t(4) = (m[s3a] + m[s3b]) / 2;
  t(5) = (m[s1a] + m[s1b]) / 2;
  t(6) = (m[s2a] + m[s2b]) / 2;

  float sum = 0;
  for (float x : m) sum += x * x;
  r.sumOfSquares = sum;
  r.diagonalSumOfSquares = 3 * (t(1) * t(1) + t(2) * t(2) + t(1) * t(2));
  r.offDiagonalSumOfSquares = 2 * (t(4) * t(4) + t(5) * t(5) + t(6) * t(6));

  // The residual as the sum of the squared differences between each half mean and what the
  // tensor makes of it. (S - S1 - S2 is the same sum in exact arithmetic, but in single
  // precision it is the difference of two nearly equal numbers: with noise a thousandth of
  // the anisotropy, about all its digits are rounding.)
  const float cosine[3] = {(t(2) - t(3)) / 2, (t(3) - t(1)) / 2, (t(1) - t(2)) / 2};
  const float sine[3] = {t(5), t(6), t(4)};
  float residual = 0;
  for (int axis = 0; axis < 3; ++axis) {
    for (int half = 0; half < 2; ++half) {
      const float dc = m[c1a + 2 * axis + half] - cosine[axis];
      const float ds = m[s1a + 2 * axis + half] - sine[axis];
      residual += dc * dc + ds * ds;
    }
  }
  r.residual = residual;
  const float s = std::sqrt(residual / kResidualDegreesOfFreedom);
  r.tensorStandardError = s;
  if (!Finite(sum) || !Finite(r.diagonalSumOfSquares) || !Finite(r.offDiagonalSumOfSquares) ||
      !Finite(s)) {
    return Unusable(std::move(r));
  }

  // Principal values and directions.
  measurement::ConvertTensorForm(r.tensorMatrix, t, -1);
  r.eigenSweeps = measurement::JacobiEigen(r.tensorMatrix, r.eigenvalueMatrix, r.eigenvectorMatrix);
  measurement::NormalizeColumnSigns(r.eigenvectorMatrix, r.eigenvectorMatrix, -1);
  measurement::ConvertTensorForm(r.eigenvalueMatrix, r.principalValues, 1);
  const std::array<float, 3> k = {r.principalValues(1), r.principalValues(2), r.principalValues(3)};

  // The components' covariance in the principal frame.
  Matrix w(3, 3);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) w(i, j) = r.eigenvectorMatrix(j, i);
  }
  Matrix transform;
  measurement::TensorTransformMatrix(w, transform);
  measurement::TransformTensor(transform, ComponentCovariance(), r.principalCovariance);
  const Matrix& p = r.principalCovariance;
  for (int i = 1; i <= 3; ++i) r.principalValueErrors[i - 1] = std::sqrt(p(i, i)) * s;

  // Tests for anisotropy.
  const float regression = r.diagonalSumOfSquares + r.offDiagonalSumOfSquares;
  r.anisotropyTests.f = TestStatistic(regression == 0, s, true, 0.2f * regression / (s * s));
  const int triples[2][3] = {{1, 2, 4}, {2, 3, 5}};
  CheckedValue* neighbourTests[2] = {&r.anisotropyTests.f12, &r.anisotropyTests.f23};
  for (int n = 0; n < 2; ++n) {
    const int* jkm = triples[n];
    Matrix block(3, 3);
    for (int a = 1; a <= 3; ++a) {
      for (int b = 1; b <= 3; ++b) block(a, b) = p(jkm[a - 1], jkm[b - 1]);
    }
    Matrix c(2, 2);
    measurement::TransformTensor(DifferenceMatrix(), block, c);
    const float g = c(2, 2) / (c(1, 1) * c(2, 2) - c(1, 2) * c(2, 1));
    const float difference = k[jkm[0] - 1] - k[jkm[1] - 1];
    *neighbourTests[n] = TestStatistic(difference == 0, s, Finite(g),
                                       0.5f * (difference * difference) / (s * s) * g);
  }

  // Confidence angles.
  for (int i = 1; i <= 3; ++i) {
    const std::array<CheckedValue, 2> e =
        ConfidenceAnglesOfDirection(i, p, k, s, &r.angleSweeps[i - 1]);
    r.confidenceAngles[0][i - 1] = e[0];
    r.confidenceAngles[1][i - 1] = e[1];
  }

  // The mean: the total susceptibility stands for K11; then the correction and the norming.
  r.meanShift = bulkValue - t(1);
  std::array<float, 3> shifted;
  for (int i = 0; i < 3; ++i) shifted[i] = k[i] + r.meanShift;
  r.normed =
      CorrectAndNormPrincipalValues(shifted, r.principalValueErrors, s, demagnetisationSwitch);
  return r;
}

}  // namespace romis
