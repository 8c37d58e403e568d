#pragma once
// Setting the measuring field: quantised to its step, checked against the calibration table,
// sent as "F" and the potentiometer byte, confirmed by the bridge.

#include <string>

#include "core/program_core.h"

namespace core {

// What the bridge answered to the field command: its reply line as it came, and whether it
// confirmed the field (otherwise it began with the profile's refusal).
struct FieldReply {
  std::string line;
  bool confirmed = false;
};

// Sets `currentField` (quantised on return) and takes over the step's gains. A potentiometer
// value that disagrees with the table (outside the factory calibration) is refused: the field
// and step the bridge holds are kept and the program's main screen follows. A reply that
// begins with the profile's refusal keeps them too (not `confirmed`). A missing or wrong reply
// ends the program. Returns the reply.
FieldReply SetField(ProgramCore& core);

// After an abandon: the field the operator chose last set again when another one is set now.
void RestorePreviousField(ProgramCore& core);

// The field dialogue: "Enter Field [2 to 450 A/m]" asked until the answer lies in that range,
// its whole part set (and quantised), the low-field note, the field remembered as the one an
// abandon restores; the soft keys are cleared meanwhile and their line shown again after.
void AskField(ProgramCore& core);

// The refusal of a potentiometer value that disagrees with the table: the working window
// cleared, the tone, the step and the value, the advice, the profile's `onFault`, and the wait
// for Esc.
void ShowIndexFieldError(ProgramCore& core, std::int16_t step, float potentiometer);

// The warm-up reminder for fields below 35 A/m, with its key wait.
void ShowLowFieldNote(ProgramCore& core);

// The field on the status line at column 45: "  ### A/m    ".
void ShowFieldOnStatusLine(ProgramCore& core);

}  // namespace core
