/*
 * The temperature is worked out on demand: a reading or a new power first carries the state
 * forward to its own time, under the power latched until then.
 */
#include "simulator/thermal.h"

#include "simulator/physics.h"

namespace simulator {

ThermalModel::ThermalModel(const Config& config) : device_(config.device) {
  switch (device_) {
    case TemperatureDevice::kFurnace:
      gain_ = config.furnace.gain;
      timeConstant_ = config.furnace.timeConstant;
      // With bathEnd_ left at 0 and both ambients equal, the furnace has no change of steady
      // state.
      ambientAfter_ = bath_ = config.furnace.ambient;
      temperature_ = config.furnace.ambient;
      break;
    case TemperatureDevice::kCryostat:
      gain_ = config.cryostat.gain;
      timeConstant_ = config.cryostat.timeConstant;
      bath_ = config.cryostat.bath;
      bathEnd_ = config.cryostat.bathSeconds;
      ambientAfter_ = config.cryostat.ambient;
      temperature_ = config.cryostat.initial;
      break;
    case TemperatureDevice::kNone:
      break;
  }
}

double ThermalModel::ambient(double t) const {
  // Strictly less, so a step starting exactly at bathEnd_ already uses the later ambient.
  return t < bathEnd_ ? bath_ : ambientAfter_;
}

void ThermalModel::advance(double t) {
  if (device_ == TemperatureDevice::kNone || t <= now_) return;
  // The steady state changes when the bath runs dry: step to that moment first.
  if (now_ < bathEnd_ && t > bathEnd_) {
    // Going from 300 to 1800 s with the bath ending at 600 takes 300 s here, then 1200 s below.
    temperature_ =
        ThermalStep(temperature_, ambient(now_) + gain_ * power_, timeConstant_, bathEnd_ - now_);
    now_ = bathEnd_;
  }
  temperature_ = ThermalStep(temperature_, ambient(now_) + gain_ * power_, timeConstant_, t - now_);
  now_ = t;
}

double ThermalModel::temperature(double t) {
  advance(t);
  return temperature_;
}

void ThermalModel::setPower(double t, int power) {
  // Must precede the assignment, or the new power would act on time already past.
  advance(t);
  power_ = power;
}

}  // namespace simulator
