/*
 * Turns the temperature last read into a heater power, shows it on the screen and sends it as
 * digits, for a furnace and for a cryostat. Both run steps compute, show, send and then look at
 * the reply left in the shared state, where a leading "E" ends the program. The furnace's ramp is
 * kept in state.heating between steps, so each step and the adjustment after the Menu build on
 * what earlier steps left there.
 */
#include "therv_cryval/heating.h"

#include <algorithm>

#include "core/console.h"
#include "core/key_hold.h"
#include "core/screens.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/heating_programme.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"

namespace therv_cryval {

namespace {

constexpr double kPowerReplySeconds = 15;
constexpr double kHeaterReplySeconds = 10;
constexpr double kHeatingOffReplySeconds = 20;

// An empty reply is no error here; it is tested first because front() on an empty string is
// undefined.
bool ErrorReply(const TemperatureState& state) {
  return !state.lastReply.empty() && state.lastReply.front() == 'E';
}

void ShowPower(TemperatureState& state, const std::string& digits) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(2, 48);
  screen.print(HeatText(digits));
}

// The programme's step at `elapsed` (its own clock) with the temperature last read.
FurnaceStep StepOf(const TemperatureState& state, const ThermalRunParameters& run,
                   std::int16_t elapsed, float pointCount) {
  // The parameters are passed apart from the state so that old and new ones can be compared at the
  // same time and temperature.
  FurnaceStep step;
  step.temperature = state.currentTemperature;
  step.elapsed = elapsed;
  step.pointCount = pointCount;
  step.rate = run.heatingRate;
  step.tmax = run.tmax;
  step.changePoint = run.changePoint;
  step.linger = run.lingerTime;
  return step;
}

}  // namespace

void SendHeatingPower(TemperatureState& state, const std::string& digits, double replyTimeout) {
  const SentCommand sent = SentCommand::Heating(digits);
  Send(state, sent);
  ReceiveReplyLine(state, sent, replyTimeout);
}

void ContinueProgrammeAfterMenu(TemperatureState& state, const ThermalRunParameters& before,
                                std::int16_t programmeTime) {
  // Tmax and the linger time need no adjustment, since the next step reads them afresh.
  if (before.heatingRate == state.run.heatingRate && before.changePoint == state.run.changePoint) {
    return;
  }
  // Not a first point: that one starts the programme afresh anyway.
  const float pointCount = std::max(state.pointCount, 2.0f);
  // Rate 1 made 4 at 1000 s, below the change point: the old line gives 370, the new one 1300, so
  // the shift becomes -930.
  ContinueRampAfterChange(state.heating, StepOf(state, before, programmeTime, pointCount),
                          StepOf(state, state.run, programmeTime, pointCount));
}

void SendFurnacePower(TemperatureState& state) {
  const core::KeyHold held(state, core::Keys({1, 5}));
  const FurnaceStep step = StepOf(
      state, state.run, ProgrammeTime(state.elapsedRunTime, state.menuSeconds), state.pointCount);
  // This moves the programme's state on, so it runs once per point. A power of 370 goes out as 92,
  // because 92.5 rounds to the even number.
  const std::string digits = FurnacePowerDigits(ComputeHeatingPower(state.heating, step));
  ShowPower(state, digits);
  SendHeatingPower(state, digits, kPowerReplySeconds);
  if (ErrorReply(state)) AbortWithLastReply(state);
}

void SendHeaterStep(TemperatureState& state) {
  const core::KeyHold held(state, core::kAllSoftKeys);
  // At -190 degrees while waiting, the base 40 plus 20 gives 60.
  const std::string digits = measurement::HeatingDigits(
      CryostatHeaterPower(state.currentTemperature, state.heating.heatingState));
  ShowPower(state, digits);
  SendHeatingPower(state, digits, kHeaterReplySeconds);
  if (ErrorReply(state)) AbortWithLastReply(state);
}

void SwitchHeatingOff(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const bool cryostat = state.own.instrument == Instrument::kCryostat;
  screen.locate(1, 55);
  screen.print(cryostat ? "Heating is switching off  " : "Heating is switching off");
  core::Pause(pc, 1);
  // Menu goes on again with the reply line; STOP stays held for the caller to decide.
  core::KeyHold held(state, core::Keys({1, 5}));
  held.releaseOnly(0);
  if (!cryostat) state.heating.changePointPassed = 0;
  // Bytes left over from an earlier exchange could otherwise be taken for the reply to the zero
  // power.
  hx3lib7::DrainSerialInput(state.lib);
  SendHeatingPower(state, measurement::HeatingDigits(0), kHeatingOffReplySeconds);
  if (cryostat) hx3lib7::DrainSerialInput(state.lib);
  screen.locate(1, 55);
  screen.print(std::string(24, ' '));
  if (ErrorReply(state)) AbortWithLastReply(state);
}

}  // namespace therv_cryval
