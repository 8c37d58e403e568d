#pragma once
// ROMIS's specimen chain: the shared entry, header and end of the page (anisotropy/), with
// ROMIS's own evaluation and statistics between them.

#include "romis/state.h"

namespace romis {

// " Eval " once all four measurements are done, and the entry's restart after its Kill: the
// specimen identified, its page written, shown and output. Ends in the main screen (or at the
// program's end); never returns.
[[noreturn]] void EnterSpecimen(RomisState& state);

// What the shared routines of the chain work on, from ROMIS's state.
anisotropy::SpecimenChainContext SpecimenContext(RomisState& state);

}  // namespace romis
