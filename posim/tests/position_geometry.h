#pragma once
// The fifteen positions as the tests know them, written from the geometry and not from the
// program's weights: the field direction of every reading, the 15 x 6 design of n'Kn, its
// ordinary least squares in double precision, and the readings a tensor gives.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "measurement_library/tests/numerics_reference.h"

namespace posim::testing {

namespace reference = measurement::reference;
using reference::Mat3;
using reference::Vec3;

using Readings = std::array<float, 15>;
using Tensor = std::array<double, 6>;  // k11, k22, k33, k12, k23, k31

// The field direction of reading i (1 to 15): plane p spanned by the axes p and p mod 3 + 1,
// positions 1 and 4 along (x_p - x_q) / sqrt 2, 2 and 5 along (x_p + x_q) / sqrt 2, 3 along x_p.
inline Vec3 Direction(int i) {
  const int p = (i - 1) / 5 + 1;
  const int l = (i - 1) % 5 + 1;
  const int q = p % 3 + 1;
  Vec3 n{};
  if (l == 3) {
    n[p - 1] = 1;
  } else {
    const double sign = (l == 1 || l == 4) ? -1 : 1;
    n[p - 1] = 1 / std::numbers::sqrt2;
    n[q - 1] = sign / std::numbers::sqrt2;
  }
  return n;
}

// The row of n'Kn in the six components.
inline std::array<double, 6> DesignRow(const Vec3& n) {
  return {n[0] * n[0], n[1] * n[1], n[2] * n[2], 2 * n[0] * n[1], 2 * n[1] * n[2], 2 * n[2] * n[0]};
}

inline std::vector<std::vector<double>> NormalMatrix() {
  std::vector<std::vector<double>> m(6, std::vector<double>(6));
  for (int i = 1; i <= 15; ++i) {
    const auto x = DesignRow(Direction(i));
    for (int a = 0; a < 6; ++a)
      for (int b = 0; b < 6; ++b) m[a][b] += x[a] * x[b];
  }
  return m;
}

struct LeastSquares {
  Tensor t{};
  std::array<double, 15> fitted{};
  double residual = 0;  // sum of squares
};

inline LeastSquares Fit(const Readings& k) {
  std::vector<double> xty(6);
  for (int i = 1; i <= 15; ++i) {
    const auto x = DesignRow(Direction(i));
    for (int a = 0; a < 6; ++a) xty[a] += x[a] * k[i - 1];
  }
  const std::vector<double> beta = reference::Solve(NormalMatrix(), xty);
  LeastSquares fit;
  for (int a = 0; a < 6; ++a) fit.t[a] = beta[a];
  for (int i = 1; i <= 15; ++i) {
    const auto x = DesignRow(Direction(i));
    double f = 0;
    for (int a = 0; a < 6; ++a) f += x[a] * beta[a];
    fit.fitted[i - 1] = f;
    fit.residual += (k[i - 1] - f) * (k[i - 1] - f);
  }
  return fit;
}

inline Mat3 ToMat3(const Tensor& t) {
  return {{{t[0], t[3], t[5]}, {t[3], t[1], t[4]}, {t[5], t[4], t[2]}}};
}

// n'Kn of a tensor for reading i.
inline double ReadingOf(const Tensor& t, int i) {
  const Vec3 n = Direction(i);
  return reference::Dot(n, reference::Apply(ToMat3(t), n));
}

// The readings of a tensor at the fifteen directions.
inline Readings ReadingsOf(const Tensor& t) {
  Readings r{};
  for (int i = 1; i <= 15; ++i) r[i - 1] = static_cast<float>(ReadingOf(t, i));
  return r;
}

}  // namespace posim::testing
