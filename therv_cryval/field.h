#pragma once
// The measuring field of the furnace and cryostat programs: set with "F" and the potentiometer
// byte, confirmed by "** FIELD SET"; the field question of the run-parameter screen.

#include "core/field_control.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// The core's SetField with the programs' profile: "** FIELD SET" (12 characters) takes over
// the step's gain and waits 1 s (confirmed); "** STOP" keeps the field, the step and the gain
// the bridge holds (not confirmed). A value that disagrees with the table is refused (nothing
// is sent): before the start-up has handed over to the curve-file dialog the program ends,
// later the run screen follows. No reply, or another one, ends the program. Returns the reply.
core::FieldReply SetField(TemperatureState& state);

// F6 of the run-parameter screen: a field of 2 to 450 A/m asked at `inputRow`, set, and the
// warm-up note for low fields.
void EnterField(TemperatureState& state, int inputRow);

}  // namespace therv_cryval
