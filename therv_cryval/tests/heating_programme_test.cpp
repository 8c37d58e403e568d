// The heating rules from tables: THERV's programme step by step (ramps, change point, linger,
// cooling, the power sent), CRYVAL's heater rule, and the ramp against its closed form.

#include "therv_cryval/heating_programme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace therv_cryval {
namespace {

struct Step {
  std::int16_t t;
  float temperature;
  float power;         // the programme's power of the step
  std::int16_t state;  // the state after it
};

// Runs the steps from a fresh programme (the first is the run's first point).
void ExpectSteps(const char* what, std::int16_t rate, std::int16_t linger, std::int16_t tmax,
                 std::int16_t changePoint, const std::vector<Step>& steps,
                 HeatingProgramState programme = {}) {
  SCOPED_TRACE(what);
  float pointCount = 0;
  for (const Step& s : steps) {
    FurnaceStep in;
    in.temperature = s.temperature;
    in.elapsed = s.t;
    in.pointCount = ++pointCount;
    in.rate = rate;
    in.tmax = tmax;
    in.changePoint = changePoint;
    in.linger = linger;
    EXPECT_EQ(ComputeHeatingPower(programme, in), s.power) << "t = " << s.t;
    EXPECT_EQ(programme.heatingState, s.state) << "t = " << s.t;
  }
}

TEST(FurnaceHeatingProgramme, RampsLingerAndCoolingStepByStep) {
  // Rate 3: 0.33 a second from 160; over the change point the ramp goes on from the power
  // reached; at Tmax - 5 the cooling descends from the base power (the rise less 1 %).
  ExpectSteps("rate 3, no linger", 3, 0, 700, 500,
              {{0, 25, 160, 0},
               {300, 100, 259, 0},    // N(0.33 x 300 + 160)
               {3000, 520, 1150, 0},  // N(2700 x 0.33 + 259); base F(259 + 0.99 x 891) = 1141
               {4000, 696, 1480, 1},  // still the heating power; base F(259 + 0.99 x 1221) = 1467
               {4100, 700, 1434, 1},  // N(1467 - 100 x 0.33)
               {5000, 480, 1137, 1},  // below the change point: N(1434 - 900 x 0.33)
               {9000, 59, 0, 1}});    // below 60 degrees: nothing
  // Linger 10 minutes: the base power until more than 600 s have passed; that step still
  // sends it, the next one descends from it.
  ExpectSteps("rate 3, linger 10", 3, 10, 700, 500,
              {{0, 25, 160, 0},
               {300, 100, 259, 0},
               {3000, 520, 1150, 0},
               {4000, 696, 1480, 2},
               {4300, 701, 1467, 2},
               {4600, 702, 1467, 2},    // 600 s: not more than the linger yet
               {4601, 702, 1467, 1},    // the linger ends, its power still the base
               {4701, 690, 1434, 1}});  // N(1467 - 100 x 0.33)
  // Rate 4: 1.0 a second from 300 below the change point, 0.23 above it from the power reached.
  ExpectSteps("rate 4", 4, 0, 700, 500,
              {{0, 25, 300, 0},
               {200, 400, 500, 0},
               {300, 510, 523, 0},  // N(100 x 0.23 + 500); base F(500 + 0.99 x 23) = 522
               {400, 600, 546, 0}});
  // Rates 1 and 2 start at 160 as rate 3 does.
  ExpectSteps("rate 1", 1, 0, 700, 500, {{0, 25, 160, 0}, {1000, 200, 370, 0}});
  ExpectSteps("rate 2", 2, 0, 700, 500, {{0, 25, 160, 0}, {1000, 200, 445, 0}});
}

TEST(FurnaceHeatingProgramme, TheChangePointCountsAsReachedWhenHeatingAndBelowWhenCooling) {
  HeatingProgramState programme;
  FurnaceStep in{500, 100, 1, 4, 700, 500, 0};
  ComputeHeatingPower(programme, in);
  EXPECT_EQ(programme.changePointPassed, -1);  // 500 reached: above the change point
  in = FurnaceStep{400, 200, 2, 4, 700, 500, 0};
  ComputeHeatingPower(programme, in);
  EXPECT_EQ(programme.changePointPassed, 0);  // rate 4 below it starts again

  // Cooling at exactly the change point takes the ramp below it.
  HeatingProgramState cooling;
  cooling.heatingState = 1;
  cooling.basePower = 1000;
  cooling.baseTime = 0;
  cooling.crossingPower = 800;
  cooling.crossingTime = 50;
  in = FurnaceStep{500, 150, 9, 3, 700, 500, 0};
  EXPECT_EQ(ComputeHeatingPower(cooling, in), 767);  // N(800 - 100 x 0.33), not 1000 - 49.5
}

TEST(FurnaceHeatingProgramme, RateFourAboveTmaxFallsFasterFromStepToStep) {
  // Every step above Tmax subtracts the whole time since the cooling began from the last power.
  HeatingProgramState p;
  p.heatingState = 1;
  p.basePower = 2000;
  p.baseTime = 1000;
  FurnaceStep in{720, 1100, 50, 4, 700, 500, 0};
  EXPECT_EQ(ComputeHeatingPower(p, in), 1973);  // 2000 - 100 x 0.27
  in.elapsed = 1200;
  EXPECT_EQ(ComputeHeatingPower(p, in), 1919);  // 1973 - 200 x 0.27
  in.elapsed = 1300;
  in.temperature = 690;                         // below Tmax: from the base as it now stands
  EXPECT_EQ(ComputeHeatingPower(p, in), 1838);  // N(1919 - 300 x 0.27)
}

TEST(FurnaceHeatingProgramme, NothingOfAnEarlierRunsCoolingCarriesOver) {
  // The earlier run left its crossing far from anything this run does; this run's cooling
  // begins below the change point, and descends from its own base power.
  HeatingProgramState programme;
  programme.crossingPower = 5000;
  programme.crossingTime = 100;
  ExpectSteps("cooling that starts below the change point", 3, 0, 100, 95,
              {{0, 25, 160, 0},
               {600, 96, 358, 1},   // base F(160 + 0.99 x 198) = 356
               {700, 94, 323, 1}},  // N(356 - 100 x 0.33)
              programme);
}

TEST(FurnaceHeatingProgramme, RatesOneToThreeFollowTheirRampWhateverTheChangePoint) {
  // The closed form of a ramp: power = s t + 160 (to within the rounding of each step), through
  // the change point and up to the last second a run may last.
  for (std::int16_t rate : {1, 2, 3}) {
    const double s = rate == 1 ? 0.21 : rate == 2 ? 0.285 : 0.33;
    HeatingProgramState programme;
    float pointCount = 0;
    for (int t = 0; t <= 32400; t += 7) {
      const float temperature = 25.0f + static_cast<float>(t) * 0.02f;  // passes 500 at 23750 s
      FurnaceStep in{temperature, static_cast<std::int16_t>(t), ++pointCount, rate, 2000, 500, 0};
      const float power = ComputeHeatingPower(programme, in);
      ASSERT_NEAR(power, s * t + 160, 1.0) << "rate " << rate << " at " << t;
    }
  }
}

TEST(FurnaceHeatingProgramme, ThePowerSentIsAQuarterInFourDigits) {
  EXPECT_EQ(FurnacePowerDigits(160), "0040");
  EXPECT_EQ(FurnacePowerDigits(300), "0075");
  EXPECT_EQ(FurnacePowerDigits(40), "0010");
  EXPECT_EQ(FurnacePowerDigits(0), "0000");
  EXPECT_EQ(FurnacePowerDigits(2), "0000");      // N(0.5): a half to the even number
  EXPECT_EQ(FurnacePowerDigits(6), "0002");      // N(1.5)
  EXPECT_EQ(FurnacePowerDigits(50000), "9999");  // never its last four digits
  EXPECT_EQ(HeatText("0010"), "Heat: 010");
  EXPECT_EQ(HeatText("1234"), "Heat: 234");
}

TEST(FurnaceProgramme, ItsClockLeavesOutTheTimeTheMenuHeldTheRun) {
  const struct {
    std::int16_t elapsed;
    double menuSeconds;
    std::int16_t programme;
  } cases[] = {
      {32400, 0, 32400},  // no Menu: the run time itself
      {7, 0, 7},
      {10087, 3606.9, 6480},
      {10087, 3606.5, 6480},  // a half to the even second
      {10087, 3607.5, 6480},
      {100, 100.2, 0},  // never before the run's start
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgrammeTime(c.elapsed, c.menuSeconds), c.programme)
        << c.elapsed << " less " << c.menuSeconds;
  }
  // The ramp goes on from where it stood when the Menu opened: after an hour's Menu the step
  // sends what the step 7 s after the last one sends in a run without it.
  for (const std::int16_t rate : {1, 3, 4}) {
    SCOPED_TRACE(rate);
    FurnaceStep step;
    step.rate = rate;
    step.tmax = 700;
    step.changePoint = 500;
    step.temperature = 650;
    HeatingProgramState held, plain;
    step.pointCount = 1;
    step.elapsed = 0;
    ComputeHeatingPower(held, step);
    ComputeHeatingPower(plain, step);
    step.pointCount = 2;
    step.elapsed = 6481;
    ComputeHeatingPower(held, step);
    ComputeHeatingPower(plain, step);
    step.pointCount = 3;
    step.elapsed = ProgrammeTime(10088, 3600);
    const float afterMenu = ComputeHeatingPower(held, step);
    step.elapsed = 6488;
    EXPECT_EQ(afterMenu, ComputeHeatingPower(plain, step));
  }
}

TEST(FurnaceProgramme, ARateOrChangePointChangedDuringTheRunGoesOnFromThePowerReached) {
  struct Parameters {
    std::int16_t rate;
    std::int16_t changePoint;
  };
  const struct {
    const char* what;
    Parameters before, after;
    float temperature;
    float slopeAfter;  // what the power then rises by each second
  } cases[] = {
      {"1 made 4 below the change point", {1, 500}, {4, 500}, 400, 1.0f},
      {"3 made 1 below it", {3, 500}, {1, 500}, 400, 0.21f},
      {"4 made 3 below it", {4, 500}, {3, 500}, 400, 0.33f},
      {"3 made 4 above it", {3, 500}, {4, 500}, 600, 0.23f},
      {"4 above a change point moved up past the furnace", {4, 500}, {4, 570}, 520, 1.0f},
      {"4 made 2 above it", {4, 500}, {2, 500}, 600, 0.285f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto stepAt = [&](std::int16_t t, float pointCount, const Parameters& p) {
      FurnaceStep step;
      step.temperature = c.temperature;
      step.elapsed = t;
      step.pointCount = pointCount;
      step.rate = p.rate;
      step.tmax = 700;
      step.changePoint = p.changePoint;
      return step;
    };
    HeatingProgramState programme;
    ComputeHeatingPower(programme, stepAt(0, 1, c.before));
    ComputeHeatingPower(programme, stepAt(3000, 2, c.before));
    const float reached = ComputeHeatingPower(programme, stepAt(5846, 3, c.before));
    ContinueRampAfterChange(programme, stepAt(5846, 4, c.before), stepAt(5846, 4, c.after));
    for (const std::int16_t later : {7, 14, 600}) {
      const float power = ComputeHeatingPower(programme, stepAt(5846 + later, 4, c.after));
      EXPECT_NEAR(power, reached + later * c.slopeAfter, 1.0f) << later << " s later";
    }
  }
  // Lingering and cooling count from their own start: a change there leaves the programme as
  // it is.
  HeatingProgramState cooling;
  cooling.heatingState = 1;
  cooling.basePower = 2000;
  cooling.baseTime = 5000;
  const HeatingProgramState before = cooling;
  FurnaceStep step;
  step.temperature = 650;
  step.elapsed = 5846;
  step.pointCount = 4;
  step.rate = 3;
  step.tmax = 700;
  step.changePoint = 500;
  FurnaceStep changed = step;
  changed.rate = 4;
  ContinueRampAfterChange(cooling, step, changed);
  EXPECT_EQ(cooling.rampShift, before.rampShift);
  EXPECT_EQ(cooling.rampStartPower, before.rampStartPower);
  EXPECT_EQ(cooling.rampStartTime, before.rampStartTime);
}

TEST(CryostatHeaterRule, TrimsByTemperatureAndWaitingState) {
  const struct {
    float temperature;
    std::int16_t state;
    int power;
  } cases[] = {
      {-192, 1, 60},                 // waiting: F(40 + 20.21)
      {-192, 2, 40},                 // running: F(20 + 20.21)
      {-192, 0, 40},                 // argon asked for: not waiting
      {-150, 1, 45},                 // waiting below -100: F(30 + 15.79)
      {-50, 1, 25},                  // F(20 + 5.26)
      {20, 2, 12},                   // above 0: F(15 - 2.105)
      {0, 2, 20},    {-500, 1, 70},  // at most 70
      {500, 2, 38},                  // |F(15 - 52.63)|: the magnitude of -38
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CryostatHeaterPower(c.temperature, c.state), c.power)
        << c.temperature << " in state " << c.state;
  }
}

}  // namespace
}  // namespace therv_cryval
