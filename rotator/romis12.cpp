#include "rotator/romis12.h"

#include "platform/control.h"
#include "rotator/screens.h"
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

}  // namespace rotator
