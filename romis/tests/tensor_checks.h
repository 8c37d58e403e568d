#pragma once
// Checks on a tensor evaluation that every test of it makes: nothing in the record is a NaN or
// an infinity, no eigen-analysis ran to its sweep limit, and the principal directions point
// upwards.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "measurement_library/tzmat1/jacobi.h"
#include "romis/tensor_evaluation.h"

namespace romis::testing {

inline void ExpectFiniteNumbers(const measurement::Matrix& m, const std::string& what) {
  for (int i = m.rowLower(); i <= m.rowUpper(); ++i) {
    for (int j = m.columnLower(); j <= m.columnUpper(); ++j) {
      EXPECT_TRUE(std::isfinite(m(i, j))) << what << "(" << i << ", " << j << ")";
    }
  }
}

inline void ExpectFiniteNumbers(const measurement::Vector& v, const std::string& what) {
  for (int i = v.lower(); i <= v.upper(); ++i) {
    EXPECT_TRUE(std::isfinite(v(i))) << what << "(" << i << ")";
  }
}

inline void ExpectFinite(const CheckedValue& v, const std::string& what) {
  EXPECT_TRUE(std::isfinite(v.number)) << what;
  if (!v.isNumber()) {
    EXPECT_EQ(v.number, 0) << what;
  }
}

// Every number of the record is finite, the eigen-analyses stopped before their sweep limit,
// and every principal direction has a third component of 0 or more.
inline void ExpectSoundRecord(const RotatorTensorResult& r, const std::string& what) {
  for (float x : r.scaledHalfMeans) EXPECT_TRUE(std::isfinite(x)) << what;
  ExpectFiniteNumbers(r.tensorVector, what + " tensorVector");
  ExpectFiniteNumbers(r.tensorMatrix, what + " tensorMatrix");
  for (float x : {r.sumOfSquares, r.diagonalSumOfSquares, r.offDiagonalSumOfSquares, r.residual,
                  r.tensorStandardError, r.meanShift}) {
    EXPECT_TRUE(std::isfinite(x)) << what;
  }
  EXPECT_GE(r.residual, 0) << what;
  ExpectFiniteNumbers(r.eigenvalueMatrix, what + " eigenvalueMatrix");
  ExpectFiniteNumbers(r.eigenvectorMatrix, what + " eigenvectorMatrix");
  ExpectFiniteNumbers(r.principalValues, what + " principalValues");
  ExpectFiniteNumbers(r.principalCovariance, what + " principalCovariance");
  for (float x : r.principalValueErrors) EXPECT_TRUE(std::isfinite(x)) << what;
  ExpectFinite(r.anisotropyTests.f, what + " F");
  ExpectFinite(r.anisotropyTests.f12, what + " F12");
  ExpectFinite(r.anisotropyTests.f23, what + " F23");
  for (int n = 1; n <= 2; ++n) {
    for (int i = 1; i <= 3; ++i) {
      const CheckedValue& e = r.confidenceAngle(n, i);
      ExpectFinite(e, what + " E(" + std::to_string(n) + ", " + std::to_string(i) + ")");
      if (e.isNumber()) {
        EXPECT_GE(e.number, 0) << what;
        EXPECT_LE(e.number, 90) << what;
      }
    }
  }
  const NormedPrincipalValues& p = r.normed;
  for (int i = 0; i < 3; ++i) {
    ExpectFinite(p.corrected[i], what + " corrected");
    ExpectFinite(p.correctedErrors[i], what + " corrected error");
    ExpectFinite(p.values[i], what + " normed");
    ExpectFinite(p.errors[i], what + " normed error");
  }
  ExpectFinite(p.meanSusceptibility, what + " mean");
  ExpectFinite(p.meanAbsolutePrincipalValue, what + " mean absolute");
  ExpectFinite(p.standardError, what + " normed s");

  EXPECT_LT(r.eigenSweeps, measurement::kJacobiSweepLimit) << what;
  for (int sweeps : r.angleSweeps) EXPECT_LT(sweeps, measurement::kJacobiSweepLimit) << what;
  for (int j = 1; j <= 3; ++j) EXPECT_GE(r.eigenvectorMatrix(3, j), 0) << what << " column " << j;
}

}  // namespace romis::testing
