/*
 * Runs the programs' screens as a repeating pass: build a key table from the current state, bind
 * it, wait until a handler has returned, then start again. Handlers either return, which ends the
 * pass, or abandon to a continuation, which leaves the loop altogether. Dialogs and the parameter
 * listing borrow text page 2 and must give back page 1, the window of rows 3 to 24 and the cursor.
 * Work that must not be interrupted by another key first holds the soft keys, and the next pass
 * binds them again.
 */
#include "rotator/core/screens.h"

#include <cctype>

#include "measurement_library/tzani12/direct_terminal.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzorf/factor_dialog.h"
#include "measurement_library/tzorf/orientation_dialog.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/runtime_error.h"
#include "rotator/core/console.h"
#include "rotator/core/exchange.h"
#include "rotator/core/field_control.h"
#include "rotator/core/program_ends.h"
#include "rotator/core/viewer.h"

namespace core {

using platform::Events;
using platform::TrapState;

void RunKeyPass(ProgramCore& core, const KeyTable& table) {
  platform::Events& events = core.pc.events();
  platform::Screen& screen = core.pc.screen();
  for (int n = 1; n <= 11; ++n) {
    const SoftKey& key = table[n];
    // The handler is copied into the binding, because the binding outlasts this call while the
    // table may be a temporary, as it is in RunScreenLoop.
    std::function<void()> handler = key.handler;
    events.bind(Events::FunctionKey(n), [&core, handler] {
      if (handler) handler();
      // Counted after the handler, so one that abandons never reaches this line. A key without a
      // handler still counts, and so ends the pass.
      ++core.handlersReturned;
    });
    if (n <= 10) screen.setKeyLabel(n, key.label);
    events.setState(Events::FunctionKey(n), key.enabled ? TrapState::kOn : TrapState::kOff);
  }
  const std::uint64_t before = core.handlersReturned;
  // Tested for a change, not for a step of exactly one: with before at 7, a count of 8 or of 9
  // ends the wait.
  core.pc.waitUntil(platform::kForever, [&] { return core.handlersReturned != before; });
}

void RunScreenLoop(ProgramCore& core, const std::function<void()>& eachPass,
                   const std::function<KeyTable()>& keys) {
  for (;;) {
    // eachPass may be empty, but keys must be callable. The table is built after eachPass has run,
    // so it reflects whatever that changed.
    if (eachPass) eachPass();
    RunKeyPass(core, keys());
  }
}

void EnableServiceCombination(ProgramCore& core) {
  core.pc.events().setState(core.service, TrapState::kOn);
}

void ShowServiceScreenName(ProgramCore& core) {
  platform::Screen& screen = core.pc.screen();
  ShowOnStatusLine(core.lib, 39, "SERV");
  screen.locate(2, 1);
  screen.color(7, 0);
  screen.print(std::string(platform::kScreenColumns, ' '));
}

void HoldSoftKeysForRecovery(ProgramCore& core) {
  ClearSoftKeys(core.pc);
  core.pc.events().setState(Events::FunctionKey(11), TrapState::kOff);
}

void HoldSoftKeysButKill(ProgramCore& core) {
  // Everything is switched off first and F9 on again afterwards; the other order would lose the
  // Kill key. No handler is bound here, so F9 runs the one the current pass gave it.
  HoldSoftKeysForRecovery(core);
  core.pc.screen().setKeyLabel(9, " Kill ");
  core.pc.events().setState(Events::FunctionKey(9), TrapState::kOn);
}

void RunServiceTerminal(ProgramCore& core) {
  HoldSoftKeysForRecovery(core);
  measurement::RunDirectControlTerminal(core.lib, core.profile.service.terminal);
  platform::Abandon(core.profile.service.screen);
}

void StopAndAbandon(ProgramCore& core, Continuation then) {
  HoldSoftKeysForRecovery(core);
  core.pc.serial().write(
      measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
  // Drained before arming, so that bytes already received for the stopped exchange do not raise
  // the arrival event for the continuation.
  measurement::DrainSerialInput(core.lib);
  ArmArrival(core);
  platform::Abandon(then);
}

void ShowHelp(ProgramCore& core) {
  core.viewer.savedCursor = core.pc.screen().cursor();
  core.viewer.fileName = std::string(core.profile.helpFile);
  try {
    ViewTextFile(core.pc, core.viewer, core.profile.viewer);
  } catch (const platform::RuntimeError&) {
    platform::Screen& screen = core.pc.screen();
    screen.clearWindow();
    screen.print("####  MISSING FILE  " + std::string(core.profile.helpFile));
    screen.newline();
    SoundAlarm(core.pc);
    Pause(core.pc, 2);
    core.pc.events().setSoftKeys(TrapState::kOn);
    screen.showKeyLine(true);
    // Abandoning instead of returning means the interrupted key pass is not resumed; the main
    // screen builds its own.
    platform::Abandon(core.profile.mainScreen);
  }
}

void ShowExecutionTime(ProgramCore& core) {
  core.pc.screen().print("Exec.time:" + platform::FormatUsing("###.##", core.executionTime) +
                         " [s]");
  measurement::WaitSeconds(core.lib, 0.7f);
}

namespace {

void RunOnPageTwo(ProgramCore& core, const std::function<void()>& dialog) {
  platform::Screen& screen = core.pc.screen();
  ClearSoftKeys(core.pc);
  // The cursor is read while page 1 is still active and set last, after the page and the window
  // are back, so the caller goes on printing where it stopped.
  const platform::CursorPosition cursor = screen.cursor();
  screen.setPages(2, 2);
  dialog();
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  screen.locate(cursor.row, cursor.column);
}

// PAFA.SAV read or written by a dialog; a file damaged since the start ends the program.
template <class Dialog>
void WithPafa(ProgramCore& core, Dialog dialog) {
  try {
    dialog();
  } catch (const platform::FileError&) {
    // An exception from the dialog skips the restoring lines of RunOnPageTwo, so page 1 and its
    // window are brought back here; otherwise the closing message could appear on the dialog's
    // page.
    core.pc.screen().setPages(1, 1);
    core.pc.screen().viewPrint(3, 24);
    AbortFileDamaged(core, "PAFA.SAV");
  }
}

}  // namespace

void SetDialogAndHelpKeys(KeyTable& keys, ProgramCore& core, measurement::Vector& orientation,
                          measurement::FactorSelection& factors) {
  // The handlers hold references, so core, orientation and factors must live as long as the keys
  // stay bound. Entries other than 5, 6 and 7 are left as the caller set them.
  keys[5] = {" Orpar", true,
             [&core, &orientation] { RunOrientationParametersDialog(core, orientation); }};
  keys[6] = {" Anfac", true, [&core, &factors] { RunAnisotropyFactorsDialog(core, factors); }};
  keys[7] = {" Help ", true, [&core] { ShowHelp(core); }};
}

void LoadOrientationAndFactors(ProgramCore& core, measurement::Vector& orientation,
                               measurement::FactorSelection& factors) {
  // Both loads share one guard: if the orientation parameters cannot be read, the factors are not
  // tried.
  WithPafa(core, [&] {
    measurement::EditOrientationParameters(core.lib, orientation,
                                           measurement::kOrientationLoadMode);
    measurement::SelectAnisotropyFactors(core.lib, factors, measurement::kFactorLoadMode);
  });
}

void RunOrientationParametersDialog(ProgramCore& core, measurement::Vector& orientation) {
  RunOnPageTwo(core, [&] {
    WithPafa(core, [&] {
      measurement::EditOrientationParameters(core.lib, orientation,
                                             measurement::kOrientationEditMode);
    });
  });
}

void RunAnisotropyFactorsDialog(ProgramCore& core, measurement::FactorSelection& factors) {
  RunOnPageTwo(core, [&] {
    WithPafa(core, [&] {
      measurement::SelectAnisotropyFactors(core.lib, factors, measurement::kFactorEditMode);
    });
  });
}

void RunCommandMenu(ProgramCore& core, int titleRow, std::span<const MenuEntry> entries,
                    const std::function<void(int letter)>& act,
                    const std::function<void()>& fieldOrEvaluate) {
  // These rows are printed after the program's own entries, which therefore have to keep clear of
  // 17, 19 and 21.
  static constexpr MenuEntry kCommon[] = {
      {17, "<F>  Field"}, {19, "<L>  List of Parameters"}, {21, "<Q>  Quit"}};
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.clearWindow();
  screen.color(7, 0);
  ClearSoftKeys(pc);
  screen.showKeyLine(false);
  screen.locate(titleRow, 24);
  screen.print("Enter Command:");
  for (std::span<const MenuEntry> list : {entries, std::span<const MenuEntry>(kCommon)}) {
    for (const MenuEntry& entry : list) {
      screen.locate(entry.row, 24);
      screen.print(entry.text);
      screen.newline();
      HighlightMenuLetter(pc);
    }
  }
  for (bool leave = false; !leave;) {
    const platform::KeyEvent key = pc.waitKey();
    ShowOnStatusLine(core.lib, 60, std::string(measurement::kStatusTextLength, ' '));
    // The cast matters because toupper is undefined for negative char values, which characters
    // above 127 can be. Typing f gives 'F'; an extended key gives 0, whatever its scan code.
    const int letter = key.extended() ? 0 : std::toupper(static_cast<unsigned char>(key.ascii));
    switch (letter) {
      case 'F':
        screen.clearWindow();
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
        // The menu stays open after act, which must accept 0 and letters it does not know. F, L
        // and Q never reach it, so a program cannot use them for its own entries.
        act(letter);
        break;
    }
  }
  screen.showKeyLine(false);
  screen.clearWindow();
  ShowFieldOnStatusLine(core);
}

void ListParameterFiles(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  platform::Files& files = pc.files();
  const platform::CursorPosition cursor = screen.cursor();
  // F11 too: the service screen's factory calibration may not start on the listing's page.
  HoldSoftKeysForRecovery(core);
  screen.showKeyLine(false);
  screen.setPages(2, 2);
  screen.clearScreen();
  auto list = [&](std::string_view name, int channel, int recordLength) {
    screen.print(name);
    screen.newline();
    screen.newline();
    // The channel is in use for random access, so it is closed before the same file is opened on
    // it for reading line by line.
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
    // Reached after a full listing and after a file error alike. Reopening for random access with
    // the same record length lets later record reads and writes find the channel as before; a file
    // that has vanished is created anew, without its records.
    files.close(channel);
    files.openRandom(channel, name, recordLength, platform::RandomOpen::kCreateIfMissing);
  };
  list("PAFA.SAV", measurement::kPafaChannel, measurement::kPafaRecordLength);
  screen.newline();
  screen.newline();
  list(core.lib.settingsFileName, core.lib.settingsChannel, 50);
  screen.locate(23, 1);
  screen.print("Press any key to continue");
  core.answerText = WaitAnyKey(pc, core.profile.console).text();
  // Page, window and clearing come first and the cursor last, so that none of them can move it
  // away from the saved position.
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  screen.clearWindow();
  screen.locate(cursor.row, cursor.column);
}

}  // namespace core
