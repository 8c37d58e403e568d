#pragma once
// ROMIS's factory field calibration (the service screen's unlabelled F11): the warning and its
// question, then the shared run of the 21 steps with ROMIS's own parts: the bulk measurement of
// the standard with no holder correction, the rotating measurement at 300 A/m that gives the
// anisotropy gain and the phase DELTA, and the table written as "FACTORY CALIBRATION".

#include "core/calibration_file.h"
#include "romis/state.h"

namespace romis {

// F11 of the service screen: from the key press on only Kill acts; the warning, "Continue
// [Y/N] ?", and the run on Y (any other answer clears the working window).
void StartFactoryCalibration(RomisState& state);

// The standard rotating at the reference field, reduced with gain 1, phase 0 and no holder: its
// mean cosine and sine give the amplitude the screen shows (x 1000), the anisotropy gain (the
// standard's amplitude over the measured one) and the phase that turns the measured pair onto
// the positive cosine axis.
struct ReferenceRotation {
  float shownAmplitude = 0;
  float gain = 0;
  float delta = 0;  // radians, in (-pi, pi]
};
ReferenceRotation ComputeReferenceRotation(float standardAmplitude, float cosine, float sine);

// Whether everything the factory calibration would write is a number: the table's rows as
// written (every anisotropy gain divides by its row's field) and the phase `delta`.
bool FactoryCalibrationWritable(const core::CalibrationTable& table, float delta);

}  // namespace romis
