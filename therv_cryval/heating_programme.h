#pragma once
// The heating rules, apart from the exchanges that carry them: THERV's heating programme turns the
// run parameters and the run time into the furnace's power, one step per point; CRYVAL's heater
// rule trims the cryostat's heater by its temperature. Pure functions of their inputs and the
// programme's state, so they are tested from tables.

#include <cstdint>
#include <string>

#include "therv_cryval/state.h"

namespace therv_cryval {

// What one step of the furnace's programme looks at.
struct FurnaceStep {
  float temperature = 0;     // just read
  std::int16_t elapsed = 0;  // run time, seconds since the first point
  float pointCount = 0;      // 1 at the first point of a run
  std::int16_t rate = 1;     // 1 slow, 2 medium, 3 fast, 4 extra
  std::int16_t tmax = 0;
  std::int16_t changePoint = 0;
  std::int16_t linger = 0;  // minutes at Tmax
};

// One step of the heating programme: the power in the programme's own units (0 or more), with
// `programme` moved on (heating to linger or cooling at Tmax - 5, linger to cooling after its
// minutes). Entering the cooling starts its ramp below the change point from where the one above
// it starts, so nothing of an earlier run's cooling carries over.
float ComputeHeatingPower(HeatingProgramState& programme, const FurnaceStep& step);

// The Menu changed the heating rate or the change point during the run (`before` and `after`:
// the step at the programme's time now, with the last temperature, under the old and the new
// parameters). While heating, the ramp goes on from the power the old ones reached, at the new
// slope from there, rather than jumping to the line the new ones draw from the run's start (a
// rate of 1 made 4 after 100 minutes went from 344 to 1526 at once). Linger and cooling count
// from their own start and need nothing.
void ContinueRampAfterChange(HeatingProgramState& programme, const FurnaceStep& before,
                             const FurnaceStep& after);

// The programme's clock: the run time less the seconds the Menu held the run, whole seconds,
// never below 0. While the Menu is open no step runs and the power stays as it was; counted in
// run time, the ramp would jump on the time it missed when the step after the Menu comes and
// drive the furnace far past its Tmax. Without a Menu it is the run time itself.
std::int16_t ProgrammeTime(std::int16_t elapsedRunTime, double menuSeconds);

// The four digits sent after "H" for a programme power: the nearest whole number to power / 4.
std::string FurnacePowerDigits(float power);

// CRYVAL's heater: |F(base - T / 9.5)|, at most 70, the base 20 (15 above 0 degrees Celsius,
// 30 and 40 below -100 and -170 while waiting for the start temperature).
int CryostatHeaterPower(float temperature, std::int16_t heatingState);

// "Heat: " and the last three digits of the power sent.
std::string HeatText(const std::string& digits);

}  // namespace therv_cryval
