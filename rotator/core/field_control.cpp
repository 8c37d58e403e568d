/*
 * Sets the bridge's measuring field and holds the screens that go with it. SetField quantises the
 * requested field, checks the resulting potentiometer value against the calibration table, sends
 * it and waits for the reply itself. The pair confirmedField and confirmedStep changes only once
 * the bridge has confirmed, so a refusal can put the program back on it. Gains are taken over at
 * that same point, which keeps field, step and gains in agreement.
 */
#include "rotator/core/field_control.h"

#include <cmath>

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "rotator/core/console.h"
#include "rotator/core/exchange.h"
#include "rotator/core/program_ends.h"

namespace core {

void ShowFieldOnStatusLine(ProgramCore& core) {
  ShowOnStatusLine(core.lib, 45, platform::FormatUsing("  ### A/m    ", std::floor(core.currentField)));
}

void SetField(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  // Disarming and draining come before the command, so the next bytes read are the reply to it and
  // not leftovers of an earlier exchange.
  DisarmArrival(core);
  measurement::DrainSerialInput(core.lib);

  QuantiseField(core.currentField, core.fieldStep);
  const float pot = PotentiometerValue(core.currentField);

  if (core.factoryMode != -1 && pot != core.table[core.fieldStep].potentiometer) {
    // Nothing was sent: the bridge keeps its field, and so must the program, or every later
    // result would carry the gains and the field of a step that was never set.
    const std::int16_t refusedStep = core.fieldStep;
    // The confirmed pair is restored before the message, because Abandon does not come back here;
    // refusedStep keeps the number the message needs.
    core.currentField = core.confirmedField;
    core.fieldStep = core.confirmedStep;
    ShowIndexFieldError(core, refusedStep, pot);
    platform::Abandon(core.profile.mainScreen);
  }

  // The value goes out as one byte, so after rounding it must lie in 0 to 255. In the default
  // rounding mode ties go to the even number: 100.5 is sent as 100, 101.5 as 102.
  pc.serial().write(Encode(BridgeCommand::Field(static_cast<std::uint8_t>(std::nearbyint(pot)))));
  const ReadReply reply = ReadReplyLine(core, pc.clock().now() + core.profile.field.replyLimit);
  core.answerText = reply.bytes;
  if (reply.outcome == ReadOutcome::kTimedOut) {
    PrintLines(pc, {"", "", core.answerText, "F A T A L   E R R O R ", "", "No message received"});
    AbortAfterFatalError(core);
  }

  // Only the beginning of the line counts; text after the confirmation is ignored. A shorter
  // reply, even an empty one, simply compares unequal, since substr from position 0 cannot throw.
  const std::string_view confirmed = core.profile.field.confirmed;
  if (reply.outcome == ReadOutcome::kComplete &&
      std::string_view(core.answerText).substr(0, confirmed.size()) == confirmed) {
    core.confirmedField = core.currentField;
    core.confirmedStep = core.fieldStep;
    core.lib.bulkGain = core.table[core.fieldStep].bulkGain;
    core.anisotropyGain = core.table[core.fieldStep].anisotropyGain;
    ShowFieldOnStatusLine(core);
    measurement::WaitSeconds(core.lib, 0.5f);
    return;
  }
  PrintLines(pc, {"", "", "F A T A L   E R R O R ", "", "Bad message received :" + core.answerText});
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
  WaitForEscape(pc);
}

void ShowLowFieldNote(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.locate(3, 1);
  if (core.currentField >= 35) return;
  pc.speaker().beep();
  PrintLines(pc, {"Note:", "", "For Fields lower then 10 A/m it is recommended to wait 1 hour",
                  "after switching on the instrument.", "",
                  "For Fields about 30 A/m wait 20 minutes after switching on."});
  screen.locate(21, 5);
  screen.print(pc.clock().timeText());
  screen.newline();
  PrintLines(pc, {"", "--> Press any key continue"});
  core.answerText = WaitAnyKey(pc, core.profile.console).text();
}

}  // namespace core
