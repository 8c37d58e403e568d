#pragma once
// Least-squares fits of the bridge's readings and the rotation of a cosine/sine pair.
//
// Each fit's design depends only on the reading count (and the gap) of its first call. It is
// built then and kept for the rest of the run, so every later call is two dot products over the
// readings. The designs and the last rotation angle live in a FitState; the run has one, in the
// program's measurement::Library (tests start from a fresh one).

#include <cstdint>
#include <vector>

#include "measurement_library/tzmat1/matrix.h"

namespace measurement {

// The design of a series fit, from its first call.
struct SeriesFitDesign {
  bool built = false;
  int readingCount = 0;  // N of the first call
  Matrix normal;         // A = X X', 2 x 2
  Matrix inverse;        // B, the inverse of A, 2 x 2
  Matrix projection;     // P = B X, 2 x N
  // For the standard error, in double: the two regressors about their means and the inverse of
  // their normal matrix (b11, b12, b22).
  std::vector<double> stepAboutMean;
  std::vector<double> rampAboutMean;
  double b11 = 0, b12 = 0, b22 = 0;
};

// The design of the harmonic fit, from its first call.
struct HarmonicFitDesign {
  bool built = false;
  Matrix design;      // X, 2 x N: the cosine period and the same period delayed by N / 5
  Matrix inverse;     // B = diag(1 / A11, 1 / A22), 2 x 2
  Matrix projection;  // P = B X, 2 x N
};

// The last angle RotatePoint was given, with its cosine and sine.
struct RotationCache {
  float angle = 0.0f;
  float cosine = 0.0f;
  float sine = 0.0f;
};

struct FitState {
  SeriesFitDesign twoPhase;
  SeriesFitDesign threePhase;
  HarmonicFitDesign harmonic;
  RotationCache rotation;
};

// Fits readings 1 to N, taken in two phases (first half and second half, gap reading periods
// apart), to a step between the phases plus a linear drift. coefficients (which must be 1 to 2):
// 1 = level of the first phase minus level of the second, 2 = drift per reading period.
// A later call with another N stops with "Type mismatch"; a later gap is ignored.
//
// The coefficients are computed in single precision with the kept projection, as they always
// were printed. The standard error of the step is that of the least-squares fit (with the level
// about the mean): sqrt(b11 x residual sum of squares / (N - 2)), computed in double from the
// residuals themselves. The single-precision difference sum(y^2) - (sum y)^2 / N cancels to 0 for
// readings of 8000 +/- 1, and is far off whenever the level is large against the noise.
void FitTwoPhaseSeries(const Vector& readings, std::int16_t gap, Vector& coefficients,
                       float& standardError, FitState& state);

// The same for readings taken in three phases: the first and last quarter in one phase, the middle
// half in the other, gap reading periods between phases. coefficient 1 = level of the middle half
// minus level of the outer quarters, coefficient 2 = drift per reading period.
void FitThreePhaseSeries(const Vector& readings, std::int16_t gap, Vector& coefficients,
                         float& standardError, FitState& state);

// Cosine and sine terms of one rotator revolution from samples 1 to N (N = 40 in the system):
// each coefficient is the projection onto its own row of the design, not a joint fit.
// coefficients must be 1 to 2.
void FitHarmonic(const Vector& samples, Vector& coefficients, FitState& state);

// Turns the point (x, y) counter-clockwise by angle (radians), in place. The cosine and sine are
// computed only when the angle differs from the last one (or is 0).
void RotatePoint(float& x, float& y, float angle, RotationCache& cache);

}  // namespace measurement
