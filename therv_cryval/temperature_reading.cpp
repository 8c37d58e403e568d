#include "therv_cryval/temperature_reading.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/console.h"
#include "core/key_hold.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "measurement_library/wire.h"
#include "platform/basic_text.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"

namespace therv_cryval {

namespace {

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

// The keys a reading switches on again: on the run screen after its Menu key and during a run
// only Menu and START or STOP, and the calibration keys before the first point; elsewhere every
// key the screen offers. A key left held keeps its press for a later release.
core::SoftKeySet KeysAfterReading(const TemperatureState& state) {
  if (state.runScreenActive == 1) {
    return state.pointCount == 0 ? core::Keys({1, 2, 3, 5}) : core::Keys({1, 5});
  }
  return core::kAllSoftKeys;
}

}  // namespace

std::optional<float> SolveSensorLaw(float x, const SensorConstants& law, bool withC) {
  const float tolerance = 0.01f * law.a;

  // First the iteration in singles that the programs always ran: where it meets its tolerance,
  // its temperature is the one that screens and curve files have always shown, to the digit.
  // Where the tolerance is finer than a single resolves the resistance (from about 370 ohms,
  // near 790 degrees, with the nominal constants; from about 260 with some a little off them)
  // it can fall into a cycle that never meets it; a value it comes back to means it never will.
  const auto f = [&](float t) {
    float inner = 1 + law.a * t + law.b * t * t;
    if (withC) inner += law.c * (t - 100) * t * t * t;
    return law.r0 * inner - x;
  };
  const auto derivative = [&](float t) {
    float inner = law.a + 2 * law.b * t;
    if (withC) inner += law.c * (4 * t * t * t - 300 * t * t);
    return law.r0 * inner;
  };
  std::array<float, kMaxNewtonSteps> visited{};
  float t = (x / law.r0 - 1) / law.a;
  for (std::size_t step = 0; step < visited.size(); ++step) {
    const float value = f(t);
    if (!std::isfinite(value)) break;
    if (std::fabs(value) < tolerance) return t;
    if (std::find(visited.begin(), visited.begin() + static_cast<std::ptrdiff_t>(step), t) !=
        visited.begin() + static_cast<std::ptrdiff_t>(step)) {
      break;
    }
    visited[step] = t;
    t = t - value / derivative(t);
  }

  // Then the law in double, each new T still a single: it meets the tolerance, or T stops
  // moving by more than its last place, which is the root as closely as a single holds it.
  const double r0 = law.r0;
  const double a = law.a;
  const double b = law.b;
  const double c = withC ? double(law.c) : 0.0;
  const double reading = x;
  const auto lawInDouble = [&](double v) {
    return r0 * (1 + a * v + b * v * v + c * (v - 100) * v * v * v) - reading;
  };
  const auto slopeInDouble = [&](double v) {
    return r0 * (a + 2 * b * v + c * (4 * v * v * v - 300 * v * v));
  };
  t = static_cast<float>((reading / r0 - 1) / a);
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    if (!std::isfinite(t)) return std::nullopt;
    const double value = lawInDouble(t);
    if (!std::isfinite(value)) return std::nullopt;
    if (std::fabs(value) < tolerance) return t;
    const float next = static_cast<float>(t - value / slopeInDouble(t));
    if (!std::isfinite(next)) return std::nullopt;
    if (std::nextafter(t, next) == next) return next;
    t = next;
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
  if (x <= floor || SensorErrorReply(reply)) return std::nullopt;
  return SolveSensorLaw(x, law, cryostat);
}

float ConvertSensorReading(TemperatureState& state, float reading) {
  const std::optional<float> t =
      SensorTemperature(reading - state.readingOffset, state.lastReply,
                        SensorConstants{state.r0, state.a, state.b, state.c}, state.own.instrument);
  if (!t) EndOnSensorFault(state, SensorFault::kImpossibleReading);
  return *t;
}

void ReadTemperature(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  core::KeyHold held(state, core::kAllSoftKeys);
  hx3lib7::DrainSerialInput(state.lib);
  const SentCommand sent = SentCommand::Of(measurement::Command::kTemperature);
  Send(state, sent);
  ReceiveReplyLine(state, sent, state.own.replyTimeout);
  if (SensorErrorReply(state.lastReply)) EndOnSensorFault(state, SensorFault::kFromBridge);
  if (!state.lastReply.empty() && state.lastReply.front() == 'E') AbortWithLastReply(state);
  state.currentTemperature = ConvertSensorReading(state, SensorReadingOf(state.lastReply));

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
  if (state.own.instrument == Instrument::kCryostat && state.currentTemperature > kCryostatLimit) {
    AbortWithLastReply(state);
  }
  screen.color(7);
  screen.locate(2, 25);
  screen.print(platform::FormatUsing("### A/m", std::trunc(state.currentField)));
  held.releaseOnly(KeysAfterReading(state));
}

void WaitUntilCool(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  ClearSoftKeys(state);
  for (;;) {
    screen.locate(2, 1);
    screen.print(std::string(79, ' '));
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
  core::WaitAnyKey(pc, state.profile.console);
  QuitTemperatureProgram(state);
}

}  // namespace therv_cryval
