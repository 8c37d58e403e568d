#pragma once
// POSIM's start-up: from the title screen to the main screen's entry.

#include "posim/state.h"

namespace posim {

// The start-up sequence up to the plastic-cylinder warning and its key (the main screen's
// entry follows).
void RunStartUp(PosimState& state);

}  // namespace posim
