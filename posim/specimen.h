#pragma once
// POSIM's specimen chain: the shared entry, header and end of the page (anisotropy/), with
// POSIM's evaluation of the fifteen readings and its statistics between them.

#include "posim/state.h"

namespace posim {

// " Eval " after a complete series, and the entry's restart after its Kill: the series counted
// as evaluated (the main screen offers " Field" again and a new series must be measured before
// the next " Eval "), the specimen identified, its page written, shown and output. Ends in the
// main screen (or at the program's end); never returns.
[[noreturn]] void EnterSpecimen(PosimState& state);

// What the shared routines of the chain work on, from POSIM's state.
anisotropy::SpecimenChainContext SpecimenContext(PosimState& state);

}  // namespace posim
