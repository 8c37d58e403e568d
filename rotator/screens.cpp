/*
 * Runs the program's soft-key screens and the moves between them. A screen binds its keys from the
 * current state, waits until a handler has returned, and binds them all again; a handler that
 * calls Abandon leaves the screen instead, and RunContinuation starts the screen or clean-up it
 * named. Stop and the AUX and service Kill keys write "S" and drain the line at once, then leave
 * the repositioning to such a continuation. The done flags, the up/down state, the job number and
 * the current and previous field in the shared state carry the situation across these jumps.
 */
#include "rotator/screens.h"

#include <cmath>
#include <functional>

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzani12/status_line.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzorf/factor_dialog.h"
#include "measurement_library/tzorf/orientation_dialog.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"
#include "rotator/axis_measurement.h"
#include "rotator/console.h"
#include "rotator/exchange.h"
#include "rotator/field_control.h"
#include "rotator/settings.h"
#include "rotator/specimen.h"

namespace rotator {

using platform::Abandon;
using platform::Events;
using platform::TrapState;

namespace {

// One soft key of a screen's table: label, handler, on or off. A handler that returns ends the
// pass of the screen loop, which then rebuilds every key.
void SetKey(RomisState& state, int n, std::string_view label, bool enabled,
            std::function<void()> handler) {
  platform::Events& events = state.pc.events();
  // The handler is copied into the binding, while the state is held by reference and must outlive
  // it. The count rises only when the handler returns; one that abandons never wakes
  // WaitForHandler.
  events.bind(Events::FunctionKey(n), [&state, handler] {
    handler();
    ++state.handlersReturned;
  });
  state.pc.screen().setKeyLabel(n, label);
  events.setState(Events::FunctionKey(n), enabled ? TrapState::kOn : TrapState::kOff);
}

// Waits until one of the screen's key handlers has returned.
void WaitForHandler(RomisState& state) {
  // Comparing with the count at entry means nothing has to be reset between passes.
  const std::uint64_t before = state.handlersReturned;
  state.pc.waitUntil(platform::kForever, [&] { return state.handlersReturned != before; });
}

void EnableServiceCombination(RomisState& state) {
  state.pc.events().setState(state.service, TrapState::kOn);
}

void ShowUpDownState(RomisState& state) {
  if (state.upDownEnabled) {
    ShowUpDownEnabled(state);
  } else {
    ShowUpDownDisabled(state);
  }
}

void BlankRows(RomisState& state, int first, int last) {
  platform::Screen& screen = state.pc.screen();
  for (int row = first; row <= last; ++row) {
    screen.locate(row, 1);
    screen.print(std::string(80, ' '));
  }
}

// Keys whose measurement is not part of this program yet: pressing them changes nothing.
void NotYetAvailable() {}

// --- Main screen -------------------------------------------------------------------------

void LoadOrientationAndFactors(RomisState& state) {
  measurement::EditOrientationParameters(state.lib, state.orientation,
                                         measurement::kOrientationLoadMode);
  measurement::SelectAnisotropyFactors(state.lib, state.factors, measurement::kFactorLoadMode);
}

[[noreturn]] void MainScreenLoop(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  for (;;) {
    EnableServiceCombination(state);
    screen.showKeyLine(true);
    // The flags are indexed by soft key: 1 to 3 for the axes, 4 for the total susceptibility.
    const std::array<bool, 5>& done = state.doneFlags;
    for (int axis = 1; axis <= 3; ++axis) {
      std::string label = (done[axis] ? " *Ax" : "  Ax") + std::to_string(axis);
      // The axis is captured by value because the handler runs after this loop has ended. With
      // up/down disabled the key is blank and off.
      SetKey(state, axis, state.upDownEnabled ? label : " ", state.upDownEnabled, [&state, axis] {
        state.measurementJob = static_cast<std::int16_t>(axis);
        MeasureRotatorAxis(state);
      });
    }
    SetKey(state, 4, state.upDownEnabled ? (done[4] ? "*TSus3" : " TSus3") : " ",
           state.upDownEnabled, [&state] {
             CheckFieldCalibrated(state);
             MeasureTotalSusceptibility(state);
           });
    // Key 5 depends on how many of the four measurements are done. With 0 done it sets the field,
    // with 4 it evaluates; with axes 1 and 3 done the count is 2 and the key is blank and off, so
    // it cannot change the field halfway through a set. AskFieldOrEvaluate branches on
    // allMeasurementsDone, which therefore has to be updated in the same pass as the label.
    const int doneCount = done[1] + done[2] + done[3] + done[4];
    state.allMeasurementsDone = doneCount == 4;
    const bool fieldOrEval = doneCount == 0 || doneCount == 4;
    SetKey(state, 5, doneCount == 4 ? " Eval " : (doneCount == 0 ? " Field" : "      "),
           fieldOrEval, [&state] { AskFieldOrEvaluate(state); });
    SetKey(state, 6, "ActVol", true, [&state] { EditActualVolume(state); });
    SetKey(state, 7, " Help ", true, [&state] { ShowHelp(state); });
    // Bound but off while the screen waits for a key.
    SetKey(state, 8, " ", false, [&state] { StopMeasurement(state); });
    SetKey(state, 9, " Kill ", true, [&state] { KillMeasurement(state); });
    SetKey(state, 10, " Aux ", true, [] { Abandon(Continuation::kAuxScreen); });
    WaitForHandler(state);
  }
}

// A full entry reloads the settings, orientation and factors and forgets all finished
// measurements. Re-entry after a stop keeps the flags and the window, so only the interrupted
// measurement has to be repeated. Both reset the job number, which AfterStop uses to tell what was
// interrupted.
[[noreturn]] void MainScreen(RomisState& state, bool fullEntry) {
  platform::Screen& screen = state.pc.screen();
  if (fullEntry) {
    screen.setPalette(0, 0);
    LoadSettings(state);
    LoadOrientationAndFactors(state);
    ShowOnStatusLine(state, 39, "MAIN  ");
    screen.clearWindow();
    state.doneFlags = {};
  }
  ShowUpDownState(state);
  ShowFieldOnStatusLine(state);
  state.measurementJob = 0;
  state.measurementRunning = false;
  MainScreenLoop(state);
}

// --- Stop and Kill -----------------------------------------------------------------------

void AfterStop(RomisState& state) {
  LoadSettings(state);
  ShowOnStatusLine(state, 60, "Setting position");
  // The first "i" is sent while the measuring flag is still set, because the flag enters into the
  // reply time limit. It is cleared only then, and the second "i" runs with the ordinary limit.
  if (state.measuringFlag != 0) SendCommandAndWait(state, "i");
  state.measuringFlag = 0;
  SendCommandAndWait(state, "i");
  platform::Screen& screen = state.pc.screen();
  switch (state.measurementJob) {
    case 1:
    case 2:
    case 3:
      state.doneFlags[state.measurementJob] = false;
      // Each axis has its own result row: job 1 gives row 5, job 2 row 7 and job 3 row 9. The
      // other axes' rows stay on the screen.
      BlankRows(state, 2 * state.measurementJob + 3, 2 * state.measurementJob + 3);
      BlankRows(state, 23, 24);
      Abandon(Continuation::kMainScreenReentry);
    case 4:
      state.doneFlags[4] = false;
      BlankRows(state, 13, 24);
      Abandon(Continuation::kMainScreenReentry);
    // Job 0, which KillMeasurement sets on purpose, comes here: everything is cleared and the main
    // screen is entered in full, which also drops the done flags.
    default:
      screen.clearWindow();
      EnableUpDown(state);
      Abandon(Continuation::kMainScreen);
  }
}

// What the Kill keys of the AUX and service screens do once everything pending is discarded:
// the settings reloaded, the rotator set in position, automatic range, the field restored.
void SetUpAfterKill(RomisState& state, bool enableUpDown) {
  LoadSettings(state);
  // As in AfterStop, this "i" must go out before the measuring flag is cleared, so that it gets
  // the time limit of a running measurement.
  if (state.measuringFlag != 0) {
    ShowOnStatusLine(state, 60, "Setting position");
    SendCommandAndWait(state, "i");
  }
  if (enableUpDown) EnableUpDown(state);
  state.measuringFlag = 0;
  SendCommandAndWait(state, "R");
  measurement::WaitSeconds(state.lib, 1);
  SendCommandAndWait(state, "i");
  // The two differ when a field change was cut short, since AskFieldOrEvaluate updates
  // previousField only after SetField has returned. The last completed field is then set again.
  if (state.currentField != state.previousField) {
    state.currentField = state.previousField;
    SetField(state);
  }
  state.pc.screen().clearWindow();
}

void KillAuxJob(RomisState& state) {
  state.pc.files().close(4);
  ArmArrival(state);
  state.pc.serial().write("S");
  measurement::DrainSerialInput(state.lib);
  measurement::WaitSeconds(state.lib, 0.5f);
  Abandon(Continuation::kAfterAuxKill);
}

// --- AUX screen --------------------------------------------------------------------------

void RunOnPageTwo(RomisState& state, const std::function<void()>& dialog) {
  platform::Screen& screen = state.pc.screen();
  ClearSoftKeys(state.pc);
  const platform::CursorPosition cursor = screen.cursor();
  screen.setPages(2, 2);
  dialog();
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  screen.locate(cursor.row, cursor.column);
}

void ShowExecutionTime(RomisState& state) {
  // An execution time of 1.5 prints as "Exec.time:  1.50 [s]".
  state.pc.screen().print("Exec.time:" + platform::FormatUsing("###.##", state.executionTime) +
                          " [s]");
  measurement::WaitSeconds(state.lib, 0.7f);
}

void RunDirectCommandMenu(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  screen.clearWindow();
  screen.color(7, 0);
  ClearSoftKeys(pc);
  screen.showKeyLine(false);
  screen.locate(6, 24);
  screen.print("Enter Command:");
  const std::pair<int, const char*> entries[] = {
      {8, "<u>  up"},       {9, "<d>  down"},
      {10, "<i>  init"},    {12, "<E>  Enable"},
      {13, "<B>  disaBle"}, {15, "<Z>  Zeroing"},
      {17, "<F>  Field"},   {19, "<L>  List of Parameters"},
      {21, "<Q>  Quit"}};
  for (const auto& [row, text] : entries) {
    screen.locate(row, 24);
    screen.print(text);
    screen.newline();
    // Must follow the newline, because it works on the row above the cursor.
    HighlightMenuLetter(state);
  }
  // The reply time is printed beside the menu entry, so the row passed must match that entry's row
  // in the table above.
  auto timed = [&](const char* command, int row) {
    SendCommandAndWait(state, command);
    screen.locate(row, 42);
    ShowExecutionTime(state);
  };
  for (bool leave = false; !leave;) {
    platform::KeyEvent key = pc.waitKey();
    // Wipes the previous reply from the status line before the new key is handled.
    ShowOnStatusLine(state, 60, std::string(17, ' '));
    // Extended keys become 0, which matches no case; letters work in either case.
    const int letter = key.extended() ? 0 : std::toupper(key.ascii);
    switch (letter) {
      case 'U':
        timed("u", 8);
        break;
      case 'D':
        timed("d", 9);
        break;
      case 'I': {
        // Read before the command goes out. "i" also ends the disabled state, so the display and
        // the flag are brought in line once the reply has been handled.
        const bool wasDisabled = !state.upDownEnabled;
        timed("i", 10);
        if (wasDisabled) ShowUpDownEnabled(state);
        break;
      }
      case 'E':
        EnableUpDown(state);
        break;
      case 'B':
        DisableUpDown(state);
        break;
      case 'Z':
        timed("Z", 15);
        break;
      case 'F':
        screen.clearWindow();
        AskFieldOrEvaluate(state);
        // The field dialog and the file listing both overwrite or clear the menu, so the menu is
        // left afterwards rather than redrawn.
        leave = true;
        break;
      case 'L':
        ListParameterFiles(state);
        leave = true;
        break;
      case 'Q':
        leave = true;
        break;
      default:
        break;
    }
  }
  screen.showKeyLine(false);
  screen.clearWindow();
  ShowFieldOnStatusLine(state);
}

// The up/down keys 3 and 4 follow the current state on each pass, so a change made in the direct
// command menu shows as soon as that menu returns.
[[noreturn]] void AuxScreen(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  ArmArrival(state);
  ShowOnStatusLine(state, 39, " AUX");
  ShowUpDownState(state);
  ShowFieldOnStatusLine(state);
  for (;;) {
    EnableServiceCombination(state);
    screen.showKeyLine(true);
    SetKey(state, 1, " Bulk ", true, NotYetAvailable);
    SetKey(state, 2, " CStd ", true, NotYetAvailable);
    SetKey(state, 3, state.upDownEnabled ? "  Cal " : " ", state.upDownEnabled, NotYetAvailable);
    SetKey(state, 4, state.upDownEnabled ? "  Hol " : " ", state.upDownEnabled, NotYetAvailable);
    SetKey(state, 5, " Orpar", true, [&state] {
      RunOnPageTwo(state, [&state] {
        measurement::EditOrientationParameters(state.lib, state.orientation,
                                               measurement::kOrientationEditMode);
      });
    });
    SetKey(state, 6, " Anfac", true, [&state] {
      RunOnPageTwo(state, [&state] {
        measurement::SelectAnisotropyFactors(state.lib, state.factors,
                                             measurement::kFactorEditMode);
      });
    });
    SetKey(state, 7, " Help ", true, [&state] { ShowHelp(state); });
    SetKey(state, 8, " ACmd ", true, [&state] { RunDirectCommandMenu(state); });
    SetKey(state, 9, " Kill ", true, [&state] { KillAuxJob(state); });
    SetKey(state, 10, " Main ", true, [] { Abandon(Continuation::kMainScreen); });
    WaitForHandler(state);
  }
}

// --- Service screen ----------------------------------------------------------------------

void KillServiceJob(RomisState& state) {
  state.pc.files().close(4);
  // Reset here because Abandon skips whatever would have followed in the interrupted job.
  state.factoryMode = 0;
  state.pc.serial().write("S");
  measurement::DrainSerialInput(state.lib);
  ArmArrival(state);
  Abandon(Continuation::kAfterServiceKill);
}

[[noreturn]] void ServiceScreen(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  LoadSettings(state);
  ShowOnStatusLine(state, 39, "SERV");
  screen.locate(2, 1);
  screen.color(7, 0);
  screen.print(std::string(80, ' '));
  ShowUpDownState(state);
  ShowFieldOnStatusLine(state);
  for (;;) {
    screen.showKeyLine(true);
    // All ten keys first get an empty handler, so no binding of the previous screen survives; the
    // keys in use are then bound over it. A press on a blank key only causes another pass.
    for (int n = 1; n <= 10; ++n) SetKey(state, n, "      ", true, [] {});
    SetKey(state, 5, "DirCom", true, NotYetAvailable);
    SetKey(state, 6, "  Lst ", true, [&state] { ListParameterFiles(state); });
    SetKey(state, 9, " Kill ", true, [&state] { KillServiceJob(state); });
    SetKey(state, 10, " Main ", true, [&state] {
      SendCommandAndWait(state, "R");
      measurement::WaitSeconds(state.lib, 1);
      Abandon(Continuation::kMainScreen);
    });
    // Key 11 is bound without SetKey: it has no label, and pressing it does not raise the count,
    // so the loop keeps waiting.
    state.pc.events().bind(Events::FunctionKey(11), NotYetAvailable);
    state.pc.events().setState(Events::FunctionKey(11), TrapState::kOn);
    WaitForHandler(state);
  }
}

}  // namespace

// --- Shared pieces -----------------------------------------------------------------------

void ShowUpDownEnabled(RomisState& state) {
  // The 13 blanks cover columns 45 to 57, the exact width of " U/D" (4) and " DISABLED" (9)
  // written by ShowUpDownDisabled. Keep the two in step.
  ShowOnStatusLine(state, 45, std::string(13, ' '));
  state.upDownEnabled = true;
}

void ShowUpDownDisabled(RomisState& state) {
  state.upDownEnabled = false;
  // The text needs two colours, so the status line is selected here directly instead of through
  // ShowOnStatusLine. It has to be deselected at the end, or later output would not return to the
  // window.
  measurement::SelectStatusLine(state.lib, 1);
  platform::Screen& screen = state.pc.screen();
  screen.locate(1, 45);
  screen.color(16, 7);
  screen.print(" U/D");
  screen.color(0, 7);
  screen.print(" DISABLED");
  measurement::SelectStatusLine(state.lib, 0);
}

// The command is sent only if up/down is disabled; otherwise just a note is shown. The flag
// changes after the reply has been handled, so a zeroing error, which abandons, leaves it
// disabled.
void EnableUpDown(RomisState& state) {
  if (!state.upDownEnabled) {
    SendCommandAndWait(state, "i");
    ShowUpDownEnabled(state);
  } else {
    ShowOnStatusLine(state, 45, " U/D ENABLED");
  }
}

void DisableUpDown(RomisState& state) {
  SendCommandAndWait(state, "h");
  ShowUpDownDisabled(state);
}

// Brightens the second occurrence of the letter between the angle brackets. For "<u>  up" printed
// at column 24, the first "u" is at column 25 and the one coloured at column 29. The search is
// case-sensitive, which is why the table spells "disaBle" with a capital B. Without a second
// occurrence nothing is coloured.
void HighlightMenuLetter(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  const int row = screen.row() - 1;
  const std::string text = screen.rowText(row);
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos && first + 1 < text.size()) {
    const char letter = text[first + 1];
    const std::size_t one = text.find(letter);
    const std::size_t two = text.find(letter, one + 1);
    if (two != std::string::npos) {
      // The index counts from 0 and screen columns from 1.
      screen.locate(row, static_cast<int>(two) + 1);
      screen.color(15, 0);
      screen.print(std::string(1, letter));
      screen.color(7, 0);
    }
  }
  screen.locate(row + 1, 1);
}

void ShowHelp(RomisState& state) {
  state.viewer.savedCursor = state.pc.screen().cursor();
  state.viewer.fileName = "ROMIS.HLP";
  try {
    ViewTextFile(state.pc, state.viewer);
  } catch (const platform::RuntimeError&) {
    // Any runtime error from the viewer is reported as a missing file. The way out is the main
    // screen's full entry, even if help was opened from the AUX screen.
    platform::Screen& screen = state.pc.screen();
    screen.clearWindow();
    screen.print("####  MISSING FILE  ROMIS.HLP");
    screen.newline();
    SoundAlarm(state.pc);
    Pause(state.pc, 2);
    state.pc.events().setSoftKeys(TrapState::kOn);
    screen.showKeyLine(true);
    Abandon(Continuation::kMainScreen);
  }
}

// Key 8 is switched off first so that a second press cannot start this handler again during the
// drain. The job number is left alone, because AfterStop needs it to decide which result to
// discard.
void StopMeasurement(RomisState& state) {
  state.pc.events().setState(Events::FunctionKey(8), TrapState::kOff);
  state.pc.screen().setKeyLabel(8, " ");
  state.pc.serial().write("S");
  measurement::DrainSerialInput(state.lib);
  ArmArrival(state);
  Abandon(Continuation::kAfterStop);
}

void KillMeasurement(RomisState& state) {
  // Has to be cleared before StopMeasurement, which does not return. The job 0 makes AfterStop
  // discard all measurements and not just the current one.
  state.measurementJob = 0;
  if (state.currentField != state.previousField) {
    state.currentField = state.previousField;
    SetField(state);
  }
  StopMeasurement(state);
}

void EnterServiceScreen(RomisState& state) {
  state.pc.screen().clearWindow();
  Abandon(Continuation::kServiceScreen);
}

void ListParameterFiles(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  platform::Files& files = pc.files();
  const platform::CursorPosition cursor = screen.cursor();
  ClearSoftKeys(pc);
  screen.showKeyLine(false);
  screen.setPages(2, 2);
  screen.clearScreen();
  auto list = [&](const char* name, int channel, int recordLength) {
    screen.print(name);
    screen.newline();
    screen.newline();
    // The file is normally held open for random access on this channel, so it is closed and opened
    // again for reading line by line.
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
    files.close(channel);
    // Done after a failed listing too, since the rest of the program expects the channel to be
    // open for records. A file that has disappeared is created anew here.
    files.openRandom(channel,
                     channel == measurement::kPafaChannel ? "PAFA.SAV" : state.lib.settingsFileName,
                     recordLength, platform::RandomOpen::kCreateIfMissing);
  };
  list("PAFA.SAV", measurement::kPafaChannel, measurement::kPafaRecordLength);
  screen.newline();
  screen.newline();
  list(kRomisSettingsFile, state.lib.settingsChannel, 50);
  screen.locate(23, 1);
  screen.print("Press any key to continue");
  state.answerText = WaitAnyKey(pc).text();
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  screen.clearWindow();
  screen.locate(cursor.row, cursor.column);
}

void AskFieldOrEvaluate(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  // Key 5 of the main screen and the "F" command share this function; once all four measurements
  // are done it opens the specimen entry instead of asking for a field.
  if (state.allMeasurementsDone) {
    EnterSpecimen(state);
    return;
  }
  screen.color(7, 0);
  ClearSoftKeys(pc);
  screen.showKeyLine(false);
  float field = 0;
  do {
    screen.locate(17, 12);
    // The trailing blanks wipe a rejected answer before the cursor returns to the input column.
    screen.print("Enter Field [2 to 450 A/m]            ");
    screen.locate(17, 39);
    field = platform::InputNumber(pc, "");
  } while (field < kMinimumField || field > kMaximumField);
  // The limits are checked on the number as typed, and the fraction is dropped afterwards: 57.9
  // becomes 57.
  state.currentField = std::floor(field);
  screen.locate(17, 12);
  screen.print(std::string(38, ' '));
  screen.locate(17, 12);
  SetField(state);
  ShowLowFieldNote(state);
  // Only now is the new field the one to fall back on; a Kill during SetField still finds the old
  // value here.
  state.previousField = state.currentField;
  screen.clearWindow();
}

// No path returns to the caller normally: the screens loop until something abandons, and the
// clean-up steps end by abandoning to a screen. That is why the cases without a break do not run
// into each other.
void RunContinuation(RomisState& state, Continuation where) {
  switch (where) {
    case Continuation::kStartUp:
      // The start-up ends in the main screen's entry.
      Abandon(Continuation::kMainScreen);
    case Continuation::kMainScreen:
      MainScreen(state, true);
    case Continuation::kMainScreenReentry:
      MainScreen(state, false);
    case Continuation::kAuxScreen:
      AuxScreen(state);
    case Continuation::kServiceScreen:
      ServiceScreen(state);
    case Continuation::kAfterStop:
      AfterStop(state);
      break;
    case Continuation::kAfterAuxKill:
      // The AUX Kill also enables up/down again, while the service Kill leaves its state as it
      // was.
      SetUpAfterKill(state, true);
      Abandon(Continuation::kAuxScreen);
    case Continuation::kAfterServiceKill:
      SetUpAfterKill(state, false);
      Abandon(Continuation::kServiceScreen);
  }
  Abandon(Continuation::kMainScreen);
}

}  // namespace rotator
