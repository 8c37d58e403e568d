#pragma once
// THERV's and CRYVAL's entry: the state, the trampoline and the screens an abandon continues at.

#include "platform/pc.h"
#include "temperature/state.h"

namespace temperature {

// Runs the program of that profile on the given PC until it ends; the exit status.
int RunTemperatureProgram(platform::Pc& pc, const TemperatureProfile& profile);

}  // namespace temperature
