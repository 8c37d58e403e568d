// The simulator's JSON configuration. Any text either gives a ConfigError (nothing else may
// escape: a test author's typing mistake gets a message, not a crash) or a configuration whose
// every field lies where the simulator relies on it: positive scales, gains, volumes and time
// constants, times and noise not negative, a usable line speed, axes, positions, ranges and
// 16-bit words within their ranges, temperatures of the factor table rising.

#include <algorithm>

#include "fuzz/fuzz_check.h"
#include "simulator/config.h"

namespace {

using simulator::Config;

void CheckNumbers(const Config& c) {
  // JSON has no infinity, and a number beyond the doubles is refused: the models get numbers.
  // clang-format off
  const double all[] = {
      c.scaleBase, c.fullScale, c.zeroLevel, c.noise, c.drift, c.heatingDigitsTimeout,
      c.bulkGain, c.anisotropyGain, c.phaseDegrees, c.fieldNonlinearity,
      c.tensor.k11, c.tensor.k22, c.tensor.k33, c.tensor.k12, c.tensor.k23, c.tensor.k31,
      c.nominalVolume, c.actualVolume, c.holderBulk, c.holderCosine, c.holderSine,
      c.standardMax, c.standardMin,
      c.furnace.ambient, c.furnace.gain, c.furnace.timeConstant,
      c.furnace.sensor.r0, c.furnace.sensor.offset, c.furnace.sensor.a, c.furnace.sensor.b,
      c.furnace.sensor.c,
      c.cryostat.bath, c.cryostat.bathSeconds, c.cryostat.ambient, c.cryostat.initial,
      c.cryostat.gain, c.cryostat.timeConstant,
      c.cryostat.sensor.r0, c.cryostat.sensor.offset, c.cryostat.sensor.a, c.cryostat.sensor.b,
      c.cryostat.sensor.c};
  // clang-format on
  for (double v : all) FUZZ_CHECK(fuzz::Finite(v), "a number that is none");
  for (const auto& [command, t] : c.actionTimes) FUZZ_CHECK(fuzz::Finite(t), command);
  for (const auto& [t, f] : c.temperatureFactor)
    FUZZ_CHECK(fuzz::Finite(t) && fuzz::Finite(f), "factor");
  for (const simulator::Fault& f : c.faults) FUZZ_CHECK(fuzz::Finite(f.seconds), "fault delay");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Config c;
  try {
    c = simulator::ParseConfig(fuzz::Bytes(data, size));
  } catch (const simulator::ConfigError& e) {
    FUZZ_CHECK(std::string_view(e.what()).starts_with("bridge configuration"), e.what());
    return 0;
  }
  FUZZ_CHECK(c.baud >= 10, "baud " + std::to_string(c.baud));
  FUZZ_CHECK(c.scaleBase > 0 && c.fullScale > 0 && c.heatingDigitsTimeout > 0, "scales");
  FUZZ_CHECK(c.bulkGain > 0 && c.anisotropyGain > 0, "gains");
  FUZZ_CHECK(c.nominalVolume > 0 && c.actualVolume > 0, "volumes");
  FUZZ_CHECK(c.furnace.timeConstant > 0 && c.cryostat.timeConstant > 0, "time constants");
  FUZZ_CHECK(c.noise >= 0, "noise");
  FUZZ_CHECK(c.initialPot >= 0 && c.initialPot <= 255,
             "initialPot " + std::to_string(c.initialPot));
  for (const auto& [command, t] : c.actionTimes) FUZZ_CHECK(t >= 0, "action time of " + command);
  FUZZ_CHECK(!c.axes.empty(), "no axes");
  for (int a : c.axes) FUZZ_CHECK(a >= 1 && a <= 3, "axis " + std::to_string(a));
  FUZZ_CHECK(std::is_sorted(c.temperatureFactor.begin(), c.temperatureFactor.end()),
             "temperatures of the factor table fall");
  for (const simulator::LoadChange& l : c.loads) {
    FUZZ_CHECK(l.when.command == "A" || l.when.command == "B", fuzz::Shown(l.when.command));
    FUZZ_CHECK(l.axis >= 0 && l.axis <= 3 && l.position >= 0 && l.position <= 15, "load change");
    for (int n : l.when.occurrences) FUZZ_CHECK(n >= 1, "occurrence " + std::to_string(n));
  }
  for (const simulator::Fault& f : c.faults) {
    for (int n : f.when.occurrences) FUZZ_CHECK(n >= 1, "occurrence " + std::to_string(n));
    FUZZ_CHECK(f.count >= 0, "count " + std::to_string(f.count));
    FUZZ_CHECK(f.word >= -32768 && f.word <= 65535, "word " + std::to_string(f.word));
    FUZZ_CHECK(f.range >= 0 && f.range <= 4, "range " + std::to_string(f.range));
  }
  CheckNumbers(c);
  return 0;
}
