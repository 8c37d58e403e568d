#pragma once

#include "measurement_library/library.h"

namespace measurement {

// Discards everything that arrives on the serial line until it has been quiet for more than
// 0.1 s. Read errors are ignored. There is no overall limit: a line that never falls quiet keeps
// it waiting (the operator's keys still act).
void DrainSerialInput(Library& lib);

}  // namespace measurement
