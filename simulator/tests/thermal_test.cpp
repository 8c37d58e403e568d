// The furnace and the cryostat seen through "H" and "T": the temperature answers the latched
// power as a first-order lag, read back through the sensor law; the specimen follows its
// temperature table.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulator/bridge.h"
#include "simulator/tests/wire.h"

namespace simulator {
namespace {

using testing::BlockWords;
using testing::SampleOf;
using testing::Wire;

// The temperature of a "T" reply: the first five characters are 10 x R + offset; R(T) solved
// by Newton's method in double (with C = 0 this is the quadratic furnace law).
double TemperatureOf(const std::string& reply, const SensorLaw& law) {
  EXPECT_EQ(reply.size(), 19u);
  double x = (std::stod(reply.substr(0, 5)) - law.offset) / 10;
  double t = (x / law.r0 - 1) / law.a;
  for (int i = 0; i < 50; ++i) {
    double f = law.r0 * (1 + law.a * t + law.b * t * t + law.c * (t - 100) * t * t * t) - x;
    double d = law.r0 * (law.a + 2 * law.b * t + law.c * (4 * t * t * t - 300 * t * t));
    t -= f / d;
  }
  return t;
}

// "T" sent so that its reading is taken at time t (the reply comes 0.3 s after the command).
std::string ReadAt(Wire& wire, double t) {
  wire.clock.advanceTo(t - 0.3);
  return wire.exchange("T", 1);
}

TEST(SimFurnace, HeatsTowardsAmbientPlusGainTimesPower) {
  Config cfg;  // furnace: 25 deg C, 1.2 deg C per power unit, 600 s
  Wire wire(cfg);
  const SensorLaw& law = cfg.furnace.sensor;
  EXPECT_NEAR(TemperatureOf(ReadAt(wire, 0.3), law), 25, 0.15);
  wire.exchange("H", 0.5);
  const double latched = wire.clock.now();  // the power holds from its last digit on
  wire.exchange("0500", 1);
  EXPECT_EQ(wire.bridge.heatingPower(), 500);
  double tau = 600, t1 = 600.5;
  double expected = 625 - 600 * std::exp(-(t1 - latched) / tau);
  EXPECT_NEAR(TemperatureOf(ReadAt(wire, t1), law), expected, 0.15);
  // Heating off: it cools back from where it stood.
  wire.exchange("H", 0.5);
  double off = wire.clock.now();
  wire.exchange("0000", 1);
  double at = off + 1200;
  double now = 625 - 600 * std::exp(-(off - latched) / tau);
  EXPECT_NEAR(TemperatureOf(ReadAt(wire, at), law), 25 + (now - 25) * std::exp(-1200 / tau), 0.15);
}

TEST(SimCryostat, HoldsInTheBathThenWarmsWhenItRunsDry) {
  Config cfg;
  cfg.device = TemperatureDevice::kCryostat;  // -195 at first, bath -196 for 600 s, gain 0.01
  Wire wire(cfg);
  const SensorLaw& law = cfg.cryostat.sensor;
  wire.exchange("H", 0.5);
  wire.exchange("0060", 1);
  auto lag = [](double t0, double steady, double dt) {
    return steady + (t0 - steady) * std::exp(-dt / 600);
  };
  double atHalf = lag(-195, -196, 0.5);
  double at300 = lag(atHalf, -195.4, 300.3 - 0.5);
  EXPECT_NEAR(TemperatureOf(ReadAt(wire, 300.3), law), at300, 0.15);
  double atBathEnd = lag(at300, -195.4, 600 - 300.3);
  double at1800 = lag(atBathEnd, 25.6, 1800.3 - 600);
  EXPECT_NEAR(TemperatureOf(ReadAt(wire, 1800.3), law), at1800, 0.15);
}

TEST(SimSensor, OffsetIsAddedAndNoDeviceMeansASensorError) {
  Config cfg;
  cfg.furnace.sensor.offset = 37;
  Wire wire(cfg);
  std::string reply = wire.exchange("T");
  EXPECT_EQ(reply.substr(0, 5), "01134");  // 1097.35 + 37
  EXPECT_NEAR(TemperatureOf(reply, cfg.furnace.sensor), 25, 0.15);
  Config none;
  none.device = TemperatureDevice::kNone;
  Wire bare(none);
  EXPECT_EQ(bare.exchange("T"), "E5 SENSOR ERROR  \r\n");
}

// The specimen's susceptibility follows its temperature table: at 500 deg C the default table
// gives 1.25 times the room-temperature value.
TEST(SimFurnace, SpecimenFollowsItsTemperatureTable) {
  auto bulkAt = [](double ambient) {
    Config cfg;
    cfg.noise = 0;
    cfg.holderBulk = 0;
    cfg.furnace.ambient = ambient;
    Wire wire(cfg);
    std::vector<int> w = BlockWords(wire.exchange("B"));
    return (SampleOf(w[200]) - SampleOf(w[50])) * BlockScale(1, w[0]);
  };
  EXPECT_NEAR(bulkAt(500) / bulkAt(25), 1.25, 2e-3);
  EXPECT_NEAR(bulkAt(600) / bulkAt(25), 0.06, 2e-3);  // past the Curie point
}

}  // namespace
}  // namespace simulator
