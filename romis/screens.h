#pragma once
// ROMIS's screens: the main screen with the specimen's four measurements, the auxiliary screen,
// the hidden service screen, the Stop and Kill keys and the direct-command menu. Every screen is
// a loop that never returns; switching screens and abandoning go through the trampoline.

#include "core/screens.h"
#include "romis/state.h"

namespace romis {

// Runs the screen or the abandon continuation named; never returns normally (the next one
// is reached by an abandon).
[[noreturn]] void RunContinuation(RomisState& state, Continuation where);

// The soft keys of each screen as the state stands (labels, on or off, handlers).
core::KeyTable MainScreenKeys(RomisState& state);
core::KeyTable AuxScreenKeys(RomisState& state);
core::KeyTable ServiceScreenKeys(RomisState& state);

// The soft keys of a job of the AUX screen: all of them off and blank but F9 " Kill ".
void EnableAuxKill(RomisState& state);

// The handlers the program binds beyond the screens' own tables.
void EnterServiceScreen(RomisState& state);
void StopMeasurement(RomisState& state);
void KillMeasurement(RomisState& state);
void AskFieldOrEvaluate(RomisState& state);

// The rotator's up/down state and its status-line text.
void EnableUpDown(RomisState& state);
void DisableUpDown(RomisState& state);
void ShowUpDownEnabled(RomisState& state);
void ShowUpDownDisabled(RomisState& state);

}  // namespace romis
