#pragma once
// The AUX screen's " Bulk ": the shared bulk dialogue (anisotropy/bulk_measurement.h) with
// POSIM's measurement (one "B", with the specimen inserted by hand at its first tone; the series
// shows "Error" for one that brings no valid reading, the k-H curve measures the step again) and
// POSIM's whole holder service for the holder question.

#include "anisotropy/bulk_measurement.h"
#include "posim/state.h"

namespace posim {

// F1 " Bulk ": the calibration warning when the current step is not calibrated, else the bulk
// dialogue. Ends at the AUX screen's entry or returns to its key loop.
void StartBulkMeasurement(PosimState& state);

// What the shared dialogue works on, from POSIM's state.
anisotropy::BulkContext BulkContextOf(PosimState& state);

}  // namespace posim
