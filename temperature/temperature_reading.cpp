#include "temperature/temperature_reading.h"

#include <cmath>

#include "platform/basic_text.h"
#include "rotator/core/console.h"
#include "rotator/core/program_ends.h"
#include "rotator/core/wire.h"
#include "temperature/ends.h"
#include "temperature/exchange.h"
#include "temperature/hx3lib7/hx3lib7.h"
#include "temperature/soft_keys.h"

namespace temperature {

namespace {

// Newton's method can swing to and fro without settling; the limit turns that into "no
// temperature" instead of an endless loop.
constexpr int kMaxNewtonSteps = 100;
constexpr float kCryostatLimit = 50;

bool SensorErrorReply(std::string_view reply) {
  return reply.starts_with("E5") || reply.starts_with("E6");
}

// The sensor is missing or broken: the bridge said so (a pause follows the alarm), or the
// reading is one no working sensor gives.
enum class SensorFault { kFromBridge, kImpossibleReading };

[[noreturn]] void EndOnSensorFault(TemperatureState& state, SensorFault fault) {
  platform::Screen& screen = state.pc.screen();
  const bool fromBridge = fault == SensorFault::kFromBridge;
  BeginFatalEnd(state);
  screen.clearWindow();
  screen.locate(1, 1);
  FailureColour(state);
  // The second line is not ended: in the two rows above a run's graph its line end would scroll
  // the first away.
  screen.print("Missing or Temperature sensor error");
  screen.newline();
  screen.print(fromBridge ? "Switch off the QMB-4S and check connection"
                          : "Switch off the instrument and check connection");
  screen.color(7);
  core::SoundAlarm(state.pc);
  if (fromBridge) core::Pause(state.pc, 5);
  CloseAndAbort(state);
}

// On the run screen after its Menu key and during a run only Menu and START or STOP, and the
// calibration keys before the first point; elsewhere every key the screen offers. A key left
// held keeps its press for a later release.
void EnableSoftKeysAfterReading(TemperatureState& state) {
  if (state.runScreenActive == 1) {
    // ReadTemperature has held all offered keys, so those not named here stay held. Before the
    // first point the set is 2 + 4 + 8 + 32 = 46, afterwards 2 + 32 = 34.
    ReleaseKeys(state, state.pointCount == 0 ? Keys({1, 2, 3, 5}) : Keys({1, 5}));
    return;
  }
  ReleaseKeys(state, kAllSoftKeys);
}

}  // namespace

std::optional<float> SolveSensorLaw(float x, const SensorConstants& law, bool withC) {
  const float tolerance = 0.01f * law.a;
  const auto f = [&](float t) {
    float inner = 1 + law.a * t + law.b * t * t;
    if (withC) inner += law.c * (t - 100) * t * t * t;
    return law.r0 * inner - x;
  };
  const auto derivative = [&](float t) {
    float inner = law.a + 2 * law.b * t;
    // The term (t - 100) t^3 is t^4 - 100 t^3, which gives 4 t^3 - 300 t^2. This must be changed
    // together with `f`.
    if (withC) inner += law.c * (4 * t * t * t - 300 * t * t);
    return law.r0 * inner;
  };
  // The start solves the law without its B and C terms. With R0 = 100, A = 0.004 and x = 140 it is
  // (1.4 - 1) / 0.004 = 100, already the answer if B and C are zero.
  float t = (x / law.r0 - 1) / law.a;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const float value = f(t);
    // Catches a zero R0 or A, and a zero derivative in the step before. It must come first, since
    // a comparison with NaN is false and the loop would run to its limit.
    if (!std::isfinite(value)) return std::nullopt;
    if (std::fabs(value) < tolerance) return t;
    t = t - value / derivative(t);
  }
  return std::nullopt;
}

float SensorReadingOf(std::string_view reply) {
  return static_cast<float>(platform::Val(reply.substr(0, 5)));
}

std::optional<float> SensorTemperature(float reading, std::string_view reply,
                                       const SensorConstants& law, Instrument instrument) {
  const bool cryostat = instrument == Instrument::kCryostat;
  const float x = reading / 10;
  const float floor = cryostat ? 10.0f : 19.0f;
  // The floor itself is a fault: a furnace reading of 190 gives x = 19 and is refused, 191 gives
  // 19.1 and is solved. For the cryostat 100 is the last one refused.
  if (x <= floor || SensorErrorReply(reply)) return std::nullopt;
  return SolveSensorLaw(x, law, cryostat);
}

void ConvertSensorReading(TemperatureState& state) {
  // The offset is taken off in place, so each call needs a fresh reading; a second call on the
  // same one would subtract it twice.
  state.sensorReading = state.sensorReading - state.readingOffset;
  const std::optional<float> t =
      SensorTemperature(state.sensorReading, state.lastReply,
                        SensorConstants{state.r0, state.a, state.b, state.c}, state.own.instrument);
  if (!t) EndOnSensorFault(state, SensorFault::kImpossibleReading);
  state.currentTemperature = *t;
}

void ReadTemperature(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  HoldKeys(state, kAllSoftKeys);
  hx3lib7::DrainSerialInput(state.lib);
  const SentCommand sent = SentCommand::Of(core::Command::kTemperature);
  state.currentCommand = sent.text();
  Send(state, sent);
  // Set anew for each reading, because the limit in the state outlasts an exchange and may come
  // from another command.
  state.replyTimeout = state.own.replyTimeout;
  ReceiveReplyLine(state, sent);
  // "E5" and "E6" must be tested before the general 'E' below, which would catch them too and end
  // without the sensor message.
  if (SensorErrorReply(state.lastReply)) EndOnSensorFault(state, SensorFault::kFromBridge);
  if (!state.lastReply.empty() && state.lastReply.front() == 'E') AbortWithLastReply(state);
  state.sensorReading = SensorReadingOf(state.lastReply);
  ConvertSensorReading(state);

  // The temperature line: rising in colour 12, falling in 11 once a run has two points.
  int colour = 7;
  if (state.colourSwitch != 0) {
    colour = 14;
    if (state.runScreenActive == 1 && state.pointCount > 1) {
      colour = state.currentTemperature >= state.lastPlottedPoint.temperature ? 12 : 11;
    }
  }
  screen.locate(2, 35);
  screen.color(colour);
  screen.print("Temp:" + platform::FormatUsing("####.#", state.currentTemperature));
  // Checked after the print, so the temperature that ends the program is on the screen. Exactly 50
  // still passes.
  if (state.own.instrument == Instrument::kCryostat &&
      state.currentTemperature > kCryostatLimit) {
    AbortWithLastReply(state);
  }
  screen.color(7);
  screen.locate(2, 25);
  // Cut off, not rounded: a field of 299.7 shows as 299.
  screen.print(platform::FormatUsing("### A/m", std::trunc(state.currentField)));
  EnableSoftKeysAfterReading(state);
}

void WaitUntilCool(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  ClearSoftKeys(state);
  for (;;) {
    screen.locate(2, 1);
    screen.print(std::string(79, ' '));
    // The temperature already known is tested first, so a furnace below 100 goes to the end
    // without another reading; exactly 100 still waits.
    if (state.currentTemperature < 100) break;
    hx3lib7::WaitSeconds(state.lib, 0.5f);
    ReadTemperature(state);
    screen.locate(2, 1);
    screen.print("Wait, Temperature is too high");
    core::Pause(pc, 2);
  }
  BeginFatalEnd(state);
  screen.color(7);
  core::CloseAllFiles(state);
  screen.locate(1, 55);
  screen.print("< CR >  exit program");
  state.answerText = core::WaitAnyKey(pc, state.profile.console).text();
  QuitTemperatureProgram(state);
}

}  // namespace temperature
