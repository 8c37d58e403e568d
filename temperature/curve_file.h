#pragma once
// The curve-file dialog that precedes every run.

#include "temperature/state.h"

namespace temperature {

// Where the start-up hands over. The dialog itself, the run screen and the run come with the
// run's own code; until then the program stops here, on a screen that says so, until Ctrl+Q.
[[noreturn]] void SelectCurveFile(TemperatureState& state);

// The run screen's entry (a refused field during a run continues here).
[[noreturn]] void TemperatureRunMenu(TemperatureState& state);

}  // namespace temperature
