#pragma once
// The heating power's exchanges: "H", half a second, four digits, one reply line.

#include "temperature/state.h"

namespace temperature {

// Sends the power (four digits; "0000" switches the heating off) with `CurrentCommand` "H" and
// reads the reply within `replyTimeout`; a reply beginning with "E" is fatal.
void SendHeatingPower(TemperatureState& state, const std::string& digits, double replyTimeout);

// "Heating is switching off" at row 1, column 55, then the power "0000" (reply within 20 s);
// F1 and F5 stay held afterwards.
void SwitchHeatingOff(TemperatureState& state);

}  // namespace temperature
