#pragma once
// POSIM: anisotropy of magnetic susceptibility from fifteen positions turned by hand.

#include "core/descriptor.h"
#include "platform/pc.h"
#include "posim/state.h"

namespace posim {

// Runs the program on the given PC until it ends; the exit status.
int Posim(platform::Pc& pc);
// The same on a state record the caller holds (and may read once the run has ended).
int RunPosim(PosimState& state);

// POSIM as the tools know it: its entry, its executable, the files of a fresh directory.
const core::ProgramDescriptor& PosimDescriptor();

}  // namespace posim
