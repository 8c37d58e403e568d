#pragma once
// ROMIS: anisotropy of magnetic susceptibility with the bridge's automatic rotator.

#include "platform/pc.h"

namespace rotator {

// Runs the program on the given PC until it ends; the exit status.
int Romis12(platform::Pc& pc);

}  // namespace rotator
