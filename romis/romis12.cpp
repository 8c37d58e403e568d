/*
 * Builds the program state and lets the shared run loop call back with one continuation after
 * another until the program ends.
 */
#include "romis/romis12.h"

#include "core/program_run.h"
#include "romis/screens.h"
#include "romis/seed.h"
#include "romis/startup.h"
#include "romis/state.h"

namespace romis {

int Romis12(platform::Pc& pc) {
  RomisState state(pc);
  return core::RunProgram(state, Continuation::kStartUp, [&](Continuation where) {
    // The start-up work comes first; for kStartUp, RunContinuation then only abandons to the main
    // screen.
    if (where == Continuation::kStartUp) RunStartUp(state);
    RunContinuation(state, where);
  });
}

const core::ProgramDescriptor& RomisDescriptor() {
  static const core::ProgramDescriptor descriptor = {"ROMIS", "romis/romis", &Romis12,
                                                     &SeedRomisDirectory};
  return descriptor;
}

}  // namespace romis
