#pragma once
// The tolerances of the calibrations and of the holder measurement, as pure functions of the
// values tested: the rotator and manual-position programs and the temperature programs rate
// their calibration lines with them, the factory calibration its steps. A value on a bound
// passes; a value that is not a number (a reading of 0 turned into an infinite gain, say) fails
// every test.

#include <span>
#include <string_view>

namespace core {

// What differs between the programs in their calibrations and holder measurements.
struct CalibrationProfile {
  // The flag a field step gets when its gains pass the rating: "F" in the rotator and
  // manual-position programs, "U" in the temperature programs.
  char ratedFlag = 'F';
  // The holder susceptibility a measurement accepts (SI, bounds included): the rotator program
  // -20e-6 to 5e-6, the manual-position program -10e-6 to 0.
  float lowestHolder = -20e-6f;
  float highestHolder = 5e-6f;
  // The line under "Holder data are suspicious !".
  std::string_view holderAdvice = "          Check if holder is empty, if necessary clean it.";
};

// The colours of a tested value: 7 on 0 within its tolerance, blinking 23 on 0 outside.
inline constexpr int kWithinColour = 7;
inline constexpr int kOutsideColour = 23;

// `AllWithinTolerance`: true from the start of a calibration or holder measurement until a
// tested value lies outside its tolerance.
struct ToleranceTally {
  bool allWithinTolerance = true;
  // Notes one test; returns its result.
  bool note(bool within) {
    if (!within) allWithinTolerance = false;
    return within;
  }
};

// The standard as a calibration reads it: 0.8 S <= value <= 1.2 S.
bool StandardWithinTolerance(float value, float standard);
// A new gain against the table's gain of the step: 0.9 g <= gain <= 1.1 g.
bool GainWithinTolerance(float gain, float tableGain);
// The rotator signal's phase in degrees: -35 to -5, or exactly 0 (nominal -20, window +/-15).
bool PhaseWithinTolerance(float degrees);

// The rating's window: a step's normalised gain, the largest bulk gain of a rated step, the
// lowest field a rated step can have (A/m).
inline constexpr float kLowestNormalisedGain = 0.75f;
inline constexpr float kHighestNormalisedGain = 1.25f;
inline constexpr float kHighestRatedBulkGain = 200.0f;
inline constexpr float kLowestRatedField = 1.0f;

// A step's gain read against 300 A/m: field x gain / 300.
float NormalisedGain(float stepField, float gain);
// The rating of a field step (RateCalibrationStep): 0.75 <= normalised gain <= 1.25, the step's
// bulk gain at most 200 and its field at least 1 A/m. The bulk gain is tested also when the
// normalised gain was formed from the anisotropy gain.
bool StepRatingPasses(float normalisedGain, float stepBulkGain, float stepField);

// The holder measurement's tolerances (SI).
bool HolderWithinLimits(float holder, const CalibrationProfile& profile);
bool HolderErrorWithinTolerance(float error);      // of the bulk readings: at most 1e-7
bool HolderTermWithinTolerance(float term);        // cosine, sine: |term| at most 1e-7
bool HolderTermErrorWithinTolerance(float error);  // of cosine and sine: at most 0.5e-6

// The mean of a few readings and their scatter as the holder measurement states it: the root of
// |(sum of squares - n mean^2) / (n - 1)| (the absolute value, so that rounding can never make
// the root of a negative variance). The sums are kept in double and taken about the first
// reading: the readings' spread lies far below what a single resolves of their squares. Fewer
// than two readings have no scatter (0).
struct MeanAndError {
  float mean = 0;
  float error = 0;
};
MeanAndError MeanAndStandardError(std::span<const float> readings);

}  // namespace core
