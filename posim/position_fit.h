#pragma once
// The anisotropy result of one specimen turned by hand through fifteen positions: the six tensor
// components fitted to the fifteen readings with fixed weights, the fitted value and the
// residual of every position, the standard error with 9 degrees of freedom, and from them the
// volume-normalised tensor, its principal values and directions, the tests F, F12, F23, the 95 %
// confidence angles E12, E23, E13, the demagnetisation correction, the mean susceptibility and
// the normed principal values. Pure functions: they read nothing but their arguments and print
// nothing; the series screen and the result page print the records.
//
// The design. Plane p (1 to 3) is spanned by the specimen axes p and q = p mod 3 + 1; its five
// positions put the field along (x_p - x_q) / sqrt 2 (positions 1 and 4), (x_p + x_q) / sqrt 2
// (2 and 5) and x_p (3), so a reading measures n'Kn for that direction n. Reading i is position
// l of plane p with i = 5 (p - 1) + l. The fixed weights are the least-squares estimates of
// the six components k11, k22, k33, k12, k23, k31 from the fifteen readings; 15 - 6 = 9 degrees
// of freedom are left for the residual. The design is rotatable: the variance of n'Kn is
// 0.4 s^2 for every direction n, that of an off-diagonal component 0.25 s^2 in every frame.
//
// Where a statistic divides by zero, the records carry a anisotropy::CheckedValue
// (anisotropy/anisotropy_statistics.h), as the rotator's evaluation does:
// - Residuals and the standard error in per cent of a mean susceptibility Km of 0 (the three
//   diagonal components 0, all readings typed as 0 say): unbounded where the reading differs
//   from its fitted value, undefined where it does not. The absolute error (SI) does not need
//   Km and stays a number, so the tests below still are what they are.
// - F, F12, F23 with a standard error of 0 (all fifteen readings on one tensor, equal typed
//   values say): unbounded when the quantity tested is not 0, undefined when it is.
// - A confidence angle between two equal principal values is 90 degrees when the standard
//   error is not 0 and undefined when it is; towards a distinct value with an error of 0 it is
//   0.
// - A principal value of exactly 3 corrected for demagnetisation, a mean absolute principal
//   value of 0: as the shared correction and norming say.
// - A reading that is not a finite number, sums beyond single precision, an actual volume of 0
//   (an infinite volume factor) or a normalised tensor too large for the eigen-analysis: the
//   record is not `usable`; every CheckedValue is undefined, every other number 0 and the
//   eigenvector matrix the identity.

#include <array>
#include <span>

#include "anisotropy/anisotropy_statistics.h"
#include "measurement_library/tzmat1/matrix.h"

namespace posim {

inline constexpr int kPositionCount = 15;
inline constexpr int kPositionDegreesOfFreedom = 15 - 6;
// sqrt(F / 2) for F the 95 % point of the F distribution with 2 and 9 degrees of freedom: the
// confidence angle between k_i and k_j is atan(1.4589 s / |k_i - k_j|).
inline constexpr float kConfidenceAngleFactor = 1.4589f;

// The fit of the fifteen readings (SI, holder subtracted, before any volume scaling).
struct PositionTensorFit {
  // False when a reading is not a finite number or the sums leave single precision.
  bool usable = true;

  std::array<float, kPositionCount> readings{};
  // k11, k22, k33, k12, k23, k31 of the specimen, in the units of the readings.
  measurement::Vector tensorVector{6};
  // What the tensor makes of each position.
  std::array<float, kPositionCount> fittedValues{};
  // reading - fitted value, SI, and its sum of squares.
  std::array<float, kPositionCount> differences{};
  float sumOfSquares = 0;
  // Km = (|k11| + |k22| + |k33|) / 3.
  float meanSusceptibility = 0;
  // The differences in per cent of Km, and their standard error sqrt(sum of squares / 9) in
  // per cent: what the series screen shows.
  std::array<anisotropy::CheckedValue, kPositionCount> residuals{};
  anisotropy::CheckedValue standardError;
  // The standard error of one reading in SI, sqrt(sumOfSquares / 9) (which is Km x the
  // standard error / 100 when Km is not 0): the input of the statistics.
  float absoluteError = 0;
};

// The tensor of the fifteen readings. Each component is the weighted sum of the readings
// rounded once to single precision, so that readings on one tensor (equal readings among them)
// give back their tensor exactly and leave residuals of exactly 0.
PositionTensorFit FitPositionTensor(std::span<const float, kPositionCount> readings);

// The statistics of the fitted tensor, normalised to the nominal volume.
struct PositionStatistics {
  bool usable = true;

  float volumeFactor = 1;  // nominal volume / actual volume
  // c x the fitted tensor, and as a symmetric matrix.
  measurement::Vector normalisedTensor{6};
  measurement::Matrix tensorMatrix{3, 3};
  // Principal values k1 >= k2 >= k3 on the diagonal and in the first three elements of
  // principalValues (the last three are 0); the principal directions as the columns of
  // eigenvectorMatrix, each with a third component of 0 or more.
  measurement::Matrix eigenvalueMatrix{3, 3};
  measurement::Matrix eigenvectorMatrix = measurement::Matrix::Identity(3);
  measurement::Vector principalValues{6};
  int eigenSweeps = 0;

  // s = c x the absolute error: the standard error of one reading, volume-normalised.
  float tensorStandardError = 0;
  // (k1 + k2 + k3) / 3 before any correction.
  float meanPrincipalValue = 0;
  // sqrt(0.4) x s, the same for the three principal values (before the correction).
  std::array<float, 3> principalValueErrors{};

  struct AnisotropyTests {
    anisotropy::CheckedValue f;    // anisotropy at all: 0.4 (sum of (k_i - mean k)^2) / s^2
    anisotropy::CheckedValue f12;  // k1 against k2: 0.5 ((k1 - k2) / s)^2
    anisotropy::CheckedValue f23;  // k2 against k3: 0.5 ((k2 - k3) / s)^2
  } anisotropyTests;

  // E12, E23, E13 in degrees, in this order.
  std::array<anisotropy::CheckedValue, 3> confidenceAngles{};

  // The principal values and their errors after the demagnetisation correction (P5 = 1), the
  // mean susceptibility, the mean absolute principal value, and the values, errors and s normed
  // by it: what the result page prints ("Mean susc.", the standard error in per cent as 100 x
  // normed.standardError, the normed principal values with "+-" their errors) and the .RAN
  // record stores (the mean absolute principal value x 1E6, the tensor of the normed values).
  // The tests and angles above stay those of the values before the correction.
  anisotropy::NormedPrincipalValues normed;
};

// The statistics of the tensor `tensorVector` (six components, SI) whose readings have the
// standard error `absoluteError` (SI). nominalVolume and demagnetisationSwitch: P6 and P5 of
// the orientation parameters; actualVolume: ACT VOL. Single precision throughout.
PositionStatistics ComputeAnisotropyTests(const measurement::Vector& tensorVector,
                                          float absoluteError, float nominalVolume,
                                          float actualVolume, float demagnetisationSwitch);

// The whole evaluation of one specimen: the fit, and the statistics of its tensor (not usable
// when the fit is not).
struct PositionEvaluation {
  PositionTensorFit fit;
  PositionStatistics statistics;
};

PositionEvaluation EvaluatePositions(std::span<const float, kPositionCount> readings,
                                     float nominalVolume, float actualVolume,
                                     float demagnetisationSwitch);

}  // namespace posim
