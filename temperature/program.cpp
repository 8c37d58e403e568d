/*
 * Runs the temperature program as a set of continuations that deeper code can jump to, until a
 * ProgramEnd exception supplies the exit status.
 */
#include "temperature/program.h"

#include "platform/control.h"
#include "temperature/curve_file.h"
#include "temperature/startup.h"

namespace temperature {

int RunTemperatureProgram(platform::Pc& pc, const TemperatureProfile& profile) {
  // Built outside the trampoline so that its contents, such as startUpDone and the confirmed
  // field, survive each jump.
  TemperatureState state(pc, profile);
  try {
    platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
      switch (where) {
        case Continuation::kStartUp:
          StartTemperatureProgram(state);
          ContinueAfterCoolingTest(state);
        case Continuation::kBadCooling:
          RunCoolingTest(state, true);
          ContinueAfterCoolingTest(state);
        case Continuation::kAfterCoolingTest:
          ContinueAfterCoolingTest(state);
        case Continuation::kRunScreen:
          TemperatureRunMenu(state);
      }
    });
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace temperature
