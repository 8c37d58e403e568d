/*
 * Sets the bridge's field and keeps the program's record of it in step with what the bridge has
 * confirmed. A request arrives in `currentField`, is quantised to a step, compared with the
 * calibration table and sent as an "F" command; only the expected answer makes it the confirmed
 * field and loads that step's gains. A table mismatch abandons to the main screen, and silence or
 * a different answer goes to the fatal-error exit.
 */
#include "rotator/field_control.h"

#include <cmath>

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "rotator/console.h"
#include "rotator/exchange.h"

namespace rotator {

void ShowFieldOnStatusLine(RomisState& state) {
  // Floored before formatting, so the mask has no fraction to round: 29.7 shows as 29, not 30.
  ShowOnStatusLine(state, 45,
                   platform::FormatUsing("  ### A/m    ", std::floor(state.currentField)));
}

void SetField(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  // The loop below reads the answer itself, so arrival handling is disarmed and old bytes are
  // drained first; a leftover line would be taken for this answer.
  DisarmArrival(state);
  measurement::DrainSerialInput(state.lib);

  QuantiseField(state.currentField, state.fieldStep);
  const float pot = PotentiometerValue(state.currentField);

  // An exact comparison, with no tolerance, made before anything is sent. Factory mode -1 skips
  // it.
  if (state.factoryMode != -1 && pot != state.table[state.fieldStep].potentiometer) {
    screen.clearWindow();
    pc.speaker().tone(1000, 20);
    screen.print("### Index Field Error ");
    screen.print(platform::PrintedNumber(static_cast<std::int32_t>(state.fieldStep)));
    screen.print(platform::PrintedNumber(pot));
    screen.newline();
    PrintLines(state, {"    Digital Potenciometer Parameters have been changed.",
                       "--> Check Parameters and Run Factory Calibration", "",
                       "    Press <Esc> key to continue"});
    // Nothing was sent: the bridge keeps its field, and so must the program, or every later
    // result would carry the gains and the field of a step that was never set.
    state.currentField = state.confirmedField;
    state.fieldStep = state.confirmedStep;
    WaitForEscape(pc);
    platform::Abandon(Continuation::kMainScreen);
  }

  std::string command = "F";
  // The value travels as one raw byte, not as digits: 65.4 is rounded to 65 and the command
  // becomes the two bytes "FA".
  command += static_cast<char>(static_cast<unsigned char>(std::nearbyint(pot)));
  pc.serial().write(command);

  // Fixed once, so the five seconds cover the whole line and are not renewed by each byte.
  const platform::Instant limit = pc.clock().now() + 5.0;
  state.answerText.clear();
  for (;;) {
    bool waiting = pc.waitUntil(limit, [&] { return pc.serial().waiting() > 0; });
    if (!waiting) {
      PrintLines(state,
                 {"", "", state.answerText, "F A T A L   E R R O R ", "", "No message received"});
      AbortAfterFatalError(state);
    }
    char byte;
    if (!ReadOneByte(state, byte)) continue;
    state.answerText += byte;
    if (byte == '\n') break;
  }

  if (state.answerText.substr(0, 17) == "** FIELD SET     ") {
    // The confirmed pair changes only here and always together, since the mismatch branch above
    // falls back on both.
    state.confirmedField = state.currentField;
    state.confirmedStep = state.fieldStep;
    state.lib.bulkGain = state.table[state.fieldStep].bulkGain;
    state.anisotropyGain = state.table[state.fieldStep].anisotropyGain;
    ShowFieldOnStatusLine(state);
    measurement::WaitSeconds(state.lib, 0.5f);
    return;
  }
  PrintLines(state,
             {"", "", "F A T A L   E R R O R ", "", "Bad message received :" + state.answerText});
  AbortAfterFatalError(state);
}

void ShowLowFieldNote(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  screen.locate(3, 1);
  // At 35 A/m and above only the cursor has moved and no key is awaited; at 30 the note holds the
  // program until a key.
  if (state.currentField >= 35) return;
  pc.speaker().beep();
  PrintLines(state, {"Note:", "", "For Fields lower then 10 A/m it is recommended to wait 1 hour",
                     "after switching on the instrument.", "",
                     "For Fields about 30 A/m wait 20 minutes after switching on."});
  screen.locate(21, 5);
  screen.print(pc.clock().timeText());
  screen.newline();
  PrintLines(state, {"", "--> Press any key continue"});
  state.answerText = WaitAnyKey(pc).text();
}

}  // namespace rotator
