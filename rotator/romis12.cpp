#include "rotator/romis12.h"

#include "rotator/core/program_run.h"
#include "rotator/screens.h"
#include "rotator/seed.h"
#include "rotator/startup.h"
#include "rotator/state.h"

namespace rotator {

int Romis12(platform::Pc& pc) {
  return core::RunProgram<RomisState, Continuation>(pc, &RunStartUp, &RunContinuation);
}

const core::ProgramDescriptor& RomisDescriptor() {
  static const core::ProgramDescriptor descriptor = {"ROMIS", "rotator/romis", &Romis12,
                                                     &SeedRomisDirectory};
  return descriptor;
}

}  // namespace rotator
