#pragma once
// Double-precision references for the single-precision matrix, eigen, fit and geometry tests.
// Written from the mathematics, not from the library's steps, so that agreement means something.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "measurement_library/tzmat1/matrix.h"

namespace measurement::reference {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // [row][column], from 0

inline constexpr double kDegree = std::numbers::pi / 180.0;

// Deterministic uniform numbers in [lo, hi) that do not depend on the standard library's
// distributions.
class Random {
 public:
  explicit Random(std::uint32_t seed) : engine_(seed) {}
  double Uniform(double lo, double hi) {
    return lo + (hi - lo) * ((static_cast<double>(engine_()) + 0.5) / 4294967296.0);
  }
  Vec3 UnitVector() {
    for (;;) {
      Vec3 v{Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
      const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (n > 0.1 && n <= 1.0) return {v[0] / n, v[1] / n, v[2] / n};
    }
  }

 private:
  std::mt19937 engine_;
};

inline Mat3 ToMat3(const Matrix& m) {
  Mat3 r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m(i + 1, j + 1);
  return r;
}

inline Matrix ToMatrix(const Mat3& m) {
  Matrix r(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r(i + 1, j + 1) = static_cast<float>(m[i][j]);
  return r;
}

inline Mat3 Multiply(const Mat3& a, const Mat3& b) {
  Mat3 c{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
  return c;
}

inline Mat3 Transpose(const Mat3& a) {
  Mat3 t{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) t[i][j] = a[j][i];
  return t;
}

inline Vec3 Apply(const Mat3& a, const Vec3& x) {
  Vec3 y{};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) y[i] += a[i][k] * x[k];
  return y;
}

inline double Determinant(const Mat3& a) {
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
         a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

inline double FrobeniusNorm(const Mat3& a) {
  double s = 0;
  for (const auto& row : a)
    for (double x : row) s += x * x;
  return std::sqrt(s);
}

// Largest |a - b| over the elements.
inline double MaxDifference(const Mat3& a, const Mat3& b) {
  double m = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m = std::max(m, std::fabs(a[i][j] - b[i][j]));
  return m;
}

inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

inline double Dot(const Vec3& a, const Vec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Rodrigues' formula applied to a vector: v turned right-handedly by angle (radians) about the
// unit axis e.
inline Vec3 TurnAbout(const Vec3& e, double angle, const Vec3& v) {
  const Vec3 ev = Cross(e, v);
  const double ed = Dot(e, v);
  Vec3 r{};
  for (int i = 0; i < 3; ++i) {
    r[i] = v[i] * std::cos(angle) + ev[i] * std::sin(angle) + e[i] * ed * (1 - std::cos(angle));
  }
  return r;
}

// The rotation matrix whose columns are the turned unit vectors.
inline Mat3 RotationAbout(const Vec3& e, double angle) {
  Mat3 r{};
  for (int j = 0; j < 3; ++j) {
    Vec3 unit{};
    unit[j] = 1;
    const Vec3 column = TurnAbout(e, angle, unit);
    for (int i = 0; i < 3; ++i) r[i][j] = column[i];
  }
  return r;
}

// Eigenvalues of a symmetric 3 x 3 matrix, largest first, by the trigonometric solution of the
// characteristic cubic.
inline Vec3 SymmetricEigenvalues(const Mat3& a) {
  const double p1 = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
  const double q = (a[0][0] + a[1][1] + a[2][2]) / 3;
  const double p2 = (a[0][0] - q) * (a[0][0] - q) + (a[1][1] - q) * (a[1][1] - q) +
                    (a[2][2] - q) * (a[2][2] - q) + 2 * p1;
  if (p2 == 0) return {q, q, q};
  const double p = std::sqrt(p2 / 6);
  Mat3 b = a;
  for (int i = 0; i < 3; ++i) {
    b[i][i] -= q;
    for (int j = 0; j < 3; ++j) b[i][j] /= p;
  }
  const double r = std::clamp(Determinant(b) / 2, -1.0, 1.0);
  const double phi = std::acos(r) / 3;
  const double e1 = q + 2 * p * std::cos(phi);
  const double e3 = q + 2 * p * std::cos(phi + 2 * std::numbers::pi / 3);
  return {e1, 3 * q - e1 - e3, e3};
}

// Solves the symmetric positive definite system m x = b (m is k x k, row by row) by Gaussian
// elimination with partial pivoting.
inline std::vector<double> Solve(std::vector<std::vector<double>> m, std::vector<double> b) {
  const std::size_t k = b.size();
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < k; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    std::swap(m[col], m[pivot]);
    std::swap(b[col], b[pivot]);
    for (std::size_t r = col + 1; r < k; ++r) {
      const double f = m[r][col] / m[col][col];
      for (std::size_t c = col; c < k; ++c) m[r][c] -= f * m[col][c];
      b[r] -= f * b[col];
    }
  }
  std::vector<double> x(k);
  for (std::size_t i = k; i-- > 0;) {
    double s = b[i];
    for (std::size_t c = i + 1; c < k; ++c) s -= m[i][c] * x[c];
    x[i] = s / m[i][i];
  }
  return x;
}

// Inverse of a small symmetric positive definite matrix, column by column.
inline std::vector<std::vector<double>> Invert(const std::vector<std::vector<double>>& m) {
  const std::size_t k = m.size();
  std::vector<std::vector<double>> inv(k, std::vector<double>(k));
  for (std::size_t c = 0; c < k; ++c) {
    std::vector<double> unit(k, 0.0);
    unit[c] = 1;
    const std::vector<double> x = Solve(m, unit);
    for (std::size_t r = 0; r < k; ++r) inv[r][c] = x[r];
  }
  return inv;
}

// A unit eigenvector of the symmetric a for its eigenvalue lambda: the longest cross product
// of two rows of a - lambda I.
inline Vec3 Eigenvector(const Mat3& a, double lambda) {
  Mat3 b = a;
  for (int i = 0; i < 3; ++i) b[i][i] -= lambda;
  Vec3 best{};
  double longest = -1;
  for (int p = 0; p < 3; ++p) {
    const Vec3 c = Cross(b[p], b[(p + 1) % 3]);
    const double length = std::sqrt(Dot(c, c));
    if (length > longest) {
      longest = length;
      best = {c[0] / length, c[1] / length, c[2] / length};
    }
  }
  return best;
}

// Angle in degrees between two axes (the sign of a direction does not count).
inline double AxisAngle(const Vec3& a, const Vec3& b) {
  return std::acos(std::min(1.0, std::fabs(Dot(a, b)))) / kDegree;
}

// The distribution function of the F distribution with d1 and d2 degrees of freedom at q: its
// density integrated by Simpson's rule.
inline double FDistribution(double q, double d1, double d2) {
  const double logBeta = std::lgamma(d1 / 2) + std::lgamma(d2 / 2) - std::lgamma((d1 + d2) / 2);
  auto density = [&](double x) {
    if (x <= 0 && d1 != 2) return 0.0;
    const double power = d1 == 2 ? 0.0 : (d1 / 2 - 1) * std::log(x);
    return std::exp((d1 / 2) * std::log(d1) + (d2 / 2) * std::log(d2) + power -
                    ((d1 + d2) / 2) * std::log(d1 * x + d2) - logBeta);
  };
  const int intervals = 20000;
  const double step = q / intervals;
  double sum = density(0) + density(q);
  for (int i = 1; i < intervals; ++i) sum += (i % 2 ? 4 : 2) * density(i * step);
  return sum * step / 3;
}

// The p quantile of the same distribution, by bisection.
inline double FQuantile(double p, double d1, double d2) {
  double low = 0, high = 100;
  while (high - low > 1e-9) {
    const double mid = (low + high) / 2;
    (FDistribution(mid, d1, d2) < p ? low : high) = mid;
  }
  return (low + high) / 2;
}

}  // namespace measurement::reference
