#pragma once
// ROMIS's screens: the main screen with the specimen's four measurements, the auxiliary screen,
// the hidden service screen, the Stop and Kill keys and the direct-command menu. Every screen is
// a loop that never returns; switching screens and abandoning go through the trampoline.

#include "rotator/state.h"

namespace rotator {

// Runs the screen or the abandon continuation named; never returns normally (the next one
// is reached by an abandon).
void RunContinuation(RomisState& state, Continuation where);

// The handlers the program binds beyond the screens' own tables.
void EnterServiceScreen(RomisState& state);
void StopMeasurement(RomisState& state);
void KillMeasurement(RomisState& state);
void AskFieldOrEvaluate(RomisState& state);

// The help key of the screens and the specimen entry.
void ShowHelp(RomisState& state);

// The rotator's up/down state and its status-line text.
void EnableUpDown(RomisState& state);
void DisableUpDown(RomisState& state);
void ShowUpDownEnabled(RomisState& state);
void ShowUpDownDisabled(RomisState& state);

// Lists PAFA.SAV and ROMIS.SAV on page 2 until a key is pressed.
void ListParameterFiles(RomisState& state);

// Puts the menu entry's letter (the one between the angle brackets) in bright white at its
// second occurrence in the row above the cursor; the cursor goes to the start of the row.
void HighlightMenuLetter(RomisState& state);

}  // namespace rotator
