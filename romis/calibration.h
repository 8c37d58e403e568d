#pragma once
// The calibration standard and the user calibration: the AUX screen's " CStd " (the standard's
// two values; a change invalidates the whole calibration) and "  Cal " (the standard measured at
// 300 A/m in bulk and rotating; the bulk gain, the anisotropy gain and the phase DELTA derived,
// shown against the old ones with every value outside its tolerance blinking, and saved only
// when everything lies within tolerance). The computations are pure functions.

#include "core/calibration_file.h"
#include "core/tolerance.h"
#include "romis/axis_measurement.h"
#include "romis/state.h"

namespace romis {

// The AUX screen's F2 " CStd " and F3 "  Cal ".
void EditCalibrationStandard(RomisState& state);
void RunUserCalibration(RomisState& state);

// One line of the calibration table (OLD, MEAS, NEW) as it is printed and tested.
struct CalibrationLine {
  float bulk = 0;
  float cosine = 0;
  float sine = 0;
  float deltaDegrees = 0;
  // The gains tested against the step's table gains, and the gains the line shows.
  float bulkGainInUse = 0;
  float anisotropyGainInUse = 0;
  float shownBulkGain = 0;
  float shownAnisotropyGain = 0;
};

// Prints the line from column 9 of the cursor's row: the bulk tested against the standard, the
// cosine and sine, DELTA tested against its window, and the two gain cells (the step rated, the
// gain in use tested against the table's). Every failure is noted in `tally` and blinks. The
// line ends and an empty line follows.
void PrintCalibrationLine(RomisState& state, const CalibrationLine& line,
                          core::ToleranceTally& tally);

// The bulk part: the standard's reading r with gain 1 gives the new bulk gain ETALB / (r + 1e-8);
// the MEAS line shows r with the table's gain, the NEW line with the new one.
struct BulkCalibration {
  float gain = 0;
  float measuredBulk = 0;
  float newBulk = 0;
};
BulkCalibration ComputeBulkCalibration(float etalb, float tableBulkGain, float reading);

// The rotating part: the standard's mean cosine and sine reduced with gain 1, phase 0 and no
// holder give the new anisotropy gain (the standard's amplitude over the measured one) and the
// new phase, the angle that turns the measured pair onto the positive cosine axis, in
// (-pi, pi]. The MEAS line shows the pair turned by the old phase with the table's gain, the NEW
// line turned by the new phase with the new gain (a sine below 1e-6 shown as 0).
struct RotatingCalibration {
  float gain = 0;
  float delta = 0;  // radians
  float measuredCosine = 0;
  float measuredSine = 0;
  float newCosine = 0;
  float newSine = 0;
};
RotatingCalibration ComputeRotatingCalibration(float standardAmplitude, float oldDeltaDegrees,
                                               float tableAnisotropyGain, float cosine, float sine);

// The calibrations' rotating measurement of the standard: "A" until a block of its own comes, with
// `measuringFlag` set meanwhile (every reply may take 25 s, an abandon sets the rotator in
// position), reduced with gain 1, phase 0 and no holder terms.
AxisResult MeasureStandardRotating(RomisState& state);

// The calibrations' bulk reading of the standard: "B" until a block of its own comes, its value
// with gain 1 (the library applies the bulk gain in use to a bulk block; the field step's gain
// is in use again once the block is in) and no holder correction.
float MeasureStandardBulk(RomisState& state);

// Whether every value a calibration would store is a number.
bool IsFinite(const BulkCalibration& bulk, const RotatingCalibration& rotating);

}  // namespace romis
