/*
 * Sets the measuring field on the bridge and keeps the program's record of it in step with what
 * the bridge has acknowledged. EnterField takes a number from the operator and hands it over in
 * currentField; SetField checks it against the step table, sends it and judges the reply. The
 * confirmed field and step change only on acceptance, so a refused request can fall back to them.
 */
#include "temperature/field.h"

#include <cmath>

#include "platform/control.h"
#include "platform/line_input.h"
#include "rotator/core/console.h"
#include "rotator/core/exchange.h"
#include "rotator/core/field.h"
#include "rotator/core/field_control.h"
#include "rotator/core/program_ends.h"
#include "temperature/ends.h"
#include "temperature/hx3lib7/hx3lib7.h"
#include "temperature/run_parameters.h"

namespace temperature {

namespace {
constexpr std::string_view kFieldSet = "** FIELD SET";
constexpr std::string_view kStopped = "** STOP";
}  // namespace

void SetField(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  // Bytes left over from an earlier exchange would otherwise be read as the reply to this command.
  hx3lib7::DrainSerialInput(state.lib);
  core::QuantiseField(state.currentField, state.fieldStep);
  const float pot = core::PotentiometerValue(state.currentField);

  // The float comparison is exact: any difference from the step's table entry refuses the field.
  if (pot != state.table[state.fieldStep].potentiometer) {
    // Nothing was sent: the program keeps the field the bridge holds.
    const std::int16_t refusedStep = state.fieldStep;
    // The refused step is copied before this because the error message still needs it once
    // fieldStep has gone back.
    state.currentField = state.confirmedField;
    state.fieldStep = state.confirmedStep;
    core::ShowIndexFieldError(state, refusedStep, pot);
    // Before the start-up is through, the zeroing, the instrument's initialisation, the cooling
    // test, the fonts and the curve file have not happened yet: no run screen can follow.
    if (!state.startUpDone) CloseAndAbort(state);
    // Control resumes at the run-screen case of RunTemperatureProgram, so the rest of EnterField,
    // with its previousField update, is skipped as well.
    platform::Abandon(Continuation::kRunScreen);
  }
  // Field in A/m for this setting: pot 150 gives 151.2 / 0.50395, about 300.03.
  const float approximate = (pot + 1.2f) / 0.50395f;
  pc.serial().write(
      core::Encode(core::BridgeCommand::Field(static_cast<std::uint8_t>(std::nearbyint(pot)))));
  const core::ReadReply reply =
      core::ReadReplyLine(state, pc.clock().now() + state.profile.field.replyLimit);
  state.answerText = reply.bytes;
  if (reply.outcome == core::ReadOutcome::kTimedOut) {
    BeginFatalEnd(state);
    core::PrintLines(pc, {"", "", state.answerText, "F A T A L   E R R O R ", "",
                          "No message received"});
    core::AbortAfterFatalError(state);
  }
  const std::string_view answer = state.answerText;
  // Only the beginning is compared, so padding and line end do not matter; a shorter or empty
  // answer simply fails to match.
  if (answer.substr(0, kFieldSet.size()) == kFieldSet) {
    state.confirmedField = state.currentField;
    state.confirmedStep = state.fieldStep;
    state.lib.bulkGain = state.table[state.fieldStep].bulkGain;
    state.approximateField[state.fieldStep] = approximate;
    hx3lib7::WaitSeconds(state.lib, 1);
    return;
  }
  // A stop is not fatal, but it confirms nothing: the confirmed pair and the bulk gain stay as
  // they were.
  if (answer.substr(0, kStopped.size()) == kStopped) return;
  BeginFatalEnd(state);
  core::PrintLines(pc, {"", "", state.answerText, "F A T A L   E R R O R ", "",
                        "Bad message received"});
  core::AbortAfterFatalError(state);
}

void EnterField(TemperatureState& state, int inputRow) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  screen.viewPrint(1, 24);
  screen.color(7, 0);
  ClearSoftKeys(state);
  float field = 0;
  // The negated range test also repeats the question for a NaN, which fails both comparisons.
  do {
    screen.locate(inputRow, 1);
    screen.print(" Enter Field [" + FieldLimitsText(" to ") + " A/m] ");
    field = platform::InputNumber(pc, "");
  } while (!(field >= core::kMinimumField && field <= core::kMaximumField));
  state.currentField = std::floor(field);
  screen.locate(inputRow + 1, 1);
  screen.print(std::string(39, ' '));
  SetField(state);
  // Below 12 the one-hour note appears, from 12 to under 35 the 20-minute note, and from 35 up
  // none.
  if (state.currentField < 35) {
    PrepareInputRow(state, inputRow);
    screen.locate(inputRow, 2);
    pc.speaker().beep();
    const bool cryostat = state.own.instrument == Instrument::kCryostat;
    if (state.currentField < 12) {
      screen.print(cryostat ? "For Fields below 10 A/m wait 1 hour after switching on."
                            : "For Fields below 10 A/m wait 1 hour after switching on the QMB-4S.");
    } else {
      screen.print(cryostat
                       ? "For Fields about 30 A/m wait 20 minutes after switching on."
                       : "For Fields about 30 A/m wait 20 minutes after switching on the QMB-4S.");
    }
    screen.locate(inputRow, 73);
    screen.print(pc.clock().timeText());
    screen.locate(inputRow + 1, 2);
    screen.print("--> Press any key to continue");
    // The key overwrites the bridge's reply held in answerText.
    state.answerText = pc.waitKey().text();
    screen.newline();
  }
  state.previousField = state.currentField;
  screen.showKeyLine(true);
}

}  // namespace temperature
