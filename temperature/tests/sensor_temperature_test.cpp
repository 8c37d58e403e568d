// The "T" reading turned into a temperature: the sensor's floor, the bridge's sensor errors, the
// readings no working sensor gives (beyond the singles, not a number), each a sensor fault; a
// good reading the law's solution, checked by putting it back into the law in double.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "temperature/temperature_reading.h"

namespace temperature {
namespace {

constexpr SensorConstants kLaw{100, 3.9083e-3f, -5.775e-7f, -4.183e-12f};

double Resistance(double t, bool withC) {
  double inner = 1 + 3.9083e-3 * t - 5.775e-7 * t * t;
  if (withC) inner += -4.183e-12 * (t - 100) * t * t * t;
  return 100 * inner;
}

TEST(SensorTemperature, FaultsAtTheFloorOnSensorErrorsAndOnNoNumber) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float reading;
    const char* reply;
    Instrument instrument;
    bool fault;
  } cases[] = {
      {190, "00190", Instrument::kFurnace, true},  // x exactly 19
      {190.5f, "00190", Instrument::kFurnace, false},
      {100, "00100", Instrument::kCryostat, true},  // x exactly 10
      {150, "00150", Instrument::kCryostat, false},
      {1097, "E5 SENSOR", Instrument::kFurnace, true},
      {1097, "E6", Instrument::kCryostat, true},
      {1097, "E7 ZEROING ERROR", Instrument::kFurnace, false},  // not a sensor error
      {-1097, "-1097", Instrument::kFurnace, true},
      {inf, "9E99", Instrument::kFurnace, true},
      {nan, "", Instrument::kFurnace, true},
      {-inf, "-9E99", Instrument::kCryostat, true},
  };
  for (const auto& c : cases) {
    const std::optional<float> t = SensorTemperature(c.reading, c.reply, kLaw, c.instrument);
    EXPECT_EQ(!t.has_value(), c.fault) << c.reading << " " << c.reply;
    if (t) {
      EXPECT_TRUE(std::isfinite(*t)) << c.reading;
    }
  }
}

TEST(SensorTemperature, AGoodReadingIsTheLawsSolution) {
  // The furnace from -150 to 800 degrees, the cryostat from -190 to 50.
  const struct {
    Instrument instrument;
    std::vector<float> readings;
  } cases[] = {{Instrument::kFurnace, {400, 1000, 1097, 2500, 3900}},
               {Instrument::kCryostat, {230, 400, 1000, 1097, 1190}}};
  for (const auto& [instrument, readings] : cases) {
    const bool cryostat = instrument == Instrument::kCryostat;
    for (float reading : readings) {
      const std::optional<float> t = SensorTemperature(reading, "", kLaw, instrument);
      ASSERT_TRUE(t) << reading << (cryostat ? " cryostat" : " furnace");
      // Newton's method stops within 0.01 x A of the resistance, times a margin for singles.
      EXPECT_NEAR(Resistance(*t, cryostat), reading / 10.0, 0.02 * 3.9083e-3) << reading;
    }
  }
}

}  // namespace
}  // namespace temperature
