/*
 * Runs the screens as endless key loops whose handlers leave by Abandon, after which
 * RunContinuation is entered with the next screen or recovery step. The key tables are built from
 * the state, so labels and enabled keys follow doneFlags and upDownEnabled. Stop and Kill cut the
 * work short and leave it to a separate continuation to reload the settings, put the rotator in
 * position and choose the screen to enter. measurementJob and measuringFlag tell that recovery
 * what was interrupted.
 */
#include "romis/screens.h"

#include "anisotropy/screens.h"
#include "core/calibration.h"
#include "core/console.h"
#include "core/field_control.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzani12/status_line.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/control.h"
#include "romis/axis_measurement.h"
#include "romis/bulk.h"
#include "romis/calibration.h"
#include "romis/exchange.h"
#include "romis/factory_calibration.h"
#include "romis/holder.h"
#include "romis/settings.h"
#include "romis/specimen.h"

namespace romis {

using core::SoftKey;
using measurement::Command;
using platform::Abandon;

namespace {

void ShowUpDownState(RomisState& state) {
  if (state.upDownEnabled) {
    ShowUpDownEnabled(state);
  } else {
    ShowUpDownDisabled(state);
  }
}

// Written straight to the port with no wait for a reply, so it can cut into an exchange still
// under way; both callers drain the input afterwards.
void WriteStop(RomisState& state) {
  state.pc.serial().write(measurement::Encode(measurement::BridgeCommand::Of(Command::kStop)));
}

// No calibration, holder or factory measurement runs at a screen's entry: whatever way the
// last one was left by (a screen key, the service combination, a zeroing error, a write that
// failed), its modes end here. A factory mode left on would keep the potentiometer check off
// and make every later table write keep the gains and flags as held.
void EndMeasuringModes(RomisState& state) {
  state.factoryMode = 0;
  state.measuringFlag = 0;
}

// --- Main screen -------------------------------------------------------------------------

[[noreturn]] void MainScreen(RomisState& state, bool fullEntry) {
  platform::Screen& screen = state.pc.screen();
  // Only a full entry reloads the settings, clears the window and forgets the finished
  // measurements. A re-entry after a stopped measurement skips this, so the other results of the
  // specimen stay on the screen and stay marked as done.
  if (fullEntry) {
    screen.setPalette(0, 0);
    EndMeasuringModes(state);
    LoadSettings(state);
    anisotropy::LoadOrientationAndFactors(state, state.orientation, state.factors);
    core::ShowOnStatusLine(state.lib, 39, "MAIN  ");
    screen.clearWindow();
    state.doneFlags = {};
  }
  ShowUpDownState(state);
  core::ShowFieldOnStatusLine(state);
  // Cleared before any key can act, so a Stop with no measurement begun takes the default branch
  // of AfterStop.
  state.measurementJob = 0;
  state.measurementRunning = false;
  core::RunScreenLoop(
      state,
      [&state] {
        core::EnableServiceCombination(state);
        state.pc.screen().showKeyLine(true);
        const std::array<bool, 5>& done = state.doneFlags;
        // Index 0 of doneFlags is not used: 1 to 3 are the axes and 4 is the total susceptibility.
        // AskFieldOrEvaluate reads the combined flag to choose between evaluation and the field
        // question.
        state.allMeasurementsDone = done[1] && done[2] && done[3] && done[4];
      },
      [&state] { return MainScreenKeys(state); });
}

// --- Stop and Kill -----------------------------------------------------------------------

void AfterStop(RomisState& state) {
  // Soft keys are held first, because the exchanges below wait for replies and a key pressed
  // meanwhile must not start another job.
  core::HoldSoftKeysForRecovery(state);
  LoadSettings(state);
  core::ShowOnStatusLine(state.lib, 60, "Setting position");
  // An interrupted measurement gets one initialise more than an idle stop; the flag is cleared
  // only after that exchange has returned.
  if (state.measuringFlag != 0) SendCommandAndWait(state, Command::kInitialise);
  state.measuringFlag = 0;
  SendCommandAndWait(state, Command::kInitialise);
  // The job number decides how much is undone. Jobs 1 to 4 lose only their own done mark and rows,
  // then re-enter the main screen with the rest kept; with any other value the whole window is
  // cleared and the main screen starts afresh.
  switch (state.measurementJob) {
    case 1:
    case 2:
    case 3:
      state.doneFlags[state.measurementJob] = false;
      // Each axis has one result row: axis 1 is on row 5, axis 2 on row 2 * 2 + 3 = 7, axis 3 on
      // row 9.
      core::BlankRows(state.pc, 2 * state.measurementJob + 3, 2 * state.measurementJob + 3);
      core::BlankRows(state.pc, 23, 24);
      Abandon(Continuation::kMainScreenReentry);
    case 4:
      state.doneFlags[4] = false;
      core::BlankRows(state.pc, 13, 24);
      Abandon(Continuation::kMainScreenReentry);
    default:
      state.pc.screen().clearWindow();
      EnableUpDown(state);
      Abandon(Continuation::kMainScreen);
  }
}

// What the Kill keys of the AUX and service screens do once everything pending is discarded:
// the settings reloaded, the rotator set in position, automatic range, the field restored.
void SetUpAfterKill(RomisState& state, bool enableUpDown) {
  core::HoldSoftKeysForRecovery(state);
  LoadSettings(state);
  if (state.measuringFlag != 0) {
    core::ShowOnStatusLine(state.lib, 60, "Setting position");
    SendCommandAndWait(state, Command::kInitialise);
  }
  // Comes before measuringFlag is cleared and sends an initialise of its own only when up/down was
  // disabled. The service screen passes false and keeps the up/down state it had.
  if (enableUpDown) EnableUpDown(state);
  state.measuringFlag = 0;
  SendCommandAndWait(state, Command::kAutoRange);
  measurement::WaitSeconds(state.lib, 1);
  SendCommandAndWait(state, Command::kInitialise);
  core::RestorePreviousField(state);
  state.pc.screen().clearWindow();
}

void KillAuxJob(RomisState& state) {
  core::HoldSoftKeysForRecovery(state);
  state.pc.files().close(4);
  core::ArmArrival(state);
  WriteStop(state);
  // Drained after the stop, so that leftovers of the cut-off exchange are not taken for the reply
  // to the first command of SetUpAfterKill.
  measurement::DrainSerialInput(state.lib);
  measurement::WaitSeconds(state.lib, 0.5f);
  Abandon(Continuation::kAfterAuxKill);
}

void KillServiceJob(RomisState& state) {
  core::HoldSoftKeysForRecovery(state);
  state.pc.files().close(4);
  // Cleared before the recovery, which reloads the settings and the calibration table and should
  // no longer run as part of a factory calibration.
  state.factoryMode = 0;
  WriteStop(state);
  measurement::DrainSerialInput(state.lib);
  core::ArmArrival(state);
  Abandon(Continuation::kAfterServiceKill);
}

// --- AUX screen --------------------------------------------------------------------------

void RunDirectCommandMenu(RomisState& state) {
  static constexpr anisotropy::MenuEntry kEntries[] = {{8, "<u>  up"},       {9, "<d>  down"},
                                                       {10, "<i>  init"},    {12, "<E>  Enable"},
                                                       {13, "<B>  disaBle"}, {15, "<Z>  Zeroing"}};
  platform::Screen& screen = state.pc.screen();
  // Prints the execution time beside the command's menu entry, so the row passed in has to match
  // the row in kEntries: 8 for up, 9 for down, 10 for init, 15 for zeroing.
  auto timed = [&](Command command, int row) {
    SendCommandAndWait(state, command);
    screen.locate(row, 42);
    core::ShowExecutionTime(state);
  };
  anisotropy::RunCommandMenu(
      state, 6, kEntries,
      [&](int letter) {
        // The cases are capital letters, so the menu has to deliver its letters in upper case even
        // where the entry shows a small one.
        switch (letter) {
          case 'U':
            timed(Command::kUp, 8);
            break;
          case 'D':
            timed(Command::kDown, 9);
            break;
          case 'I': {
            // An initialise also enables up/down again, so the flag and the status text have to
            // follow when it was disabled before the exchange.
            const bool wasDisabled = !state.upDownEnabled;
            timed(Command::kInitialise, 10);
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
            timed(Command::kZero, 15);
            break;
          default:
            break;
        }
      },
      [&state] { AskFieldOrEvaluate(state); });
}

[[noreturn]] void AuxScreen(RomisState& state) {
  core::ArmArrival(state);
  core::ShowOnStatusLine(state.lib, 39, " AUX");
  ShowUpDownState(state);
  core::ShowFieldOnStatusLine(state);
  core::RunScreenLoop(
      state,
      [&state] {
        core::EnableServiceCombination(state);
        state.pc.screen().showKeyLine(true);
      },
      [&state] { return AuxScreenKeys(state); });
}

// --- Service screen ----------------------------------------------------------------------

[[noreturn]] void ServiceScreen(RomisState& state) {
  // Ends any factory calibration before the settings are loaded, also when the screen is entered
  // again after a Kill.
  EndMeasuringModes(state);
  LoadSettings(state);
  anisotropy::ShowServiceScreenName(state);
  ShowUpDownState(state);
  core::ShowFieldOnStatusLine(state);
  core::RunScreenLoop(
      state, [&state] { state.pc.screen().showKeyLine(true); },
      [&state] { return ServiceScreenKeys(state); });
}

}  // namespace

// --- Key tables ----------------------------------------------------------------------------

core::KeyTable MainScreenKeys(RomisState& state) {
  core::KeyTable keys;
  const std::array<bool, 5>& done = state.doneFlags;
  const bool upDown = state.upDownEnabled;
  // Axis keys are blank and off while up/down is disabled. Otherwise a star marks a finished axis:
  // with done[2] set, F2 reads " *Ax2" and still starts the measurement again.
  for (int axis = 1; axis <= 3; ++axis) {
    const std::string label = (done[axis] ? " *Ax" : "  Ax") + std::to_string(axis);
    // The axis is captured by value, since the handler runs long after this loop has ended.
    keys[axis] = {upDown ? label : " ", upDown,
                  [&state, axis] { MeasureRotatorAxis(state, axis); }};
  }
  keys[4] = {upDown ? (done[4] ? "*TSus3" : " TSus3") : " ", upDown, [&state] {
               core::CheckFieldCalibrated(state);
               MeasureTotalSusceptibility(state);
             }};
  // F5 has three faces: with 0 done it asks for the field, with 4 it evaluates, and with 1 to 3 it
  // is blank and off, so the field cannot be changed through it halfway through a specimen.
  const int doneCount = done[1] + done[2] + done[3] + done[4];
  keys[5] = {doneCount == 4 ? " Eval " : (doneCount == 0 ? " Field" : "      "),
             doneCount == 0 || doneCount == 4, [&state] { AskFieldOrEvaluate(state); }};
  keys[6] = {"ActVol", true, [&state] { EditActualVolume(state); }};
  keys[7] = {" Help ", true, [&state] { core::ShowHelp(state); }};
  keys[8] = {" ", false, [&state] { StopMeasurement(state); }};
  keys[9] = {" Kill ", true, [&state] { KillMeasurement(state); }};
  // Coming back from the AUX screen is a full entry, so switching there drops the measurements
  // finished so far.
  keys[10] = {" Aux ", true, [] { Abandon(Continuation::kAuxScreen); }};
  return keys;
}

core::KeyTable AuxScreenKeys(RomisState& state) {
  core::KeyTable keys;
  const bool upDown = state.upDownEnabled;
  keys[1] = {" Bulk ", true, [&state] { StartBulkMeasurement(state); }};
  keys[2] = {" CStd ", true, [&state] { EditCalibrationStandard(state); }};
  keys[3] = {upDown ? "  Cal " : " ", upDown, [&state] { RunUserCalibration(state); }};
  keys[4] = {upDown ? "  Hol " : " ", upDown, [&state] { MeasureHolder(state); }};
  anisotropy::SetDialogAndHelpKeys(keys, state, state.orientation, state.factors);
  keys[8] = {" ACmd ", true, [&state] { RunDirectCommandMenu(state); }};
  keys[9] = {" Kill ", true, [&state] { KillAuxJob(state); }};
  keys[10] = {" Main ", true, [] { Abandon(Continuation::kMainScreen); }};
  return keys;
}

core::KeyTable ServiceScreenKeys(RomisState& state) {
  core::KeyTable keys;
  // Gives all ten keys a blank label and an empty handler first; the four used here are then
  // overwritten.
  for (int n = 1; n <= 10; ++n) keys[n] = {"      ", true, {}};
  keys[5] = {"DirCom", true, [&state] { anisotropy::RunServiceTerminal(state); }};
  keys[6] = {"  Lst ", true, [&state] { anisotropy::ListParameterFiles(state); }};
  keys[9] = {" Kill ", true, [&state] { KillServiceJob(state); }};
  keys[10] = {" Main ", true, [&state] {
                // No other key may start anything inside the exchange that leaves the screen.
                core::HoldSoftKeysForRecovery(state);
                SendCommandAndWait(state, Command::kAutoRange);
                measurement::WaitSeconds(state.lib, 1);
                Abandon(Continuation::kMainScreen);
              }};
  // Has no label, so nothing on the key line announces the factory calibration.
  keys[11] = {"", true, [&state] { StartFactoryCalibration(state); }};
  return keys;
}

// --- Shared pieces -----------------------------------------------------------------------

void ShowUpDownEnabled(RomisState& state) {
  core::ShowOnStatusLine(state.lib, 45, std::string(13, ' '));
  state.upDownEnabled = true;
}

void ShowUpDownDisabled(RomisState& state) {
  state.upDownEnabled = false;
  // The text needs two colours, so the status line is selected here by hand and has to be given up
  // again with 0 at the end.
  measurement::SelectStatusLine(state.lib, 1);
  platform::Screen& screen = state.pc.screen();
  screen.locate(1, 45);
  screen.color(16, 7);
  screen.print(" U/D");
  screen.color(0, 7);
  screen.print(" DISABLED");
  measurement::SelectStatusLine(state.lib, 0);
}

// Enabling is done by an initialise; when already enabled, only the text is shown and the rotator
// is not moved.
void EnableUpDown(RomisState& state) {
  if (!state.upDownEnabled) {
    SendCommandAndWait(state, Command::kInitialise);
    ShowUpDownEnabled(state);
  } else {
    core::ShowOnStatusLine(state.lib, 45, " U/D ENABLED");
  }
}

void DisableUpDown(RomisState& state) {
  SendCommandAndWait(state, Command::kHaltUpDown);
  // The flag changes only once the halt exchange has returned, so it does not run ahead of the
  // rotator.
  ShowUpDownDisabled(state);
}

void EnableAuxKill(RomisState& state) {
  core::HoldSoftKeysButKill(state);
}

void StopMeasurement(RomisState& state) {
  core::StopAndAbandon(state, static_cast<core::Continuation>(Continuation::kAfterStop));
}

void KillMeasurement(RomisState& state) {
  // Off before the field is restored: that exchange waits for its reply too.
  core::HoldSoftKeysForRecovery(state);
  // Job 0 sends AfterStop into its default branch: a Kill drops all four measurements, where a
  // Stop drops only the running one.
  state.measurementJob = 0;
  core::RestorePreviousField(state);
  StopMeasurement(state);
}

void EnterServiceScreen(RomisState& state) {
  state.pc.screen().clearWindow();
  Abandon(Continuation::kServiceScreen);
}

void AskFieldOrEvaluate(RomisState& state) {
  // The specimen chain never comes back: it starts from the trampoline, with nothing of the
  // screen pending beneath it.
  if (state.allMeasurementsDone) Abandon(Continuation::kSpecimenEntry);
  core::AskField(state);
}

// The screens do not return, and AfterStop abandons in each of its branches. SetUpAfterKill does
// return, so its two cases name the next screen themselves.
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
      SetUpAfterKill(state, true);
      Abandon(Continuation::kAuxScreen);
    case Continuation::kAfterServiceKill:
      SetUpAfterKill(state, false);
      Abandon(Continuation::kServiceScreen);
    case Continuation::kSpecimenEntry:
      EnterSpecimen(state);
  }
  // Reached when a case comes back, such as the specimen entry, or when the value matches no case;
  // the main screen is the fallback.
  Abandon(Continuation::kMainScreen);
}

}  // namespace romis
