/*
 * Hands core::RunProgram a callback that carries out one continuation at a time on a single state
 * record, which the descriptor's entry creates for the length of the run.
 */
#include "posim/posim.h"

#include "core/program_run.h"
#include "posim/screens.h"
#include "posim/seed.h"
#include "posim/startup.h"
#include "posim/state.h"

namespace posim {

int Posim(platform::Pc& pc) {
  PosimState state(pc);
  return RunPosim(state);
}

int RunPosim(PosimState& state) {
  return core::RunProgram(state, Continuation::kStartUp, [&](Continuation where) {
    // No else here: once RunStartUp returns, RunContinuation still runs, with kStartUp as its
    // argument, so it must accept that value too.
    if (where == Continuation::kStartUp) RunStartUp(state);
    RunContinuation(state, where);
  });
}

const core::ProgramDescriptor& PosimDescriptor() {
  static const core::ProgramDescriptor descriptor = {"POSIM", "posim/posim", &Posim,
                                                     &SeedPosimDirectory};
  return descriptor;
}

}  // namespace posim
