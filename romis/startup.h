#pragma once
// ROMIS's start-up: from the title screen to the main screen's entry.

#include "romis/state.h"

namespace romis {

// The start-up sequence up to the main screen's entry (it returns there).
void RunStartUp(RomisState& state);

}  // namespace romis
