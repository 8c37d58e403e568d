#pragma once

#include <cstdint>

#include "measurement_library/library.h"

namespace measurement {

// The status-line switch that frames every write to row 1.
// Mode 1: remembers the cursor (in `lib.statusLineCursor`, for the whole run), makes the window
// rows 1-24 (row 25 stays the soft-key line's) and the colours black on white; the cursor does
// not move, the caller places it. Mode 0: window rows 3-24, the remembered cursor, white on
// black. Any other mode does nothing. Calls do not nest: a second mode 1 overwrites the
// remembered cursor.
void SelectStatusLine(Library& lib, std::int16_t mode);

}  // namespace measurement
