#pragma once
// The one-key answer of the PAFA.SAV dialogs ("Any changes [Y/N] ? "). Keys typed ahead count:
// a "y" pressed while the values were still being drawn is the answer, as it always was here.

#include "platform/pc.h"

namespace measurement {

// Waits for a key and upper-cases it: "Y" is yes, every other key (Enter, Esc, a function key)
// becomes "N". The answer is echoed at the cursor and the line ended. True for yes.
bool ReadYesNoKey(platform::Pc& pc);

}  // namespace measurement
