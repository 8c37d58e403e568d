#pragma once
// POSIM's screens: the main screen with the fifteen-position series and the field, the AUX
// screen with the bridge's own jobs and the direct-command menu, the hidden service screen, and
// their Kill keys. Every screen is a loop that never returns; switching screens and abandoning
// go through the trampoline.

#include "core/screens.h"
#include "posim/state.h"

namespace posim {

// Runs the screen or the abandon continuation named; never returns normally.
[[noreturn]] void RunContinuation(PosimState& state, Continuation where);

// The soft keys of each screen as the state stands (labels, on or off, handlers).
core::KeyTable MainScreenKeys(PosimState& state);
core::KeyTable AuxScreenKeys(PosimState& state);
core::KeyTable ServiceScreenKeys(PosimState& state);

// The handlers the program binds beyond the screens' own tables.
void EnterServiceScreen(PosimState& state);
void AskFieldOrEvaluate(PosimState& state);
void RunDirectCommandMenu(PosimState& state);
[[noreturn]] void KillMeasurement(PosimState& state);
[[noreturn]] void KillAuxCommand(PosimState& state);
[[noreturn]] void KillServiceJob(PosimState& state);

}  // namespace posim
