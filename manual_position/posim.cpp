#include "manual_position/posim.h"

#include "manual_position/screens.h"
#include "manual_position/seed.h"
#include "manual_position/startup.h"
#include "manual_position/state.h"
#include "rotator/core/program_run.h"

namespace posim {

int Posim(platform::Pc& pc) {
  return core::RunProgram<PosimState, Continuation>(pc, &RunStartUp, &RunContinuation);
}

const core::ProgramDescriptor& PosimDescriptor() {
  static const core::ProgramDescriptor descriptor = {"POSIM", "manual_position/posim", &Posim,
                                                     &SeedPosimDirectory};
  return descriptor;
}

}  // namespace posim
