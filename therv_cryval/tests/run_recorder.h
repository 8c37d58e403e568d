#pragma once
// What the simulated bridge measured and reported for each point of a run, taken from its
// exchange as it happens, and the curve file read back: the two sides a run test compares.

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval::testing {

// One "B" answered with its block and the "T" that followed it: a point as the bridge saw it.
struct BridgePoint {
  double blockTemperature = 0;  // the specimen's temperature while the block was measured
  double field = 0;             // A/m
  int reading = 0;              // the sensor reading the bridge reported to "T"
  double at = 0;                // when the reading went out
};

class RunRecorder {
 public:
  explicit RunRecorder(TemperatureRig& rig) {
    rig.addLogSink([this, &rig](const simulator::Bridge::LogEntry& e) {
      if (e.fromProgram) {
        last_ = e.text;
        return;
      }
      if (last_ == "B" && e.text.find("+ block") != std::string::npos) {
        pending_ = BridgePoint{rig.bridge.temperature(e.at), rig.bridge.field(), 0, 0};
      } else if (last_ == "T" && pending_ && e.text.size() >= 5) {
        pending_->reading = std::atoi(e.text.substr(0, 5).c_str());
        pending_->at = e.at;
        points.push_back(*pending_);
        pending_.reset();
      }
    });
  }
  std::vector<BridgePoint> points;

 private:
  std::string last_;
  std::optional<BridgePoint> pending_;
};

// A data line of the curve file, its columns as numbers.
struct CurveLine {
  double temperature = 0;
  double susceptibility = 0;  // units of 1e-6 SI
  long time = 0;
  std::string last;  // the last field, as written
};

inline std::vector<CurveLine> ReadCurveLines(const std::string& text, std::string* header) {
  std::vector<CurveLine> lines;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      if (header) *header = line;
      first = false;
      continue;
    }
    CurveLine l;
    l.temperature = std::atof(line.substr(0, 6).c_str());
    l.susceptibility = std::atof(line.substr(7, 8).c_str());
    l.time = std::atol(line.substr(62, 6).c_str());
    l.last = line.substr(69);
    lines.push_back(l);
  }
  return lines;
}

// The temperature of a sensor reading by the furnace's law, a quadratic solved in closed form.
inline double FurnaceTemperatureOf(double reading, const simulator::SensorLaw& law) {
  const double x = (reading - law.offset) / 10;
  const double a = law.a, b = law.b;
  return (-a + std::sqrt(a * a - 4 * b * (1 - x / law.r0))) / (2 * b);
}

// The temperature of a reading by the platinum resistance law of the cryostat, R0 (1 + A T +
// B T^2 + C (T - 100) T^3), found by halving the interval in which the law rises through it.
inline double CryostatTemperatureOf(double reading, const simulator::SensorLaw& law) {
  const double x = (reading - law.offset) / 10;
  const auto r = [&](double t) {
    return law.r0 * (1 + law.a * t + law.b * t * t + law.c * (t - 100) * t * t * t);
  };
  double low = -250, high = 100;
  for (int i = 0; i < 200; ++i) {
    const double mid = (low + high) / 2;
    (r(mid) < x ? low : high) = mid;
  }
  return (low + high) / 2;
}

// The specimen's factor at a temperature, linear between the table's points.
inline double FactorAt(const std::vector<std::pair<double, double>>& table, double t) {
  if (t <= table.front().first) return table.front().second;
  for (std::size_t i = 1; i < table.size(); ++i) {
    if (t <= table[i].first) {
      const auto& [t0, f0] = table[i - 1];
      const auto& [t1, f1] = table[i];
      return f0 + (f1 - f0) * (t - t0) / (t1 - t0);
    }
  }
  return table.back().second;
}

// The bulk value the bridge was set to give at that temperature and field (its first axis, the
// holder with it), in SI, and how far a block's whole sample units may put it off: half a unit
// of the range the value falls in, and the noise of the fit.
inline double ExpectedBulk(const simulator::Config& c, const BridgePoint& p) {
  const double k = c.tensor.k11 * FactorAt(c.temperatureFactor, p.blockTemperature) *
                   c.actualVolume / c.nominalVolume;
  return (k + c.holderBulk) * p.field / 300;
}
inline double BulkTolerance(const simulator::Config& c, double bulk) {
  int range = 1;
  while (range < 4 &&
         std::fabs(bulk) / (c.bulkGain * c.scaleBase * std::pow(10.0, range - 5) / 7000) >
             c.fullScale - std::fabs(c.zeroLevel)) {
    ++range;
  }
  const double unit = c.scaleBase * std::pow(10.0, range - 5) / 7000;
  return 0.5 * unit + 10 * c.noise / std::sqrt(200.0);
}

}  // namespace therv_cryval::testing
