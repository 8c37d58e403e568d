#pragma once
// The files ROMIS finds in a fresh working directory: ROMIS.SAV, CALQMB4.SAV, PAFA.SAV and
// ROMIS.HLP, with the given instrument's constants, as if it had just been calibrated.

#include "core/descriptor.h"
#include "platform/files.h"

namespace romis {

// Writes the files into the directory of `files` (existing ones are replaced).
void SeedRomisDirectory(platform::Files& files, const core::InstrumentConstants& constants);

}  // namespace romis
