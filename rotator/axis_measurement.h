#pragma once
// The data blocks that follow "** BULK" and "** ANISO", taken into the program's state.

#include "rotator/state.h"

namespace rotator {

// The main screen's measurement keys: F1 to F3 (the job set to the axis) and F4.
void MeasureRotatorAxis(RomisState& state);
void CheckFieldCalibrated(RomisState& state);
void MeasureTotalSusceptibility(RomisState& state);

// Reads the bulk block into `bulkValue`, `bulkDrift` and `currentRange` (0: failed).
void ReceiveBulkIntoState(RomisState& state);

// Reads the anisotropy block and reduces it (`currentRange` 0: failed).
void ReduceAnisotropyData(RomisState& state);

}  // namespace rotator
