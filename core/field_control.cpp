/*
 * Sets the measuring field on the bridge and runs the operator's dialogue around it. Callers write
 * currentField and then call SetField, which quantises it, checks the potentiometer value, sends
 * the command and branches on the reply. While that runs, currentField and fieldStep are only a
 * request; confirmedField and confirmedStep hold what the bridge last acknowledged, and a refusal
 * copies them back.
 */
#include "core/field_control.h"

#include <cmath>

#include "core/console.h"
#include "core/exchange.h"
#include "core/program_ends.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"

namespace core {

void ShowFieldOnStatusLine(ProgramCore& core) {
  ShowOnStatusLine(core.lib, 45,
                   platform::FormatUsing("  ### A/m    ", std::floor(core.currentField)));
}

FieldReply SetField(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  DisarmArrival(core);
  // The reply is compared from its first byte, so bytes left from an earlier exchange would make a
  // good confirmation look bad.
  measurement::DrainSerialInput(core.lib);

  QuantiseField(core.currentField, core.fieldStep);
  const float pot = PotentiometerValue(core.currentField);

  // The comparison is exact: pot is a whole number from 0 to 255, and the table must hold that
  // same number, 150 for 300 A/m.
  if (core.factoryMode != -1 && pot != core.table[core.fieldStep].potentiometer) {
    // Nothing was sent: the bridge keeps its field, and so must the program, or every later
    // result would carry the gains and the field of a step that was never set.
    const std::int16_t refusedStep = core.fieldStep;
    core.currentField = core.confirmedField;
    core.fieldStep = core.confirmedStep;
    ShowIndexFieldError(core, refusedStep, pot);
    platform::Abandon(core.profile.mainScreen);
  }

  pc.serial().write(measurement::Encode(
      measurement::BridgeCommand::Field(static_cast<std::uint8_t>(std::nearbyint(pot)))));
  const ReadReply reply = ReadReplyLine(core, pc.clock().now() + core.profile.field.replyLimit);
  if (reply.outcome == ReadOutcome::kTimedOut) {
    PrintLines(pc, {"", "", reply.bytes, "F A T A L   E R R O R ", "", "No message received"});
    AbortAfterFatalError(core);
  }

  const FieldProfile& profile = core.profile.field;
  // Only a complete line can match; any other outcome that is not a timeout falls through to the
  // bad-message end. An empty text never matches, which switches the refusal branch off for
  // profiles without one.
  const auto begins = [&](std::string_view text) {
    return reply.outcome == ReadOutcome::kComplete && !text.empty() &&
           std::string_view(reply.bytes).substr(0, text.size()) == text;
  };
  if (begins(profile.confirmed)) {
    core.confirmedField = core.currentField;
    core.confirmedStep = core.fieldStep;
    // Worked back from the rounded value: 150 gives (150 + 1.2) / 0.50395, about 300.03 A/m.
    core.approximateField[static_cast<std::size_t>(core.fieldStep)] =
        (pot - kPotOffset) / kPotSlope;
    // The gains change only on a confirmation, so a refusal has just the field and step to put
    // back.
    core.lib.bulkGain = core.table[core.fieldStep].bulkGain;
    core.anisotropyGain = core.table[core.fieldStep].anisotropyGain;
    if (profile.showOnStatusLine) ShowFieldOnStatusLine(core);
    measurement::WaitSeconds(core.lib, profile.settleSeconds);
    return {reply.bytes, true};
  }
  if (begins(profile.refused)) {
    // The bridge did not take the field: the program keeps the one it holds, with its gains.
    core.currentField = core.confirmedField;
    core.fieldStep = core.confirmedStep;
    return {reply.bytes, false};
  }
  if (profile.badReplyBeforeTitle) {
    PrintLines(pc, {"", "", reply.bytes, "F A T A L   E R R O R ", "", "Bad message received"});
  } else {
    PrintLines(pc, {"", "", "F A T A L   E R R O R ", "", "Bad message received :" + reply.bytes});
  }
  // Ends in a throw, so no reply has to be returned here.
  AbortAfterFatalError(core);
}

void ShowIndexFieldError(ProgramCore& core, std::int16_t step, float potentiometer) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.clearWindow();
  pc.speaker().tone(1000, 20);
  screen.print("### Index Field Error ");
  screen.print(platform::PrintedNumber(static_cast<std::int32_t>(step)));
  screen.print(platform::PrintedNumber(potentiometer));
  screen.newline();
  PrintLines(pc, {"    Digital Potenciometer Parameters have been changed.",
                  "--> Check Parameters and Run Factory Calibration", "",
                  "    Press <Esc> key to continue"});
  if (core.profile.onFault != nullptr && pc.serialOpen()) core.profile.onFault(core);
  WaitForEscape(pc);
}

void RestorePreviousField(ProgramCore& core) {
  if (core.currentField != core.previousField) {
    core.currentField = core.previousField;
    SetField(core);
  }
}

void AskField(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.color(7, 0);
  ClearSoftKeys(pc);
  screen.showKeyLine(false);
  float field = 0;
  do {
    screen.locate(17, 12);
    screen.print("Enter Field [2 to 450 A/m]            ");
    screen.locate(17, 39);
    field = platform::InputNumber(pc, "");
  } while (!(field >= kMinimumField && field <= kMaximumField));
  // Dropping the fraction keeps the value out of the gaps between QuantiseField's bands: 11.5
  // would match neither the band up to 11 nor the one from 12 and would keep the old step, while
  // 11 becomes 10, step 5.
  core.currentField = std::floor(field);
  screen.locate(17, 12);
  screen.print(std::string(38, ' '));
  screen.locate(17, 12);
  SetField(core);
  ShowLowFieldNote(core);
  screen.newline();
  // Reached only when SetField returns, so this stores the quantised field, or the kept one after
  // a refusal.
  core.previousField = core.currentField;
  screen.clearWindow();
  screen.showKeyLine(true);
}

void ShowLowFieldNote(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.locate(3, 1);
  // The cursor has already moved to row 3, even when no note follows.
  if (core.currentField >= 35) return;
  pc.speaker().beep();
  PrintLines(pc, {"Note:", "", "For Fields lower then 10 A/m it is recommended to wait 1 hour",
                  "after switching on the instrument.", "",
                  "For Fields about 30 A/m wait 20 minutes after switching on."});
  screen.locate(21, 5);
  screen.print(pc.clock().timeText());
  screen.newline();
  PrintLines(pc, {"", core.profile.field.lowFieldPrompt});
  WaitAnyKey(pc, core.profile.console);
}

}  // namespace core
