/*
 * Sends heating powers to the bridge and reads the reply through the shared state, where lastReply
 * is then examined. Switching off is the same exchange with power 0, framed by a notice on the top
 * row.
 */
#include "temperature/heating.h"

#include "platform/events.h"
#include "rotator/core/console.h"
#include "temperature/ends.h"
#include "temperature/exchange.h"
#include "temperature/hx3lib7/hx3lib7.h"

namespace temperature {

using platform::Events;
using platform::TrapState;

void SendHeatingPower(TemperatureState& state, const std::string& digits, double replyTimeout) {
  const SentCommand sent = SentCommand::Heating(digits);
  state.currentCommand = core::Encode(sent.command);
  Send(state, sent);
  // Set before the receive call, which is given no time limit as an argument.
  state.replyTimeout = replyTimeout;
  ReceiveReplyLine(state, sent);
}

void SwitchHeatingOff(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const bool cryostat = state.own.instrument == Instrument::kCryostat;
  screen.locate(1, 55);
  screen.print(cryostat ? "Heating is switching off  " : "Heating is switching off");
  core::Pause(pc, 1);
  if (!state.ending) {
    pc.events().setState(Events::FunctionKey(1), TrapState::kStopped);
    pc.events().setState(Events::FunctionKey(5), TrapState::kStopped);
  }
  if (!cryostat) state.heating.changePointPassed = 0;
  hx3lib7::DrainSerialInput(state.lib);
  SendHeatingPower(state, core::HeatingDigits(0), 20);
  if (cryostat) hx3lib7::DrainSerialInput(state.lib);
  screen.locate(1, 55);
  // 24 blanks cover the notice; the cryostat's longer text ends in two spaces anyway.
  screen.print(std::string(24, ' '));
  // The empty test must come first, as front() on an empty string is undefined.
  if (!state.lastReply.empty() && state.lastReply.front() == 'E') AbortWithLastReply(state);
}

}  // namespace temperature
