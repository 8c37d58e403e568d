#pragma once
// The furnace or cryostat under the bridge: a first-order lag of the specimen temperature
// towards ambient plus gain x heating power, the power being latched by "H". The cryostat's
// ambient is its nitrogen bath until the bath runs dry, room temperature after.

#include "simulator/config.h"

namespace simulator {

class ThermalModel {
 public:
  explicit ThermalModel(const Config& config);

  // The temperature (deg C) at t seconds after the first command. Time only runs forward:
  // asking for an earlier time gives the temperature last reached.
  double temperature(double t);
  // Latches a heating power (the four digits of "H") at t.
  void setPower(double t, int power);
  int power() const { return power_; }
  TemperatureDevice device() const { return device_; }

 private:
  void advance(double t);
  double ambient(double t) const;

  TemperatureDevice device_;
  double gain_ = 0;
  double timeConstant_ = 1;
  double ambientAfter_ = 25;
  double bath_ = 25;
  double bathEnd_ = 0;
  double now_ = 0;
  double temperature_ = 25;
  int power_ = 0;
};

}  // namespace simulator
