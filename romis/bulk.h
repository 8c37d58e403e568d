#pragma once
// The AUX screen's " Bulk ": the shared bulk dialogue (anisotropy/bulk_measurement.h) with
// ROMIS's measurement (a "B" repeated until a block of its own exchange comes) and ROMIS's
// holder re-measurement (HOLDER alone, at 300 A/m, with the holder's save question).

#include "anisotropy/bulk_measurement.h"
#include "romis/state.h"

namespace romis {

// F1 " Bulk ": the calibration warning when the current step is not calibrated, else the bulk
// dialogue. Ends at the AUX screen's entry or returns to its key loop.
void StartBulkMeasurement(RomisState& state);

// What the shared dialogue works on, from ROMIS's state.
anisotropy::BulkContext BulkContextOf(RomisState& state);

// The answer Y to the holder question: 300 A/m, HOLDER measured three times against the old
// value, the save question, the field set back (twice: the save question sets it, and the
// dialogue again).
void RemeasureHolder(RomisState& state);

}  // namespace romis
