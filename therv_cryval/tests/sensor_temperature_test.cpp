// The "T" reading turned into a temperature: the sensor's floor, the bridge's sensor errors, the
// readings no working sensor gives (beyond the singles, not a number), each a sensor fault; a
// good reading the law's solution, checked by putting it back into the law in double; every
// reading of the sensor's range, under the nominal law and laws a little off it, against the law
// solved here in long double (the furnace's quadratic in closed form, the cryostat's by halving);
// the digits shown where the iteration in singles always met its tolerance.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/basic_text.h"
#include "therv_cryval/temperature_reading.h"

namespace therv_cryval {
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

// The nominal law and laws with R0 or A off by 0.1 % and 1.5 % either way: sensors as they come.
std::vector<SensorConstants> LawsNearTheNominal(bool withC) {
  std::vector<SensorConstants> laws;
  const SensorConstants nominal{kLaw.r0, kLaw.a, kLaw.b, withC ? kLaw.c : 0};
  laws.push_back(nominal);
  for (float off : {0.999f, 1.001f, 0.985f, 1.015f}) {
    SensorConstants r0 = nominal;
    r0.r0 *= off;
    laws.push_back(r0);
    SensorConstants a = nominal;
    a.a *= off;
    laws.push_back(a);
  }
  return laws;
}

using Real = long double;

Real LawOf(const SensorConstants& law, Real t) {
  return Real(law.r0) *
         (1 + Real(law.a) * t + Real(law.b) * t * t + Real(law.c) * (t - 100) * t * t * t);
}
Real SlopeOf(const SensorConstants& law, Real t) {
  return Real(law.r0) *
         (Real(law.a) + 2 * Real(law.b) * t + Real(law.c) * (4 * t * t * t - 300 * t * t));
}

// How far a temperature may lie from the root: the law's tolerance of 0.01 x A plus a few units
// in the last place of the resistance (the singles it is worked out in), over the law's slope;
// and a unit in the last place of the temperature itself.
Real AllowedError(const SensorConstants& law, float x, Real root) {
  const Real resistanceUlp = std::nextafter(x, 2 * x) - x;
  const Real temperatureUlp =
      std::nextafter(static_cast<float>(root), std::numeric_limits<float>::infinity()) -
      static_cast<float>(root);
  return (Real(0.01f * law.a) + 4 * resistanceUlp) / SlopeOf(law, root) + temperatureUlp;
}

TEST(SensorTemperature, EveryFurnaceReadingIsTheLawsSolution) {
  // 00191 (just above the floor) to 04599 (about 1100 degrees): the furnace's whole range and
  // more, with every law a sensor near the nominal one could follow.
  for (const SensorConstants& law : LawsNearTheNominal(false)) {
    SCOPED_TRACE("R0 " + std::to_string(law.r0) + " A " + std::to_string(law.a));
    int wrong = 0;
    for (int reading = 191; reading <= 4599 && wrong < 5; ++reading) {
      const float x = static_cast<float>(reading) / 10;
      // The quadratic's root on the rising side, in the form that loses nothing to cancellation.
      const Real c = Real(x) / Real(law.r0) - 1;
      const Real root =
          2 * c / (Real(law.a) + std::sqrt(Real(law.a) * Real(law.a) + 4 * Real(law.b) * c));
      const std::optional<float> t =
          SensorTemperature(static_cast<float>(reading), "", law, Instrument::kFurnace);
      if (!t) {
        ADD_FAILURE() << "no temperature for " << reading << " (" << double(root) << ")";
        ++wrong;
        continue;
      }
      if (std::fabs(Real(*t) - root) > AllowedError(law, x, root)) {
        ADD_FAILURE() << reading << " gives " << *t << ", the law " << double(root);
        ++wrong;
      }
    }
  }
}

TEST(SensorTemperature, ACryostatReadingHasATemperatureExactlyWhereTheLawHasOne) {
  // The cryostat's law rises to a maximum near 600 degrees and falls after it: a reading above
  // that maximum is no temperature at all; every one below is the root on the rising side.
  for (const SensorConstants& law : LawsNearTheNominal(true)) {
    SCOPED_TRACE("R0 " + std::to_string(law.r0) + " A " + std::to_string(law.a));
    Real low = 0, high = 2000;  // the slope is A at 0 and falls below zero before 2000
    for (int i = 0; i < 200; ++i) {
      const Real mid = (low + high) / 2;
      (SlopeOf(law, mid) > 0 ? low : high) = mid;
    }
    const Real top = low;
    const Real highest = LawOf(law, top);
    int wrong = 0;
    for (int reading = 101; reading <= 4599 && wrong < 5; ++reading) {
      const float x = static_cast<float>(reading) / 10;
      if (std::fabs(Real(x) - highest) < 0.01) continue;  // a double root: either is right
      const std::optional<float> t =
          SensorTemperature(static_cast<float>(reading), "", law, Instrument::kCryostat);
      if (Real(x) > highest) {
        if (t) {
          ADD_FAILURE() << reading << " is above the law's maximum, yet gives " << *t;
          ++wrong;
        }
        continue;
      }
      Real below = -300, above = top;
      for (int i = 0; i < 200; ++i) {
        const Real mid = (below + above) / 2;
        (LawOf(law, mid) < Real(x) ? below : above) = mid;
      }
      const Real root = (below + above) / 2;
      if (!t) {
        ADD_FAILURE() << "no temperature for " << reading << " (" << double(root) << ")";
        ++wrong;
        continue;
      }
      if (std::fabs(Real(*t) - root) > AllowedError(law, x, root)) {
        ADD_FAILURE() << reading << " gives " << *t << ", the law " << double(root);
        ++wrong;
      }
    }
  }
}

TEST(SensorTemperature, AReadingAtAHalfDecimalShowsTheDigitsItAlwaysHad) {
  // Readings whose temperature lies within the law's tolerance of a half tenth: the digit shown
  // (and written to the curve file) is the one the iteration in singles has always given.
  SensorConstants offR0 = kLaw;
  offR0.r0 = 99.9f;
  const struct {
    float reading;
    SensorConstants law;
    const char* shown;
  } cases[] = {
      {1375, kLaw, "  97.4"},  {3827, kLaw, " 823.5"},  {1413, offR0, " 107.8"},
      {2569, offR0, " 429.3"}, {3020, offR0, " 564.8"},
  };
  for (const auto& c : cases) {
    const std::optional<float> t = SensorTemperature(c.reading, "", c.law, Instrument::kFurnace);
    ASSERT_TRUE(t) << c.reading;
    EXPECT_EQ(platform::FormatUsing("####.#", *t), c.shown) << c.reading;
  }
}

}  // namespace
}  // namespace therv_cryval
