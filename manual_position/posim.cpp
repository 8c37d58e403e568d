#include "manual_position/posim.h"

#include "manual_position/screens.h"
#include "manual_position/seed.h"
#include "manual_position/startup.h"
#include "manual_position/state.h"
#include "platform/control.h"

namespace posim {

int Posim(platform::Pc& pc) {
  PosimState state(pc);
  try {
    platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
      if (where == Continuation::kStartUp) RunStartUp(state);
      RunContinuation(state, where);
    });
  } catch (const platform::ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

const core::ProgramDescriptor& PosimDescriptor() {
  static const core::ProgramDescriptor descriptor = {"POSIM", "manual_position/posim", &Posim,
                                                     &SeedPosimDirectory};
  return descriptor;
}

}  // namespace posim
