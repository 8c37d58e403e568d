/*
 * Puts the operator's field into `state.currentField` and has the core set it; SetField receives
 * nothing but the state, so the value must be stored before the call. The field is read from the
 * state again afterwards to choose the warm-up note.
 */
#include "therv_cryval/field.h"

#include <cmath>

#include "core/console.h"
#include "core/exchange.h"
#include "core/field.h"
#include "core/field_control.h"
#include "core/program_ends.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"
#include "therv_cryval/run_parameters.h"

namespace therv_cryval {

core::FieldReply SetField(TemperatureState& state) {
  // A refused potentiometer value abandons to the run screen, which ends the program while the
  // start-up has not handed over yet (see TemperatureRunMenu).
  return core::SetField(state);
}

void EnterField(TemperatureState& state, int inputRow) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  screen.viewPrint(1, 24);
  screen.color(7, 0);
  ClearSoftKeys(state);
  float field = 0;
  // The range test is negated so that a NaN, which fails both comparisons, also repeats the
  // question.
  do {
    screen.locate(inputRow, 1);
    screen.print(" Enter Field [" + FieldLimitsText(" to ") + " A/m] ");
    field = platform::InputNumber(pc, "");
  } while (!(field >= core::kMinimumField && field <= core::kMaximumField));
  // Fractions are dropped before the limits below apply: 34.9 becomes 34 and gets a note, 35.9
  // becomes 35 and gets none.
  state.currentField = std::floor(field);
  screen.locate(inputRow + 1, 1);
  screen.print(std::string(39, ' '));
  SetField(state);
  if (state.currentField < 35) {
    PrepareInputRow(state, inputRow);
    screen.locate(inputRow, 2);
    pc.speaker().beep();
    const bool cryostat = state.own.instrument == Instrument::kCryostat;
    // Fields up to 11 get the one-hour note, 12 to 34 the twenty-minute one.
    if (state.currentField < 12) {
      screen.print(cryostat ? "For Fields below 10 A/m wait 1 hour after switching on."
                            : "For Fields below 10 A/m wait 1 hour after switching on the QMB-4S.");
    } else {
      screen.print(cryostat
                       ? "For Fields about 30 A/m wait 20 minutes after switching on."
                       : "For Fields about 30 A/m wait 20 minutes after switching on the QMB-4S.");
    }
    screen.locate(inputRow, 73);
    // The time of day beside the note gives the operator a start for the wait.
    screen.print(pc.clock().timeText());
    screen.locate(inputRow + 1, 2);
    screen.print("--> Press any key to continue");
    pc.waitKey();
    screen.newline();
  }
  state.previousField = state.currentField;
  screen.showKeyLine(true);
}

}  // namespace therv_cryval
