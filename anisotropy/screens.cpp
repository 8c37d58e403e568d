/*
 * Draws and runs the shared text screens of the measuring programs, switching between text page 1,
 * where the working window is rows 3 to 24, and text page 2, where dialogs and listings appear.
 * The soft keys open the two PAFA.SAV dialogs through a page switch wrapped around a file guard,
 * while the start-up load uses the guard alone. The command menu is a blocking key loop that hands
 * unknown letters to its caller and ends by restoring the field display. The parameter listing
 * borrows the channels on which the program keeps its files open, and gives them back in random
 * mode.
 */
#include "anisotropy/screens.h"

#include <cctype>

#include "core/console.h"
#include "core/field_control.h"
#include "core/program_ends.h"
#include "measurement_library/tzani12/direct_terminal.h"
#include "measurement_library/tzorf/factor_dialog.h"
#include "measurement_library/tzorf/orientation_dialog.h"
#include "measurement_library/tzorf/pafa.h"
#include "measurement_library/wire.h"
#include "platform/control.h"
#include "platform/runtime_error.h"

namespace anisotropy {

void ShowServiceScreenName(core::ProgramCore& core) {
  platform::Screen& screen = core.pc.screen();
  core::ShowOnStatusLine(core.lib, 39, "SERV");
  screen.locate(2, 1);
  screen.color(7, 0);
  screen.print(std::string(platform::kScreenColumns, ' '));
}

// The keys are held before the terminal starts, so no soft key can open another screen inside it.
// Abandon does not come back, which is what lets this function be declared as never returning.
void RunServiceTerminal(AnisotropyProgram& core) {
  core::HoldSoftKeysForRecovery(core);
  measurement::RunDirectControlTerminal(core.lib, core.anisotropyProfile.service.terminal);
  platform::Abandon(core.anisotropyProfile.service.screen);
}

namespace {

// The cursor is read before the page switch and put back last, after the view has been set, so the
// caller goes on printing where it stopped. The restoring lines run only when `dialog` returns
// normally; a file error is therefore caught inside it, by WithPafa.
void RunOnPageTwo(core::ProgramCore& core, const std::function<void()>& dialog) {
  platform::Screen& screen = core.pc.screen();
  core::ClearSoftKeys(core.pc);
  const platform::CursorPosition cursor = screen.cursor();
  screen.setPages(2, 2);
  dialog();
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  screen.locate(cursor.row, cursor.column);
}

// PAFA.SAV read or written by a dialog; a file damaged since the start ends the program.
template <class Dialog>
void WithPafa(core::ProgramCore& core, Dialog dialog) {
  try {
    dialog();
  } catch (const platform::FileError&) {
    // The error may have struck while page 2 was showing, and RunOnPageTwo gets no chance to
    // switch back. Page 1 and its window are restored here so that the closing message appears
    // there.
    core.pc.screen().setPages(1, 1);
    core.pc.screen().viewPrint(3, 24);
    core::AbortFileDamaged(core, "PAFA.SAV");
  }
}

}  // namespace

void SetDialogAndHelpKeys(core::KeyTable& keys, core::ProgramCore& core,
                          measurement::Vector& orientation, measurement::FactorSelection& factors) {
  // The handlers hold references, so `core`, `orientation` and `factors` must outlive the key
  // table.
  keys[5] = {" Orpar", true,
             [&core, &orientation] { RunOrientationParametersDialog(core, orientation); }};
  keys[6] = {" Anfac", true, [&core, &factors] { RunAnisotropyFactorsDialog(core, factors); }};
  keys[7] = {" Help ", true, [&core] { core::ShowHelp(core); }};
}

void LoadOrientationAndFactors(core::ProgramCore& core, measurement::Vector& orientation,
                               measurement::FactorSelection& factors) {
  // One guard covers both loads: if the orientation parameters fail, the factors are not
  // attempted.
  WithPafa(core, [&] {
    measurement::EditOrientationParameters(core.lib, orientation,
                                           measurement::kOrientationLoadMode);
    measurement::SelectAnisotropyFactors(core.lib, factors, measurement::kFactorLoadMode);
  });
}

void RunOrientationParametersDialog(core::ProgramCore& core, measurement::Vector& orientation) {
  RunOnPageTwo(core, [&] {
    WithPafa(core, [&] {
      measurement::EditOrientationParameters(core.lib, orientation,
                                             measurement::kOrientationEditMode);
    });
  });
}

void RunAnisotropyFactorsDialog(core::ProgramCore& core, measurement::FactorSelection& factors) {
  RunOnPageTwo(core, [&] {
    WithPafa(core, [&] {
      measurement::SelectAnisotropyFactors(core.lib, factors, measurement::kFactorEditMode);
    });
  });
}

void RunCommandMenu(core::ProgramCore& core, int titleRow, std::span<const MenuEntry> entries,
                    const std::function<void(int letter)>& act,
                    const std::function<void()>& fieldOrEvaluate) {
  // These rows are fixed, so a program's own entries and `titleRow` have to stay clear of 17, 19
  // and 21.
  static constexpr MenuEntry kCommon[] = {
      {17, "<F>  Field"}, {19, "<L>  List of Parameters"}, {21, "<Q>  Quit"}};
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.clearWindow();
  screen.color(7, 0);
  core::ClearSoftKeys(pc);
  screen.showKeyLine(false);
  screen.locate(titleRow, 24);
  screen.print("Enter Command:");
  for (std::span<const MenuEntry> list : {entries, std::span<const MenuEntry>(kCommon)}) {
    for (const MenuEntry& entry : list) {
      screen.locate(entry.row, 24);
      screen.print(entry.text);
      screen.newline();
      core::HighlightMenuLetter(pc);
    }
  }
  for (bool leave = false; !leave;) {
    const platform::KeyEvent key = pc.waitKey();
    core::ShowOnStatusLine(core.lib, 60, std::string(measurement::kStatusTextLength, ' '));
    // An extended key has no character and becomes 0, so `act` must accept 0 as well as letters it
    // does not know. The cast keeps characters above 127 from reaching toupper as negative values,
    // for which it is undefined. Typing "f" gives 'F'.
    const int letter = key.extended() ? 0 : std::toupper(static_cast<unsigned char>(key.ascii));
    switch (letter) {
      case 'F':
        screen.clearWindow();
        // The callback runs while the menu is still active, and the window is cleared again after
        // the loop, so whatever it prints there does not outlast its return.
        fieldOrEvaluate();
        leave = true;
        break;
      case 'L':
        ListParameterFiles(core);
        leave = true;
        break;
      case 'Q':
        leave = true;
        break;
      default:
        // The loop goes on without redrawing the menu, so an action that overwrites the window
        // also removes the command list.
        act(letter);
        break;
    }
  }
  screen.showKeyLine(false);
  screen.clearWindow();
  core::ShowFieldOnStatusLine(core);
}

void ListParameterFiles(core::ProgramCore& core) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  platform::Files& files = pc.files();
  const platform::CursorPosition cursor = screen.cursor();
  // F11 too: the service screen's factory calibration may not start on the listing's page.
  core::HoldSoftKeysForRecovery(core);
  screen.showKeyLine(false);
  screen.setPages(2, 2);
  screen.clearScreen();
  // Reads one file as text on the channel that normally holds it open for records. The channel is
  // closed first because it cannot be opened twice, and is reopened with `recordLength` afterwards
  // so that later record access finds it as before.
  auto list = [&](std::string_view name, int channel, int recordLength) {
    screen.print(name);
    screen.newline();
    screen.newline();
    files.close(channel);
    try {
      files.openInput(channel, name);
      while (!files.atEnd(channel)) {
        screen.print(files.readLine(channel));
        screen.newline();
      }
    } catch (const platform::FileError&) {
      // Both files were there at start-up; one gone since shows as an empty listing.
    }
    // Reached after a complete listing and after a failed one alike. The random open creates a
    // missing file, so a file that vanished exists again, empty, once it has been listed.
    files.close(channel);
    files.openRandom(channel, name, recordLength, platform::RandomOpen::kCreateIfMissing);
  };
  list("PAFA.SAV", measurement::kPafaChannel, measurement::kPafaRecordLength);
  screen.newline();
  screen.newline();
  list(core.lib.settingsFileName, core.lib.settingsChannel, 50);
  screen.locate(23, 1);
  screen.print("Press any key to continue");
  core::WaitAnyKey(pc, core.profile.console);
  // Page 1 comes back before the window is set and cleared, so the clearing falls on the working
  // page; the cursor is placed last because the steps before it may move it.
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  screen.clearWindow();
  screen.locate(cursor.row, cursor.column);
}

}  // namespace anisotropy
