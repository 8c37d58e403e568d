#include "rotator/romis12.h"

#include "platform/control.h"
#include "rotator/screens.h"
#include "rotator/seed.h"
#include "rotator/startup.h"
#include "rotator/state.h"

namespace rotator {

int Romis12(platform::Pc& pc) {
  RomisState state(pc);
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

const core::ProgramDescriptor& RomisDescriptor() {
  static const core::ProgramDescriptor descriptor = {"ROMIS", "rotator/romis", &Romis12,
                                                     &SeedRomisDirectory};
  return descriptor;
}

}  // namespace rotator
