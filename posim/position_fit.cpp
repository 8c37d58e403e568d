#include "posim/position_fit.h"

#include <cmath>
#include <optional>
#include <utility>

#include "measurement_library/tzmat1/geometry.h"
#include "measurement_library/tzmat1/jacobi.h"
#include "platform/basic_text.h"

namespace posim {

using anisotropy::CheckedValue;
using measurement::Matrix;
using measurement::Vector;

namespace {

// Beyond this the squares that the eigen-analysis sums (its thresholds) overflow a single.
constexpr float kLargestEigenInput = 1e18f;

bool Finite(float x) {
  return std::isfinite(x);
}

PositionTensorFit UnusableFit(PositionTensorFit r) {
  r.usable = false;
  r.tensorVector = Vector(6);
  r.fittedValues = {};
  r.differences = {};
  r.sumOfSquares = 0;
  r.meanSusceptibility = 0;
  r.residuals.fill(CheckedValue::Undefined());
  r.standardError = CheckedValue::Undefined();
  r.absoluteError = 0;
  return r;
}

PositionStatistics UnusableStatistics() {
  PositionStatistics r;
  r.usable = false;
  r.volumeFactor = 0;
  const CheckedValue undefined = CheckedValue::Undefined();
  r.anisotropyTests = {undefined, undefined, undefined};
  r.confidenceAngles.fill(undefined);
  r.normed = anisotropy::UndefinedPrincipalValues();
  return r;
}

// The squared ratio of a difference of principal values to the standard error, taken as a
// ratio first so that a small s does not underflow its square; 0 without an error (the test is
// then decided by the difference alone).
float SquaredRatio(float difference, float s) {
  if (s == 0) return 0;
  const float ratio = difference / s;
  return ratio * ratio;
}

}  // namespace

PositionTensorFit FitPositionTensor(std::span<const float, kPositionCount> readings) {
  PositionTensorFit r;
  bool finite = true;
  for (int i = 0; i < kPositionCount; ++i) {
    r.readings[i] = readings[i];
    finite = finite && Finite(readings[i]);
  }
  if (!finite) return UnusableFit(std::move(r));

  // K(p, l): position l of plane p. The weighted sums in double, each rounded once: in single
  // precision the weights 0.15 and 0.1 leave equal readings a few units of their last digit
  // away from their own mean, and with them a scatter that was never measured.
  auto K = [&](int p, int l) { return double{readings[5 * (p - 1) + l - 1]}; };
  Vector& t = r.tensorVector;
  for (int j = 1; j <= 3; ++j) {
    const int q = j % 3 + 1;
    const int k = q % 3 + 1;
    double sum = 0;
    for (int l = 1; l <= 5; ++l) sum += 0.15 * (K(j, l) + K(k, l)) - 0.1 * K(q, l);
    const std::optional<float> diagonal =
        platform::SingleFromDouble(sum + 0.25 * (K(j, 3) - K(k, 3)));
    const std::optional<float> offDiagonal =
        platform::SingleFromDouble(0.25 * (K(j, 2) + K(j, 5) - K(j, 1) - K(j, 4)));
    if (!diagonal || !offDiagonal) return UnusableFit(std::move(r));
    t(j) = *diagonal;
    t(j + 3) = *offDiagonal;
  }

  // Fitted values: positions 1 and 4, 2 and 5 see the same direction.
  for (int j = 1; j <= 3; ++j) {
    const int q = j % 3 + 1;
    const float across = 0.5f * (t(j) + t(q)) - t(j + 3);
    const float along = across + 2 * t(j + 3);
    const float plane[5] = {across, along, t(j), across, along};
    for (int l = 1; l <= 5; ++l) r.fittedValues[5 * (j - 1) + l - 1] = plane[l - 1];
  }

  double sumOfSquares = 0;
  for (int i = 0; i < kPositionCount; ++i) {
    const float d = r.readings[i] - r.fittedValues[i];
    if (!Finite(r.fittedValues[i]) || !Finite(d)) return UnusableFit(std::move(r));
    r.differences[i] = d;
    sumOfSquares += double{d} * d;
  }
  const std::optional<float> sum = platform::SingleFromDouble(sumOfSquares);
  const float km = (std::fabs(t(1)) + std::fabs(t(2)) + std::fabs(t(3))) / 3;
  if (!sum || !Finite(km)) return UnusableFit(std::move(r));
  r.sumOfSquares = *sum;
  r.meanSusceptibility = km;
  r.absoluteError = std::sqrt(r.sumOfSquares / kPositionDegreesOfFreedom);

  if (km == 0) {
    // No scale for per cent: every misfit is unbounded against it, a perfect fit undefined.
    for (int i = 0; i < kPositionCount; ++i) {
      r.residuals[i] =
          r.differences[i] == 0 ? CheckedValue::Undefined() : CheckedValue::Unbounded();
    }
    r.standardError = r.sumOfSquares == 0 ? CheckedValue::Undefined() : CheckedValue::Unbounded();
    return r;
  }
  float sumOfResiduals = 0;
  for (int i = 0; i < kPositionCount; ++i) {
    const float residual = r.differences[i] / km * 100;
    r.residuals[i] = CheckedValue::Of(residual);
    sumOfResiduals += residual * residual;
  }
  r.standardError = CheckedValue::Of(std::sqrt(sumOfResiduals / kPositionDegreesOfFreedom));
  return r;
}

PositionStatistics ComputeAnisotropyTests(const Vector& tensorVector, float absoluteError,
                                          float nominalVolume, float actualVolume,
                                          float demagnetisationSwitch) {
  PositionStatistics r;
  const float c = nominalVolume / actualVolume;
  const float s = c * absoluteError;
  // A volume below 0 is no volume: its factor would turn the errors and angles negative.
  bool fits = Finite(c) && c >= 0 && Finite(s) && s <= kLargestEigenInput;
  for (int l = 1; l <= 6; ++l) {
    r.normalisedTensor(l) = c * tensorVector(l);
    fits = fits && Finite(r.normalisedTensor(l)) &&
           std::fabs(r.normalisedTensor(l)) <= kLargestEigenInput;
  }
  if (!fits) return UnusableStatistics();
  r.volumeFactor = c;
  r.tensorStandardError = s;

  // Principal values and directions, each direction pointing upwards.
  measurement::ConvertTensorForm(r.tensorMatrix, r.normalisedTensor, -1);
  r.eigenSweeps = measurement::JacobiEigen(r.tensorMatrix, r.eigenvalueMatrix, r.eigenvectorMatrix);
  measurement::NormalizeColumnSigns(r.eigenvectorMatrix, r.eigenvectorMatrix, -1);
  measurement::ConvertTensorForm(r.eigenvalueMatrix, r.principalValues, 1);
  const std::array<float, 3> k = {r.principalValues(1), r.principalValues(2), r.principalValues(3)};
  r.meanPrincipalValue = (k[0] + k[1] + k[2]) / 3;
  r.principalValueErrors.fill(std::sqrt(0.4f) * s);

  // Tests for anisotropy. The sum of squared deviations from the mean is formed from the
  // differences of the principal values: k1^2 + k2^2 + k3^2 - 3 mean^2 is the same in exact
  // arithmetic, but in single precision it is the difference of two nearly equal numbers, and
  // with an anisotropy of a tenth of a per cent its digits are mostly rounding.
  const float d12 = k[0] - k[1];
  const float d23 = k[1] - k[2];
  const float d13 = k[0] - k[2];
  const float deviation = (SquaredRatio(d12, s) + SquaredRatio(d23, s) + SquaredRatio(d13, s)) / 3;
  r.anisotropyTests.f = anisotropy::TestStatistic(d13 == 0, s, true, 0.4f * deviation);
  r.anisotropyTests.f12 = anisotropy::TestStatistic(d12 == 0, s, true, 0.5f * SquaredRatio(d12, s));
  r.anisotropyTests.f23 = anisotropy::TestStatistic(d23 == 0, s, true, 0.5f * SquaredRatio(d23, s));

  // Confidence angles of the pairs 1-2, 2-3 and 3-1.
  const float degreesPerRadian = 180 / (4 * std::atan(1.0f));
  for (int j = 1; j <= 3; ++j) {
    const int q = j % 3 + 1;
    const float difference = std::fabs(r.eigenvalueMatrix(j, j) - r.eigenvalueMatrix(q, q));
    if (s == 0 && difference == 0) {
      // Neither an error nor a difference: the direction is not known and not unknown either.
      r.confidenceAngles[j - 1] = CheckedValue::Undefined();
      continue;
    }
    float angle = 0;
    measurement::ArcTan2(kConfidenceAngleFactor * s, difference, angle);
    r.confidenceAngles[j - 1] = CheckedValue::Of(degreesPerRadian * angle);
  }

  r.normed = anisotropy::CorrectAndNormPrincipalValues(k, r.principalValueErrors, s,
                                                       demagnetisationSwitch);
  return r;
}

PositionEvaluation EvaluatePositions(std::span<const float, kPositionCount> readings,
                                     float nominalVolume, float actualVolume,
                                     float demagnetisationSwitch) {
  PositionEvaluation e;
  e.fit = FitPositionTensor(readings);
  e.statistics = e.fit.usable
                     ? ComputeAnisotropyTests(e.fit.tensorVector, e.fit.absoluteError,
                                              nominalVolume, actualVolume, demagnetisationSwitch)
                     : UnusableStatistics();
  return e;
}

}  // namespace posim
