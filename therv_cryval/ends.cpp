#include "therv_cryval/ends.h"

#include "core/console.h"
#include "core/exchange.h"
#include "core/program_ends.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"

namespace therv_cryval {

namespace {
// The heater takes the power with its fourth digit; the reply only confirms it, so the end
// waits for it briefly and goes on whatever comes.
constexpr double kHeaterOffReplySeconds = 5;
// The crash path's pauses: the bridge's "** STOP" is on the line within a tenth of a second;
// the digits follow "H" after the half second the exchange gives them.
constexpr double kAfterStopSeconds = 0.3;
constexpr double kHeatingDigitsSeconds = 0.5;
}  // namespace

void FailureColour(TemperatureState& state) {
  state.pc.screen().color(state.colourSwitch != 0 ? 13 : 15);
}

void ClearSoftKeys(TemperatureState& state) {
  core::ClearSoftKeys(state.pc, state.profile.console);
  state.offeredKeys = 0;
}

void BeginFatalEnd(TemperatureState& state) {
  core::EnterFatalEnd(state);
}

void CloseAndAbort(TemperatureState& state) {
  BeginFatalEnd(state);
  core::CloseAllFiles(state);
  platform::Screen& screen = state.pc.screen();
  screen.locate(1, 55);
  screen.print("< CR > abort program");
  core::WaitAnyKey(state.pc, state.profile.console);
  core::EndProgram(state);
}

void EndWithFatalError(TemperatureState& state, std::string_view firstLine) {
  platform::Screen& screen = state.pc.screen();
  BeginFatalEnd(state);
  screen.locate(1, 1);
  FailureColour(state);
  screen.print(firstLine);
  screen.newline();
  screen.print("F A T A L  E R R O R ");
  screen.color(7);
  core::SoundAlarm(state.pc);
  CloseAndAbort(state);
}

void AbortWithLastReply(TemperatureState& state) {
  BeginFatalEnd(state);
  ClearSoftKeys(state);
  state.pc.screen().clearWindow();
  EndWithFatalError(state, ShownReply(state.lastReply, kFatalLineColumns));
}

void AbortAfterFileError(TemperatureState& state) {
  BeginFatalEnd(state);
  state.pc.screen().color(7, 0);
  core::SoundAlarm(state.pc);
  CloseAndAbort(state);
}

void QuitTemperatureProgram(TemperatureState& state) {
  BeginFatalEnd(state);
  ClearSoftKeys(state);
  core::EndProgram(state);
}

void EndOnTermination(TemperatureState& state) {
  QuitTemperatureProgram(state);
}

platform::EmergencyWords HeaterOffEmergencyWords() {
  return {{measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)),
           kAfterStopSeconds},
          {measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kHeating)),
           kHeatingDigitsSeconds},
          {measurement::HeatingDigits(0), 0}};
}

void ArmHeaterOffOnCrash(TemperatureState& state) {
  if (state.pc.serialOpen()) state.pc.serial().setEmergencyWords(HeaterOffEmergencyWords());
}

void SwitchHeaterOffAtEnd(core::ProgramCore& core) {
  auto& state = static_cast<TemperatureState&>(core);
  if (!state.bridgeAnswered) return;
  if (state.lastHeatingDigits && *state.lastHeatingDigits == measurement::HeatingDigits(0)) return;
  try {
    platform::SerialPort& line = state.pc.serial();
    if (state.measuringBulk) {
      // The bridge is in the middle of a bulk measurement: stopped first, so that it takes the
      // heating command rather than going on with its block.
      line.write(measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
      hx3lib7::DrainSerialInput(state.lib);
      state.measuringBulk = false;
    }
    try {
      line.read(line.waiting());
    } catch (const platform::SerialReadError&) {
      // what was waiting is gone either way
    }
    Send(state, SentCommand::Heating(measurement::HeatingDigits(0)));
    core::ReadReplyLine(state, state.pc.clock().now() + kHeaterOffReplySeconds);
  } catch (const platform::RuntimeError&) {
    // A line that is gone takes nothing more; the end goes on.
  } catch (const measurement::LineNeverQuiet&) {
    // Nor does one that never falls quiet.
  }
}

}  // namespace therv_cryval
