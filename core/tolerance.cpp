#include "core/tolerance.h"

#include <cmath>

namespace core {

namespace {
// Written so that a value that is not a number fails: every comparison with it is false.
bool Between(float value, float lowest, float highest) {
  return lowest <= value && value <= highest;
}
}  // namespace

bool StandardWithinTolerance(float value, float standard) {
  return Between(value, 0.8f * standard, 1.2f * standard);
}

bool GainWithinTolerance(float gain, float tableGain) {
  return Between(gain, 0.9f * tableGain, 1.1f * tableGain);
}

bool PhaseWithinTolerance(float degrees) {
  return Between(degrees, -35.0f, -5.0f) || degrees == 0.0f;
}

float NormalisedGain(float stepField, float gain) {
  return stepField * gain / 300.0f;
}

bool StepRatingPasses(float normalisedGain, float stepBulkGain, float stepField) {
  return Between(normalisedGain, kLowestNormalisedGain, kHighestNormalisedGain) &&
         stepBulkGain <= kHighestRatedBulkGain && stepField >= kLowestRatedField;
}

bool HolderWithinLimits(float holder, const CalibrationProfile& profile) {
  return Between(holder, profile.lowestHolder, profile.highestHolder);
}

bool HolderErrorWithinTolerance(float error) {
  return error <= 1e-7f;
}

bool HolderTermWithinTolerance(float term) {
  return std::fabs(term) <= 1e-7f;
}

bool HolderTermErrorWithinTolerance(float error) {
  return error <= 0.5e-6f;
}

MeanAndError MeanAndStandardError(std::span<const float> readings) {
  MeanAndError r;
  if (readings.empty()) return r;
  // Running sums of the readings less the first one: a level far above the spread (a specimen
  // left in the coil) then costs nothing of the scatter.
  const double level = readings[0];
  double sum = 0;
  double squares = 0;
  for (float x : readings) {
    const double d = x - level;
    sum += d;
    squares += d * d;
  }
  const double n = static_cast<double>(readings.size());
  r.mean = static_cast<float>(level + sum / n);
  if (readings.size() > 1) {
    r.error = static_cast<float>(std::sqrt(std::fabs((squares - sum * sum / n) / (n - 1))));
  }
  return r;
}

}  // namespace core
