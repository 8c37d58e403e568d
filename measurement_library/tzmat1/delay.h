#pragma once

#include "measurement_library/library.h"

namespace measurement {

// Returns once more than `seconds` have passed (0 waits until the clock has moved on; a
// negative value returns after one service pass). Keys and the byte-arrival event are
// serviced meanwhile, as in every wait.
void WaitSeconds(Library& lib, float seconds);

}  // namespace measurement
