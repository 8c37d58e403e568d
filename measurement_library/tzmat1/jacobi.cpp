#include "measurement_library/tzmat1/jacobi.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/runtime_error.h"

namespace measurement {
namespace {

float Sign(float value) {
  return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// One Jacobi rotation in the plane (p, q) of the working matrix w, accumulated into the rotation
// matrix u. It leaves w(p, q) at what the single-precision formula gives (close to, not always,
// zero); a later sweep takes it up again if it is still above the threshold.
void Rotate(Matrix& w, Matrix& u, int n, int p, int q) {
  const float app = w(p, p);
  const float aqq = w(q, q);
  const float apq = w(p, q);
  const float y = (app - aqq) / 2.0f;
  float x;
  if (y == 0.0f) {
    x = -1.0f;
  } else {
    x = -Sign(y) * apq / std::sqrt(apq * apq + y * y);
  }
  const float s = x / std::sqrt(2.0f * (1.0f + std::sqrt(1.0f - x * x)));
  const float c = std::sqrt(1.0f - s * s);

  for (int k = 1; k <= n; ++k) {
    if (k == p || k == q) continue;
    const float vkp = w(k, p);
    const float vkq = w(k, q);
    w(q, k) = w(k, q) = vkp * s + vkq * c;
    w(p, k) = w(k, p) = vkp * c - vkq * s;
  }
  for (int k = 1; k <= n; ++k) {
    const float dkp = u(k, p);
    const float dkq = u(k, q);
    u(k, q) = dkp * s + dkq * c;
    u(k, p) = dkp * c - dkq * s;
  }
  const float c2 = c * c;
  const float s2 = s * s;
  w(p, p) = app * c2 + aqq * s2 - 2.0f * apq * s * c;
  w(q, q) = app * s2 + aqq * c2 + 2.0f * apq * s * c;
  w(p, q) = w(q, p) = (app - aqq) * s * c + apq * (c2 - s2);
}

}  // namespace

int JacobiEigen(const Matrix& a, Matrix& d, Matrix& v) {
  const int n = a.rowUpper();
  if (n < 2) {
    throw platform::RuntimeError(platform::ErrorCode::kDivisionByZero, "Division by zero");
  }

  // w: working copy of a, brought to diagonal form; u: the product of the rotations.
  Matrix w(n, n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) w(i, j) = a(i, j);
  }
  Matrix u = Matrix::Identity(n);

  float offSum = 0.0f;
  for (int i = 2; i <= n; ++i) {
    for (int j = 1; j < i; ++j) offSum += w(i, j) * w(i, j);
  }
  const float off = 2.0f * offSum / static_cast<float>(n * n - n);
  float diagonalSum = 0.0f;
  float diagonalSquares = 0.0f;
  for (int i = 1; i <= n; ++i) {
    diagonalSum += w(i, i);
    diagonalSquares += w(i, i) * w(i, i);
  }
  const float nf = static_cast<float>(n);
  // On a nearly isotropic matrix (equal diagonal elements) the sum of squares and the square of
  // the sum cancel, and in single precision their difference can come out a little below zero.
  // The variance is never negative: a negative one would make the final threshold the root of
  // a negative number, which no threshold test passes, and the sweeps would run to their limit.
  const float variance = std::max(0.0f, (diagonalSquares - diagonalSum * diagonalSum / nf) / nf);

  // The final threshold scales with the spread of the matrix; the starting one is the root mean
  // square of the off-diagonal elements, lowered by a factor n after every sweep that found
  // nothing above it.
  const float finalThreshold = std::sqrt((variance + off) / 2.0f) * 1E-10f;
  float threshold = std::sqrt(off);

  int sweeps = 0;
  for (;;) {
    ++sweeps;
    bool rotated = false;
    for (int q = 2; q <= n; ++q) {
      for (int p = 1; p < q; ++p) {
        if (std::fabs(w(p, q)) > threshold) {
          Rotate(w, u, n, p, q);
          rotated = true;
        }
      }
    }
    const bool converged = threshold <= finalThreshold;
    if (!converged && !rotated) threshold /= nf;
    if (converged && !rotated) break;
    if (sweeps >= kJacobiSweepLimit) break;
  }

  // Sort the eigenvalues, largest first, by bubble passes that swap only when the left one is
  // strictly smaller, so equal values keep their diagonal order.
  std::vector<float> value(static_cast<std::size_t>(n) + 1);
  std::vector<int> position(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    value[i] = w(i, i);
    position[i] = i;
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int j = 1; j < n; ++j) {
      if (value[j] < value[j + 1]) {
        std::swap(value[j], value[j + 1]);
        std::swap(position[j], position[j + 1]);
        swapped = true;
      }
    }
  }

  Matrix vectors(n, n);
  Matrix values(n, n);
  for (int j = 1; j <= n; ++j) {
    for (int k = 1; k <= n; ++k) vectors(k, j) = u(k, position[j]);
    values(j, j) = value[j];
  }
  d = std::move(values);
  v = std::move(vectors);
  return sweeps;
}

}  // namespace measurement
