#pragma once
// The heating power's exchanges: "H", half a second, four digits, one reply line.

#include "therv_cryval/state.h"

namespace therv_cryval {

// Sends the power (four digits; "0000" switches the heating off) with `CurrentCommand` "H" and
// reads the reply within `replyTimeout`; the caller looks at the reply.
void SendHeatingPower(TemperatureState& state, const std::string& digits, double replyTimeout);

// THERV's run step: the heating programme's next power sent (Menu and STOP held meanwhile) and
// shown as "Heat: " at row 2, column 48; a reply beginning with "E" is fatal.
void SendFurnacePower(TemperatureState& state);

// After the Menu during a THERV run: a heating rate or change point it changed takes effect from
// the power the programme has reached at `programmeTime` (see ContinueRampAfterChange).
// `before`: the parameters as they were when the Menu opened.
void ContinueProgrammeAfterMenu(TemperatureState& state, const ThermalRunParameters& before,
                                std::int16_t programmeTime);

// CRYVAL: the heater rule's power sent (every key held meanwhile, then the offered ones switched
// on again) and shown; a reply beginning with "E" is fatal.
void SendHeaterStep(TemperatureState& state);

// "Heating is switching off" at row 1, column 55, then the power "0000" (reply within 20 s);
// F1 and F5 stay held afterwards.
void SwitchHeatingOff(TemperatureState& state);

}  // namespace therv_cryval
