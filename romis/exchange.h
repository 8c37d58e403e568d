#pragma once
// ROMIS's reading of the shared command exchange: a failed exchange ends the program, a zeroing
// error continues at the main screen, a failed block stops the bridge and drains the line.

#include "core/exchange.h"
#include "romis/state.h"

namespace romis {

// Sends one command and handles its reply as ROMIS does; returns what came back (a status
// text, or a block whose range tells whether it can be used).
core::ExchangeResult SendCommandAndWait(RomisState& state,
                                        const measurement::BridgeCommand& command);
core::ExchangeResult SendCommandAndWait(RomisState& state, measurement::Command command);

// The reaction to a failed data block: "S", a pause, the line drained.
void DeviceErrorStop(RomisState& state);

}  // namespace romis
