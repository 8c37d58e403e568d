#pragma once
// THERV's and CRYVAL's entry: the state, the trampoline and the screens an abandon continues at.

#include "platform/pc.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// Runs the program of that profile on the given PC until it ends; the exit status.
int RunTemperatureProgram(platform::Pc& pc, const TemperatureProfile& profile);

}  // namespace therv_cryval
