#pragma once
// Running a program from its first continuation to its end.

#include "core/program_core.h"
#include "core/startup.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "platform/control.h"

namespace core {

// Runs `run(target)` on the trampoline from `first` until the program ends; its exit status.
// A serial line that never falls quiet (noise, a babbling device) ends through the
// communication-error end, wherever it was met.
template <class Target, class Run>
int RunProgram(ProgramCore& core, Target first, Run&& run) {
  try {
    try {
      platform::Trampoline(first, run);
    } catch (const measurement::LineNeverQuiet&) {
      CommunicationError(core, "");
    }
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace core
