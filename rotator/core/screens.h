#pragma once
// What the programs' screens share: a screen's soft keys as a table (a pure function of the
// program's state, so it is tested from a table), the one key loop every screen runs, the help
// key, the dialogs on text page 2, the parameter listing, and the rule of the abandon keys.

#include <array>
#include <functional>
#include <span>
#include <string>

#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"
#include "rotator/core/program_core.h"

namespace core {

struct SoftKey {
  std::string label = " ";
  bool enabled = false;
  std::function<void()> handler;  // none: the key only returns
};

// F1 to F10 with their labels, and F11, which has no label.
struct KeyTable {
  std::array<SoftKey, 11> keys;
  SoftKey& operator[](int n) { return keys[static_cast<std::size_t>(n - 1)]; }
  const SoftKey& operator[](int n) const { return keys[static_cast<std::size_t>(n - 1)]; }
};

// The keys the AUX screens share: F5 " Orpar" and F6 " Anfac" (their dialogs on `orientation`
// and `factors`) and F7 " Help ".
void SetDialogAndHelpKeys(KeyTable& keys, ProgramCore& core, measurement::Vector& orientation,
                          measurement::FactorSelection& factors);

// One pass of a screen's loop: F1 to F11 bound, labelled and switched as the table says, the
// key line shown; returns once one of the handlers has returned (the loop then builds the table
// afresh from the state the handler left).
void RunKeyPass(ProgramCore& core, const KeyTable& table);

// A screen's loop: `eachPass`, then a pass with the table `keys` gives, for ever. Handlers leave
// it by abandoning.
[[noreturn]] void RunScreenLoop(ProgramCore& core, const std::function<void()>& eachPass,
                                const std::function<KeyTable()>& keys);

// The service combination on again (the screens re-arm it on every pass).
void EnableServiceCombination(ProgramCore& core);

// The service screen's status line: "SERV" at column 39, row 2 blank.
void ShowServiceScreenName(ProgramCore& core);

// The abandon keys' rule: from the moment an abandon key is taken until its recovery exchange
// has finished and a screen has bound its keys again, every soft key is off and blank, so a key
// pressed meanwhile cannot start a second exchange inside the pending one. The program-wide
// keys stay as they are.
void HoldSoftKeysForRecovery(ProgramCore& core);

// A job's keys from its key press on: every soft key off and blank (the unlabelled F11 too) but
// F9 " Kill ", so no other job can start inside it.
void HoldSoftKeysButKill(ProgramCore& core);

// The service screen's direct-control terminal with the profile's differences, every soft key
// held while it runs; its end continues at the service screen's entry.
[[noreturn]] void RunServiceTerminal(ProgramCore& core);

// The abandon keys' first steps: the soft keys held, "S" written (its reply is not awaited but
// drained), the byte-arrival event armed, everything pending abandoned for `then`.
[[noreturn]] void StopAndAbandon(ProgramCore& core, Continuation then);

// The help key: the program's help file in the viewer; a missing one is reported and the main
// screen entered afresh.
void ShowHelp(ProgramCore& core);

// "Exec.time:" and the last exchange's time at the cursor, then 0.7 s.
void ShowExecutionTime(ProgramCore& core);

// The orientation parameters and the factor selection loaded from PAFA.SAV (the dialogs' load
// modes); a damaged PAFA.SAV ends the program with its message.
void LoadOrientationAndFactors(ProgramCore& core, measurement::Vector& orientation,
                               measurement::FactorSelection& factors);

// The orientation-parameter and factor dialogs in their edit modes, on text page 2 with the
// soft keys cleared; the cursor comes back where it was.
void RunOrientationParametersDialog(ProgramCore& core, measurement::Vector& orientation);
void RunAnisotropyFactorsDialog(ProgramCore& core, measurement::FactorSelection& factors);

// The direct-command menu: the working window cleared, the soft keys cleared and their line
// hidden, "Enter Command:" at `titleRow`, the program's entries and then "<F>  Field", "<L>  List
// of Parameters" and "<Q>  Quit" (rows 17, 19, 21) at column 24 with their letters highlighted.
// Each key, upper-cased (0 for an extended key), with the status line's reply blanked: F clears
// the window and runs `fieldOrEvaluate`, L lists the parameter files, Q leaves (each of the
// three leaves the menu); any other goes to `act`. Leaving puts the field back on the status
// line.
struct MenuEntry {
  int row;
  std::string_view text;
};
void RunCommandMenu(ProgramCore& core, int titleRow, std::span<const MenuEntry> entries,
                    const std::function<void(int letter)>& act,
                    const std::function<void()>& fieldOrEvaluate);

// Lists PAFA.SAV and the program's settings file on page 2 until a key is pressed.
void ListParameterFiles(ProgramCore& core);

}  // namespace core
