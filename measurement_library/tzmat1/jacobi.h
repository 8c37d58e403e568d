#pragma once
// Eigen-analysis of a small symmetric matrix: principal values and directions of a tensor.

#include "measurement_library/tzmat1/matrix.h"

namespace measurement {

// Sweeps after which JacobiEigen stops even if its threshold has not come down to the final one.
// Real matrices need a few dozen sweeps (the 2 x 2 with diagonal 2, 2 and off-diagonal 1 takes 36,
// random 3 x 3 matrices about 30); the limit is only there so that a matrix holding a NaN, on
// which no threshold test ever succeeds, cannot hold the program for ever.
inline constexpr int kJacobiSweepLimit = 1000;

// Cyclic threshold Jacobi eigen-analysis of the symmetric n x n matrix a (indexed from 1, n the
// upper bound of its first dimension, n >= 2; a is not changed). On return d is the n x n diagonal
// matrix of the eigenvalues, largest first (equal values keep their diagonal order), and v holds
// the eigenvectors as columns in the same order; both are indexed from 1. Eigenvector signs are
// those the rotations give (see NormalizeColumnSigns). Single precision throughout.
// Returns the number of sweeps made. n < 2 is run-time error 11, "Division by zero".
int JacobiEigen(const Matrix& a, Matrix& d, Matrix& v);

}  // namespace measurement
