#pragma once
// The anisotropy result of one specimen measured in the rotator: from the twelve half means of
// the three axes and the total susceptibility to the six tensor components, the residual and
// the standard error (7 degrees of freedom), the principal values and directions with their
// errors, the three F tests, the 95 % confidence angles, the demagnetisation correction, the
// mean susceptibility and the normed principal values. A pure function: it reads nothing but
// its arguments and prints nothing; the result page prints the record.
//
// The model. Axis j turns the pair of specimen axes (p, q) = (2, 3), (3, 1), (1, 2) through the
// coil; with the signs the axis measurement stores them, each of its cosine half means measures
// (Kpp - Kqq) / 2 and each sine half mean Kpq. Twelve half means, five unknowns (the deviator's
// K11, K22, K12, K23, K31; K33 = -K11 - K22, the trace is the bulk measurement's): the tensor
// components are their least-squares estimates, with 12 - 5 = 7 degrees of freedom left for
// the residual.
//
// Where a statistic divides by zero, the record carries a CheckedValue
// (anisotropy_statistics.h) and the page shows "infinite" or "undefined":
// - F, F12, F23 with a standard error of 0: unbounded when the quantity tested is not 0, else
//   undefined (an unmeasured specimen: no anisotropy and no error).
// - Confidence angles between two equal principal values: the angle grows to 90 degrees as the
//   two values approach each other (the direction may turn anywhere in their plane), so it is
//   90 when the standard error is not 0 and undefined when it is (0 times infinity). The
//   other angle of the same direction keeps its limit. Angles towards a distinct principal
//   value with a standard error of 0 are 0.
// - A singular covariance of a difference (which the rotator's design never gives) counts as
//   a difference known without error: F12 or F23 unbounded, or undefined when the difference
//   is 0.
// - A principal value of exactly 3 corrected for demagnetisation: unbounded, and so are the
//   mean and the mean absolute principal value; the normed values are undefined.
// - A mean absolute principal value of 0 (all three principal values 0): the normed values,
//   their errors and the normed standard error are undefined.
// - An actual volume of 0 (or any input that is not a finite number): the record is not
//   `usable`; every CheckedValue is undefined, every other number 0 and the eigenvector matrix
//   the identity.

#include <array>
#include <span>

#include "measurement_library/tzmat1/matrix.h"
#include "romis/anisotropy_statistics.h"

namespace romis {

// The 95 % point of the F distribution with 2 and 7 degrees of freedom.
inline constexpr float kConfidenceFValue = 4.7374f;
inline constexpr int kResidualDegreesOfFreedom = 7;

// Variances and covariances of the six tensor components per unit variance of a half mean:
// 4/9 on the diagonal and -2/9 off it for K11, K22, K33; 1/2 for K12, K23, K31; 0 elsewhere.
const measurement::Matrix& ComponentCovariance();
// (Kjj, Kkk, Kjk) to (Kjj - Kkk, Kjk): the rows (1, -1, 0) and (0, 0, 1).
const measurement::Matrix& DifferenceMatrix();

struct RotatorTensorResult {
  // False when an input is not a finite number (an actual volume of 0 makes the volume factor
  // infinite); see above.
  bool usable = true;

  // The half means times P6 / ACT VOL, in the order of AxisHalfMeans (cosine c1a, c1b, c2a,
  // c2b, c3a, c3b, then sine s1a ... s3b).
  std::array<float, 12> scaledHalfMeans{};

  // t1 to t6: K11, K22, K33, K12, K23, K31 of the deviator (the trace is 0).
  measurement::Vector tensorVector{6};
  measurement::Matrix tensorMatrix{3, 3};

  float sumOfSquares = 0;             // S: of the twelve scaled half means
  float diagonalSumOfSquares = 0;     // S1 = 3 (t1^2 + t2^2 + t1 t2)
  float offDiagonalSumOfSquares = 0;  // S2 = 2 (t4^2 + t5^2 + t6^2)
  // R: the sum of the squared residuals, which is S - S1 - S2 in exact arithmetic; summed
  // directly, since in single precision that difference loses its digits when the scatter is
  // far below the anisotropy.
  float residual = 0;
  float tensorStandardError = 0;  // s = sqrt(R / 7)

  // The deviator's principal values k1 >= k2 >= k3 on the diagonal and in the first three
  // elements of principalValues (the last three are 0); the principal directions as the
  // columns of eigenvectorMatrix, each with a third component of 0 or more.
  measurement::Matrix eigenvalueMatrix{3, 3};
  measurement::Matrix eigenvectorMatrix{3, 3};
  measurement::Vector principalValues{6};
  int eigenSweeps = 0;  // of the tensor's eigen-analysis

  // The covariance of the six components in the frame of the principal directions, per unit
  // variance of a half mean.
  measurement::Matrix principalCovariance{6, 6};
  // e1 to e3 of the deviator's principal values (before the correction and the norming).
  std::array<float, 3> principalValueErrors{};

  struct AnisotropyTests {
    CheckedValue f;    // anisotropy at all
    CheckedValue f12;  // k1 different from k2
    CheckedValue f23;  // k2 different from k3
  } anisotropyTests;

  // E(n, i) in degrees for principal direction i = 1 to 3 and n = 1, 2, held as
  // confidenceAngles[n - 1][i - 1]; E(1, i) lies more towards direction i mod 3 + 1.
  std::array<std::array<CheckedValue, 3>, 2> confidenceAngles{};
  const CheckedValue& confidenceAngle(int n, int i) const { return confidenceAngles[n - 1][i - 1]; }
  // Sweeps of the eigen-analysis behind each direction's angles; 0 where none was needed
  // (equal principal values, or factors beyond single precision: the limit form).
  std::array<int, 3> angleSweeps{};

  float meanShift = 0;  // D = BulkValue - t1, added to k1, k2, k3 (the bulk stands for K11)

  // k1, k2, k3 + D after the demagnetisation correction, the mean susceptibility, the mean
  // absolute principal value, and the principal values, their errors and s normed by it: what
  // the result page prints ("Mean susc.", "Standard err. [%]" as 100 x normed.standardError,
  // the normed principal susceptibilities and their "+-" errors) and the .RAN record stores
  // (the mean absolute principal value x 1E6 and the tensor of the normed values).
  NormedPrincipalValues normed;
};

// The evaluation of one specimen. axisHalfMeans: as the axis measurements stored them;
// demagnetisationSwitch and nominalVolume: P5 and P6 of the orientation parameters;
// actualVolume: ACT VOL; bulkValue: the total susceptibility of job 4, already multiplied by
// P6 / ACT VOL. Single precision throughout, as the results are printed.
RotatorTensorResult EvaluateRotatorTensor(std::span<const float, 12> axisHalfMeans,
                                          float demagnetisationSwitch, float nominalVolume,
                                          float actualVolume, float bulkValue);

// The confidence angles E(1, i) and E(2, i) of principal direction i (1 to 3): the other two
// directions taken in the order (i + n - 1) mod 3 + 1, the covariance of the components that
// couple i with them (from principalCovariance) scaled by the reciprocal differences of the
// principal values (k1 >= k2 >= k3), its eigenvalues d1 and d2 (d1 the one whose eigenvector
// lies more towards the first of the two), E(n, i) = atan(sqrt(2 x 4.7374 x dn) x s) in
// degrees. Equal principal values, or differences so small that the factors leave single
// precision, take the angles in their limit form (see above), in double precision; so does an
// eigen-analysis whose result single precision cannot hold (a negative eigenvalue from
// rounding, the sweep limit). `sweeps` gets the sweeps of the eigen-analysis, 0 when it was
// not needed.
std::array<CheckedValue, 2> ConfidenceAnglesOfDirection(
    int i, const measurement::Matrix& principalCovariance,
    const std::array<float, 3>& principalValues, float standardError, int* sweeps = nullptr);

}  // namespace romis
