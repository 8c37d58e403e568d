#pragma once
// The start of THERV and CRYVAL: the settings, the serial line, the title, the exchange log, the
// hand-shake with the bridge, the furnace's or cryostat's initialisation, the sensor test and
// the cooling test, then the run-parameter screen, the graph fonts and the curve-file dialog.

#include "therv_cryval/state.h"

namespace therv_cryval {

// The whole start-up: from the program's values to the end of the cooling test.
void StartTemperatureProgram(TemperatureState& state);

// What a reply to "C" means for the cooling test.
enum class CoolingReply { kOk, kBad, kOther };
enum class CoolingVerdict { kNextPass, kPassed, kFailed, kFatal };
// Counts the reply: two OK replies in a row pass; the 301st bad reply since the last OK one
// fails the test; a bad reply once a run has a point is fatal; any other reply passes.
CoolingVerdict CountCoolingReply(CoolingCounts& counts, CoolingReply reply, float pointCount);

// The test's loop; with `badReplyFirst` it begins with the bad-reply step of a reply that an
// exchange has already received. Returns once the test has passed.
void RunCoolingTest(TemperatureState& state, bool badReplyFirst);

// Step 20, after the cooling test: the run-parameter screen, the fonts, the curve-file dialog.
[[noreturn]] void ContinueAfterCoolingTest(TemperatureState& state);

// The line failed (no reply to the first contact, no such port, a line that never falls quiet):
// "####  RS-232  COMMUNICATION  ERROR" with the port and where it is set, then the end.
[[noreturn]] void CommunicationError(TemperatureState& state);

// The graph fonts from "tmsre.fon" (stand-ins when the file is missing); none ends the program.
void LoadGraphFonts(TemperatureState& state);

}  // namespace therv_cryval
