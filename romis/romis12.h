#pragma once
// ROMIS: anisotropy of magnetic susceptibility with the bridge's automatic rotator.

#include "core/descriptor.h"
#include "platform/pc.h"

namespace romis {

// Runs the program on the given PC until it ends; the exit status.
int Romis12(platform::Pc& pc);

// ROMIS as the tools know it: its entry, its executable, the files of a fresh directory.
const core::ProgramDescriptor& RomisDescriptor();

}  // namespace romis
