#pragma once
// The calibration table as the programs hold it: loaded from the program's calibration file
// (a damaged file ends the program), and the check that the current field step is calibrated.

#include <initializer_list>
#include <string_view>

#include "core/program_core.h"

namespace core {

// The program's calibration file into `table` (the load column from `standard`); a missing or
// damaged file ends the program with "####  MISSING OR DAMAGED FILE  " and its name.
void ReadCalibrationTable(ProgramCore& core, float standard);

// A measurement refused before it started: the working window cleared, the lines from row 3,
// the alarm, 3 s (a key cuts them short), the auxiliary screen.
[[noreturn]] void RefuseMeasurement(ProgramCore& core,
                                    std::initializer_list<std::string_view> lines);

// Refuses the measurement when the current field step is not calibrated (flag "N").
void CheckFieldCalibrated(ProgramCore& core);

// Refuses the measurement when the holder's susceptibility lies outside the program's holder
// limits (the limits themselves pass): "The current holder susceptibility ... is suspicious".
void CheckHolderPlausible(ProgramCore& core, float holder);

}  // namespace core
