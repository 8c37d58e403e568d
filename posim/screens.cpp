#include "posim/screens.h"

#include <string>

#include "anisotropy/screens.h"
#include "core/calibration.h"
#include "core/console.h"
#include "core/field_control.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/control.h"
#include "posim/bulk.h"
#include "posim/calibration.h"
#include "posim/exchange.h"
#include "posim/series.h"
#include "posim/service.h"
#include "posim/settings.h"
#include "posim/specimen.h"

namespace posim {

using measurement::Command;
using platform::Abandon;

namespace {

constexpr const char* kBlankLabel = "      ";

// No factory calibration runs at a screen's entry: whatever way the last one was left by (the
// service combination, the unrecognised reply, a write that failed), its mode ends here. Left
// on, it would keep the potentiometer check off for the rest of the run.
void EndFactoryMode(PosimState& state) {
  state.factoryMode = 0;
}

// --- Main screen -------------------------------------------------------------------------

[[noreturn]] void MainScreen(PosimState& state) {
  platform::Screen& screen = state.pc.screen();
  EndFactoryMode(state);
  screen.setPalette(0, 0);
  LoadSettings(state);
  anisotropy::LoadOrientationAndFactors(state, state.orientation, state.factors);
  state.nominalVolume = state.orientation(6);
  core::ShowOnStatusLine(state.lib, 39, "MAIN  ");
  core::ShowFieldOnStatusLine(state);
  core::RunScreenLoop(
      state,
      [&state] {
        platform::Screen& s = state.pc.screen();
        s.clearWindow();
        // A handler abandoned with the key line hidden (a refused field) must not leave the
        // keys working unseen.
        s.showKeyLine(true);
      },
      [&state] { return MainScreenKeys(state); });
}

// --- AUX screen --------------------------------------------------------------------------

[[noreturn]] void AuxScreen(PosimState& state) {
  platform::Screen& screen = state.pc.screen();
  EndFactoryMode(state);
  core::ArmArrival(state);
  screen.setPages(1, 1);
  screen.viewPrint(3, 24);
  screen.setPalette(0, 0);
  screen.color(7, 0);
  core::ShowOnStatusLine(state.lib, 39, " AUX");
  core::ShowFieldOnStatusLine(state);
  core::RunScreenLoop(
      state,
      [&state] {
        state.pc.screen().clearWindow();
        state.pc.screen().showKeyLine(true);
      },
      [&state] { return AuxScreenKeys(state); });
}

// --- Service screen ----------------------------------------------------------------------

[[noreturn]] void ServiceScreen(PosimState& state) {
  EndFactoryMode(state);
  LoadSettings(state);
  anisotropy::ShowServiceScreenName(state);
  core::RunScreenLoop(
      state, [&state] { state.pc.screen().showKeyLine(true); },
      [&state] { return ServiceScreenKeys(state); });
}

void LeaveServiceScreen(PosimState& state) {
  // No other key may start anything inside the exchange that leaves the screen.
  core::HoldSoftKeysForRecovery(state);
  SendCommandAndWait(state, Command::kAutoRange);
  state.manualRange = 0;
  measurement::WaitSeconds(state.lib, 1);
  Abandon(Continuation::kMainScreen);
}

// --- Kill --------------------------------------------------------------------------------

void AfterAuxKill(PosimState& state) {
  core::HoldSoftKeysForRecovery(state);
  platform::Screen& screen = state.pc.screen();
  screen.setPages(1, 1);
  screen.setPalette(0, 0);
  screen.setPalette(7, 7);
  // A job abandoned here leaves nothing of its own in memory (the user calibration's gain 1 and
  // rated flag): the settings and the table as the files hold them.
  LoadSettings(state);
  SendCommandAndWait(state, Command::kAutoRange);
}

void AfterServiceKill(PosimState& state) {
  core::HoldSoftKeysForRecovery(state);
  state.factoryMode = 0;
  LoadSettings(state);
  core::RestorePreviousField(state);
  // The bulk test may have left its measurement area as the window.
  state.pc.screen().viewPrint(3, 24);
  state.pc.screen().clearWindow();
}

}  // namespace

// --- Key tables ----------------------------------------------------------------------------

core::KeyTable MainScreenKeys(PosimState& state) {
  core::KeyTable keys;
  keys[1] = {" 15dir", true, [&state] { RunFifteenPositionSeries(state); }};
  // The series switches it on with " Corr ".
  keys[2] = {kBlankLabel, false, [&state] { RepeatPosition(state); }};
  keys[3] = {kBlankLabel, true, {}};
  keys[4] = {kBlankLabel, true, {}};
  const bool seriesRunning = state.positionCounter >= 1 && state.positionCounter <= kPositionCount;
  if (state.seriesComplete) {
    keys[5] = {" Eval ", true, [&state] { AskFieldOrEvaluate(state); }};
  } else {
    keys[5] = {seriesRunning ? kBlankLabel : " Field", !seriesRunning,
               [&state] { AskFieldOrEvaluate(state); }};
  }
  keys[6] = {"ActVol", true, [&state] { EditActualVolume(state); }};
  keys[7] = {" Help ", true, [&state] { core::ShowHelp(state); }};
  keys[8] = {kBlankLabel, true, {}};
  keys[9] = {" Kill ", true, [&state] { KillMeasurement(state); }};
  keys[10] = {" Aux  ", true, [] { Abandon(Continuation::kAuxScreen); }};
  return keys;
}

core::KeyTable AuxScreenKeys(PosimState& state) {
  core::KeyTable keys;
  keys[1] = {" Bulk ", true, [&state] { StartBulkMeasurement(state); }};
  keys[2] = {" Etal ", true, [&state] { EditCalibrationStandard(state); }};
  keys[3] = {"  Cal ", true, [&state] { RunUserCalibration(state); }};
  keys[4] = {"  Hol ", true, [&state] { MeasureHolder(state); }};
  anisotropy::SetDialogAndHelpKeys(keys, state, state.orientation, state.factors);
  keys[8] = {" Acmd ", true, [&state] { RunDirectCommandMenu(state); }};
  keys[9] = {" Kill ", true, [&state] { KillAuxCommand(state); }};
  keys[10] = {" Main ", true, [] { Abandon(Continuation::kMainScreen); }};
  return keys;
}

core::KeyTable ServiceScreenKeys(PosimState& state) {
  core::KeyTable keys;
  for (int n = 1; n <= 10; ++n) keys[n] = {kBlankLabel, true, {}};
  const bool automatic = state.manualRange == 0;
  keys[1] = {automatic ? "Range " : "RANGE" + std::to_string(state.manualRange), true,
             [&state] { CycleManualRange(state); }};
  keys[2] = {automatic ? " AUTO " : " Auto ", true, [&state] { SelectAutoRange(state); }};
  keys[3] = {" Tbulk", true, [&state] { RunBridgeBulkTest(state); }};
  keys[5] = {"Dircom", true, [&state] { anisotropy::RunServiceTerminal(state); }};
  keys[6] = {"  Lst ", true, [&state] { anisotropy::ListParameterFiles(state); }};
  keys[9] = {" Kill ", true, [&state] { KillServiceJob(state); }};
  keys[10] = {" Main ", true, [&state] { LeaveServiceScreen(state); }};
  keys[11] = {"", true, [&state] { StartFactoryCalibration(state); }};
  return keys;
}

// --- Handlers ------------------------------------------------------------------------------

void EnterServiceScreen(PosimState& state) {
  // Whatever window a job left (the bulk test's measurement area), the whole working window.
  state.pc.screen().viewPrint(3, 24);
  state.pc.screen().clearWindow();
  Abandon(Continuation::kServiceScreen);
}

void AskFieldOrEvaluate(PosimState& state) {
  // The specimen chain never comes back: it starts from the trampoline, with nothing of the
  // screen that started it left pending.
  if (state.seriesComplete) Abandon(Continuation::kSpecimenEntry);
  core::AskField(state);
}

void RunDirectCommandMenu(PosimState& state) {
  static constexpr anisotropy::MenuEntry kEntries[] = {{15, "<Z>  Zeroing"}};
  anisotropy::RunCommandMenu(
      state, 13, kEntries,
      [&state](int letter) {
        if (letter != 'Z') return;
        SendCommandAndWait(state, Command::kZero);
        state.pc.screen().locate(15, 42);
        core::ShowExecutionTime(state);
      },
      [&state] { AskFieldOrEvaluate(state); });
}

void KillMeasurement(PosimState& state) {
  core::StopAndAbandon(state, static_cast<core::Continuation>(Continuation::kAfterMainKill));
}

void KillAuxCommand(PosimState& state) {
  core::StopAndAbandon(state, static_cast<core::Continuation>(Continuation::kAfterAuxKill));
}

void KillServiceJob(PosimState& state) {
  core::StopAndAbandon(state, static_cast<core::Continuation>(Continuation::kAfterServiceKill));
}

void RunContinuation(PosimState& state, Continuation where) {
  // A calibration abandoned on its way leaves nothing of its own behind (the gain 1 the next
  // reading would take, the rated flag).
  CloseUserCalibration(state);
  switch (where) {
    case Continuation::kStartUp:
      // The start-up ends in the main screen's entry.
      Abandon(Continuation::kMainScreen);
    case Continuation::kMainScreen:
      MainScreen(state);
    case Continuation::kAuxScreen:
      AuxScreen(state);
    case Continuation::kServiceScreen:
      ServiceScreen(state);
    case Continuation::kSeries:
      ContinueSeries(state);
    case Continuation::kPositionEvaluation:
      EvaluatePositionTensor(state);
    case Continuation::kSpecimenEntry:
      EnterSpecimen(state);
    case Continuation::kAfterMainKill:
      // The series keeps its counter and readings: the operator starts a new one with F1.
      core::HoldSoftKeysForRecovery(state);
      core::RestorePreviousField(state);
      Abandon(Continuation::kMainScreen);
    case Continuation::kAfterAuxKill:
      AfterAuxKill(state);
      Abandon(Continuation::kAuxScreen);
    case Continuation::kAfterServiceKill:
      AfterServiceKill(state);
      Abandon(Continuation::kServiceScreen);
  }
  Abandon(Continuation::kMainScreen);
}

}  // namespace posim
