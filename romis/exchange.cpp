/*
 * Sends a command through the shared exchange and sorts the outcome: a status or a usable block
 * goes back to the caller, a block of range 0 goes back too but only after the bridge has been
 * stopped, and the other outcomes abandon the calling routine.
 */
#include "romis/exchange.h"

#include "core/console.h"
#include "core/program_ends.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/control.h"

namespace romis {

using Outcome = core::ExchangeResult::Outcome;

void DeviceErrorStop(RomisState& state) {
  // An exact comparison: only this very value brings the message and the beep, while the stop
  // below goes out in both cases.
  if (state.actualVolume == 8.88888f) {
    core::ShowOnStatusLine(state.lib, 60, "## DEVICE ERROR", 16, 7);
    state.pc.speaker().beep();
  }
  state.pc.serial().write(
      measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
  // The pause lets bytes already on their way arrive, so the drain takes them and the next
  // exchange does not read them as its reply.
  measurement::WaitSeconds(state.lib, 0.5f);
  measurement::DrainSerialInput(state.lib);
}

core::ExchangeResult SendCommandAndWait(RomisState& state,
                                        const measurement::BridgeCommand& command) {
  core::ExchangeResult result = core::SendCommandAndWait(state, command, state.measuringFlag != 0);
  switch (result.outcome) {
    case Outcome::kStatus:
      break;
    case Outcome::kZeroingError:
      platform::Abandon(Continuation::kMainScreen);
    case Outcome::kBulkBlock:
      if (result.range == 0) {
        DeviceErrorStop(state);
        state.doneFlags[4] = false;
      }
      break;
    case Outcome::kAnisotropyBlock:
      if (result.range == 0) {
        DeviceErrorStop(state);
      } else {
        state.blockScale = result.blockScale;
      }
      // Taken for usable and failed blocks alike, whereas the scale above comes from a usable one
      // only.
      state.dataArrivalTime = state.pc.clock().secondsSinceMidnight();
      break;
    case Outcome::kNoMessage:
    case Outcome::kNoTermination:
    case Outcome::kWrongLength:
    case Outcome::kIllegal:
    // Not replies of this program's profile.
    case Outcome::kBadCooling:
    case Outcome::kErrorReply:
    case Outcome::kRetriesExhausted:
      core::AbortOnExchangeFailure(state, result);
  }
  return result;
}

core::ExchangeResult SendCommandAndWait(RomisState& state, measurement::Command command) {
  return SendCommandAndWait(state, measurement::BridgeCommand::Of(command));
}

}  // namespace romis
