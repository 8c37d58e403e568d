#include "posim/exchange.h"

#include "core/console.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "platform/control.h"

namespace posim {

using Outcome = core::ExchangeResult::Outcome;

void ReturnToAuxAfterIllegalReply(PosimState& state, const core::ExchangeResult& result) {
  // Not an end of the program, but nothing may start while the message stands: the AUX screen
  // binds the keys again.
  core::HoldSoftKeysForRecovery(state);
  // A factory calibration abandoned here must not leave the potentiometer check off.
  state.factoryMode = 0;
  core::ShowExchangeFailure(state, result);
  core::WaitAfterFatalMessage(state, "Press any key to return to AUX menu ");
  state.pc.screen().clearWindow();
  platform::Abandon(Continuation::kAuxScreen);
}

core::ExchangeResult SendCommandAndWait(PosimState& state,
                                        const measurement::BridgeCommand& command) {
  core::ExchangeResult result = core::SendCommandAndWait(state, command);
  switch (result.outcome) {
    case Outcome::kStatus:
      break;
    case Outcome::kZeroingError:
      // The caller decides what a failed reading means (the series repeats the position).
      state.readingValidFlag = 0;
      for (int n = 0; n < 3; ++n) state.pc.speaker().beep();
      break;
    case Outcome::kBulkBlock:
      state.readingValidFlag = result.range;
      break;
    case Outcome::kAnisotropyBlock:  // not received by this program: its profile says so
    case Outcome::kIllegal:
      ReturnToAuxAfterIllegalReply(state, result);
    case Outcome::kNoMessage:
    case Outcome::kNoTermination:
    case Outcome::kWrongLength:
    // Not replies of this program's profile.
    case Outcome::kBadCooling:
    case Outcome::kErrorReply:
    case Outcome::kRetriesExhausted:
      core::AbortOnExchangeFailure(state, result);
  }
  return result;
}

core::ExchangeResult SendCommandAndWait(PosimState& state, measurement::Command command) {
  return SendCommandAndWait(state, measurement::BridgeCommand::Of(command));
}

bool IsValidBulkReading(const core::ExchangeResult& result) {
  return result.outcome == Outcome::kBulkBlock && result.range > 0;
}

core::ExchangeResult MeasureBulkOnce(PosimState& state) {
  core::ExchangeResult result = SendCommandAndWait(state, measurement::Command::kBulk);
  // What the bridge said instead is no reading (a status text leaves the flag as it was).
  if (!IsValidBulkReading(result)) state.readingValidFlag = 0;
  return result;
}

core::ExchangeResult MeasureBulkUntilValid(PosimState& state) {
  for (;;) {
    core::ExchangeResult result = MeasureBulkOnce(state);
    if (IsValidBulkReading(result)) return result;
  }
}

}  // namespace posim
