#include "measurement_library/tzmat1/delay.h"

namespace measurement {

void WaitSeconds(Library& lib, float seconds) {
  platform::Pc& pc = lib.pc;
  if (!(seconds >= 0)) {  // a negative value (or a NaN, which no settings file now yields)
    pc.service();
    return;
  }
  pc.waitFor(static_cast<double>(seconds) + platform::kClockQuantum);
}

}  // namespace measurement
