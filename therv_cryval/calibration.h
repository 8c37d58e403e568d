#pragma once
// The run screen's two calibration keys before the first point: F2 " CStd " (the value of the
// calibration standard) and F3 "CALIB" (a user calibration at 300 A/m with the standard put into
// the coil by hand, which rewrites the whole calibration table CALQMB4M.SAV from the gain found
// at 300 A/m). Both end in the run screen.

#include <string_view>

#include "core/calibration_file.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// The calibration's lines are tested with the core's tolerances (core/tolerance.h) and
// rated with its step rating; the flag of a rated step is "U".

// The table as the calibration writes it: every row's gain the gain of step 18 times 300 over
// the row's field, every flag step 18's; potentiometer values and fields as they were.
core::CalibrationTable UserCalibratedTable(const core::CalibrationTable& table);

[[noreturn]] void EditCalibrationStandard(TemperatureState& state);
[[noreturn]] void RunUserCalibration(TemperatureState& state);

// The end of a user calibration, whichever way it is left (its own end, or an abandon from
// inside it: a bad cooling reply, a refused potentiometer value): the settings, the table and
// the gain in use as the files now hold them; the run parameters the operator set for this run
// stay. Nothing when no calibration is open.
void CloseUserCalibration(TemperatureState& state);

}  // namespace therv_cryval
