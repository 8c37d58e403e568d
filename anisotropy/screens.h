#pragma once
// What the screens of ROMIS and POSIM share beyond the key loop: the AUX screens' dialog keys
// and the dialogs on text page 2, the direct-command menu and its parameter listing, and the
// service screen's name and direct-control terminal.

#include <functional>
#include <span>
#include <string_view>

#include "anisotropy/anisotropy_program.h"
#include "core/program_core.h"
#include "core/screens.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"

namespace anisotropy {

// The keys the AUX screens share: F5 " Orpar" and F6 " Anfac" (their dialogs on `orientation`
// and `factors`) and F7 " Help ".
void SetDialogAndHelpKeys(core::KeyTable& keys, core::ProgramCore& core,
                          measurement::Vector& orientation, measurement::FactorSelection& factors);

// The service screen's status line: "SERV" at column 39, row 2 blank.
void ShowServiceScreenName(core::ProgramCore& core);

// The service screen's direct-control terminal with the profile's differences, every soft key
// held while it runs; its end continues at the service screen's entry.
[[noreturn]] void RunServiceTerminal(AnisotropyProgram& core);

// The orientation parameters and the factor selection loaded from PAFA.SAV (the dialogs' load
// modes); a damaged PAFA.SAV ends the program with its message.
void LoadOrientationAndFactors(core::ProgramCore& core, measurement::Vector& orientation,
                               measurement::FactorSelection& factors);

// The orientation-parameter and factor dialogs in their edit modes, on text page 2 with the
// soft keys cleared; the cursor comes back where it was.
void RunOrientationParametersDialog(core::ProgramCore& core, measurement::Vector& orientation);
void RunAnisotropyFactorsDialog(core::ProgramCore& core, measurement::FactorSelection& factors);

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
void RunCommandMenu(core::ProgramCore& core, int titleRow, std::span<const MenuEntry> entries,
                    const std::function<void(int letter)>& act,
                    const std::function<void()>& fieldOrEvaluate);

// Lists PAFA.SAV and the program's settings file on page 2 until a key is pressed.
void ListParameterFiles(core::ProgramCore& core);

}  // namespace anisotropy
