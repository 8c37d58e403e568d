/*
 * Builds the program's state around the PC it is handed and runs it through core::RunProgram,
 * which passes in the continuation to carry out.
 */
#include "manual_position/posim.h"

#include "core/program_run.h"
#include "manual_position/screens.h"
#include "manual_position/seed.h"
#include "manual_position/startup.h"
#include "manual_position/state.h"

namespace posim {

int Posim(platform::Pc& pc) {
  PosimState state(pc);
  return RunPosim(state);
}

int RunPosim(PosimState& state) {
  return core::RunProgram(state, Continuation::kStartUp, [&](Continuation where) {
    if (where == Continuation::kStartUp) RunStartUp(state);
    // Start-up does not return early, so RunContinuation is called with kStartUp too, after
    // RunStartUp has finished.
    RunContinuation(state, where);
  });
}

const core::ProgramDescriptor& PosimDescriptor() {
  static const core::ProgramDescriptor descriptor = {"POSIM", "manual_position/posim", &Posim,
                                                     &SeedPosimDirectory};
  return descriptor;
}

}  // namespace posim
