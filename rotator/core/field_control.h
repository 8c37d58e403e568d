#pragma once
// Setting the measuring field: quantised to its step, checked against the calibration table,
// sent as "F" and the potentiometer byte, confirmed by the bridge.

#include "rotator/core/program_core.h"

namespace core {

// Sets `currentField` (quantised on return) and takes over the step's gains. A potentiometer
// value that disagrees with the table (outside the factory calibration) is refused: the field
// and step the bridge holds are kept and the program's main screen follows. A missing or wrong
// reply ends the program.
void SetField(ProgramCore& core);

// The refusal of a potentiometer value that disagrees with the table: the working window
// cleared, the tone, the step and the value, the advice, and the wait for Esc.
void ShowIndexFieldError(ProgramCore& core, std::int16_t step, float potentiometer);

// The warm-up reminder for fields below 35 A/m, with its key wait.
void ShowLowFieldNote(ProgramCore& core);

// The field on the status line at column 45: "  ### A/m    ".
void ShowFieldOnStatusLine(ProgramCore& core);

}  // namespace core
