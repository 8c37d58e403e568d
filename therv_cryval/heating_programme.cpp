#include "therv_cryval/heating_programme.h"

#include <cmath>

#include "measurement_library/wire.h"

namespace therv_cryval {

namespace {

constexpr std::int16_t kHeating = 0;
constexpr std::int16_t kCooling = 1;
constexpr std::int16_t kLinger = 2;
constexpr std::int16_t kWaiting = 1;

// N(x): the nearest whole number, a half to the even one; F(x): the whole number at or below.
float Nearest(float x) {
  return std::nearbyint(x);
}
float Floor(float x) {
  return std::floor(x);
}

// Power units a second by rate, while heating and while lingering or cooling.
float Slope(std::int16_t rate, bool heating) {
  switch (rate) {
    case 1:
      return 0.21f;
    case 2:
      return 0.285f;
    case 3:
      return 0.33f;
    default:
      return heating ? 0.23f : 0.27f;
  }
}

}  // namespace

float ComputeHeatingPower(HeatingProgramState& p, const FurnaceStep& step) {
  const bool extra = step.rate == 4;
  const float t = step.elapsed;
  const float temperature = step.temperature;
  float s = Slope(step.rate, p.heatingState == kHeating);
  const float offset = extra ? 300.0f : 160.0f;
  if (step.pointCount == 1) {
    p.rampStartTime = step.elapsed;
    p.rampStartPower = offset;
    p.rampShift = 0;
  }
  float power = 0;
  switch (p.heatingState) {
    case kHeating:
      if (temperature < step.changePoint) {
        if (extra) {
          s = 1.0f;
          p.changePointPassed = 0;
        }
        power = Nearest(t * s + offset + p.rampShift);
        p.rampStartPower = power;
        p.rampStartTime = step.elapsed;
      } else {
        power = Nearest((t - p.rampStartTime) * s + p.rampStartPower);
        p.changePointPassed = -1;
      }
      p.basePower =
          static_cast<std::int16_t>(Floor(p.rampStartPower + 0.99f * s * (t - p.rampStartTime)));
      p.baseTime = step.elapsed;
      if (temperature >= step.tmax - 5) {
        p.heatingState = step.linger > 0 ? kLinger : kCooling;
        // The cooling ramp below the change point starts where the one above it starts.
        p.crossingPower = p.basePower;
        p.crossingTime = p.baseTime;
      }
      break;
    case kCooling:
      if (temperature > step.changePoint) {
        power = Nearest(p.basePower - (t - p.baseTime) * s);
        if (temperature > step.tmax && extra) p.basePower = static_cast<std::int16_t>(power);
        p.crossingPower = power;
        p.crossingTime = step.elapsed;
      } else {
        if (extra) s = 1.0f;
        power = Nearest(p.crossingPower - (t - p.crossingTime) * s);
      }
      if (temperature < 60) power = 0;
      break;
    case kLinger:
    default:
      power = p.basePower;
      if (t - p.baseTime > 60.0f * step.linger) {
        p.heatingState = kCooling;
        p.baseTime = step.elapsed;
        p.crossingPower = p.basePower;
        p.crossingTime = p.baseTime;
      }
      break;
  }
  return power < 0 ? 0.0f : power;
}

void ContinueRampAfterChange(HeatingProgramState& p, const FurnaceStep& before,
                             const FurnaceStep& after) {
  if (p.heatingState != kHeating) return;
  // What the old parameters call for now (the step itself is not taken: a copy).
  HeatingProgramState probe = p;
  const float reached = ComputeHeatingPower(probe, before);
  const float t = after.elapsed;
  // Below the change point the new line passes through that power now; above it the ramp
  // starts again from there.
  const float belowSlope = after.rate == 4 ? 1.0f : Slope(after.rate, true);
  const float offset = after.rate == 4 ? 300.0f : 160.0f;
  p.rampShift = reached - (t * belowSlope + offset);
  if (after.temperature >= after.changePoint) {
    p.rampStartPower = reached;
    p.rampStartTime = after.elapsed;
  }
}

std::int16_t ProgrammeTime(std::int16_t elapsedRunTime, double menuSeconds) {
  if (menuSeconds <= 0) return elapsedRunTime;
  const double t = std::nearbyint(elapsedRunTime - menuSeconds);
  return static_cast<std::int16_t>(t > 0 ? t : 0);
}

std::string FurnacePowerDigits(float power) {
  // A power beyond the four digits is sent as the highest the digits hold, never as its last
  // four digits (10000 would have switched the furnace off, 10400 given it a twentieth).
  return measurement::HeatingDigits(static_cast<int>(Nearest(power / 4.0f)));
}

int CryostatHeaterPower(float temperature, std::int16_t heatingState) {
  float base = temperature > 0 ? 15.0f : 20.0f;
  if (heatingState == kWaiting) {
    if (temperature < -100) base = 30.0f;
    if (temperature < -170) base = 40.0f;
  }
  const float power = std::fabs(Floor(base - temperature / 9.5f));
  return power > 70 ? 70 : static_cast<int>(power);
}

std::string HeatText(const std::string& digits) {
  return "Heat: " + digits.substr(digits.size() >= 3 ? digits.size() - 3 : 0);
}

}  // namespace therv_cryval
