/*
 * Runs the program as a chain of continuations over one state that lives for the whole run, and
 * describes it to the shared core.
 */
#include "rotator/romis12.h"

#include "core/program_run.h"
#include "rotator/screens.h"
#include "rotator/seed.h"
#include "rotator/startup.h"
#include "rotator/state.h"

namespace rotator {

int Romis12(platform::Pc& pc) {
  RomisState state(pc);
  return core::RunProgram(state, Continuation::kStartUp, [&](Continuation where) {
    // RunContinuation answers kStartUp by going to the main screen.
    if (where == Continuation::kStartUp) RunStartUp(state);
    RunContinuation(state, where);
  });
}

const core::ProgramDescriptor& RomisDescriptor() {
  static const core::ProgramDescriptor descriptor = {"ROMIS", "rotator/romis", &Romis12,
                                                     &SeedRomisDirectory};
  return descriptor;
}

}  // namespace rotator
