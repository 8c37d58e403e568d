#pragma once
// The specimen chain: entry, identification, evaluation, result page and files.

#include "rotator/state.h"

namespace rotator {

// " Eval " once all four measurements are done.
void EnterSpecimen(RomisState& state);

}  // namespace rotator
