#include "therv_cryval/program.h"

#include <exception>

#include "core/program_ends.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "platform/control.h"
#include "therv_cryval/calibration.h"
#include "therv_cryval/curve_file.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/run.h"
#include "therv_cryval/startup.h"

namespace therv_cryval {

int RunTemperatureProgram(platform::Pc& pc, const TemperatureProfile& profile) {
  TemperatureState state(pc, profile);
  try {
    try {
      platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
        // A calibration abandoned on its way (the cooling test, a refused potentiometer value)
        // leaves nothing of its own behind, such as the gain of 1 it measures with.
        CloseUserCalibration(state);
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
          case Continuation::kNameQuestion:
            AskCurveFileName(state);
          case Continuation::kAfterStop:
            FinishStoppedRun(state);
        }
      });
    } catch (const measurement::LineNeverQuiet&) {
      // Noise on the line, or a device that never stops talking: the communication error.
      CommunicationError(state);
    } catch (const std::exception&) {
      // A run-time error nothing was armed for ends the program as the runtime reports it, but
      // not with the furnace heating.
      BeginFatalEnd(state);
      core::CloseAllFiles(state);
      throw;
    }
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace therv_cryval
