#pragma once
// The ends of THERV and CRYVAL. Every end leaves through the program core's `EndProgram`, which
// closes the serial line; before it closes, the heater is switched off ("H" and "0000") when
// the bridge has answered this run and the last power sent was not already "0000": a fatal
// error, Ctrl+Q or a request of the system to end never leaves the furnace heating.

#include "platform/emergency_words.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// The colour of a failure text: 13 with colours on (ColourSwitch not 0), else 15.
void FailureColour(TemperatureState& state);
// The programs' form: the soft-key line hidden, F1 to F10 off with empty labels.
void ClearSoftKeys(TemperatureState& state);

// Every trap off (only the key that ends the program is taken from here on), and the Menu key
// no longer switched on after a reply: the fatal ends begin here.
void BeginFatalEnd(TemperatureState& state);

// Every file closed, "< CR > abort program" at row 1, column 55, one key, the end.
[[noreturn]] void CloseAndAbort(TemperatureState& state);
// The fatal exit: the soft keys cleared, `lastReply` (as ShownReply shows it) and
// "F A T A L  E R R O R " at row 1, the alarm, then CloseAndAbort.
[[noreturn]] void AbortWithLastReply(TemperatureState& state);
// At row 1: `firstLine`, then "F A T A L  E R R O R ", the alarm, CloseAndAbort.
[[noreturn]] void EndWithFatalError(TemperatureState& state, std::string_view firstLine);
// The tail after a missing-file message: the alarm, then CloseAndAbort.
[[noreturn]] void AbortAfterFileError(TemperatureState& state);
// Ctrl+Q (and F10 " EXIT "): the soft keys cleared, every file closed, the end.
[[noreturn]] void QuitTemperatureProgram(TemperatureState& state);
// The system asks the program to end (a signal): the end without waiting for a key, the heater
// switched off first (bound to the platform's termination event at start-up).
[[noreturn]] void EndOnTermination(TemperatureState& state);

// The profile's last words before the line closes (see above). It is also the profile's
// `onFault`: every fatal end begins with it, so the heater is off before any message of a fault
// waits for the operator (and before the index-field error waits for Esc).
void SwitchHeaterOffAtEnd(core::ProgramCore& core);

// What the line carries if the process dies by a crash signal, when none of the program can run
// (platform/emergency_words.h): a stop, in case a bulk measurement is under way, then the
// heater's "H", half a second, "0000". Armed once the bridge has first answered, and kept until
// the line closes: sent again to a heater that is off, it changes nothing.
platform::EmergencyWords HeaterOffEmergencyWords();
void ArmHeaterOffOnCrash(TemperatureState& state);

}  // namespace therv_cryval
