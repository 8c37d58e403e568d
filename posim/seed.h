#pragma once
// The files POSIM finds in a fresh working directory: POSIM.SAV, CALQMB4M.SAV, PAFA.SAV and
// POSIM.HLP, with the given instrument's constants, as if it had just been calibrated.

#include "core/descriptor.h"
#include "platform/files.h"

namespace posim {

// Writes the files into the directory of `files` (existing ones are replaced).
void SeedPosimDirectory(platform::Files& files, const core::InstrumentConstants& constants);

}  // namespace posim
