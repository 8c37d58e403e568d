#include "simulator/physics.h"

#include <gtest/gtest.h>

#include <cmath>

#include "simulator/blocks.h"

namespace simulator {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The rotator reduction stores axis 1's cosine and axis 2's sine negated, then forms the tensor
// from the twelve half means: t1 = (c3b - c2a - c2b + c3a) / 3, t2 = (c1b - c3a - c3b + c1a) / 3,
// t3 = -t1 - t2, t4..t6 the sine means of axes 3, 1, 2. The pairs the bridge sends for a tensor
// must come out of that as the tensor's deviator, with nothing left over in the residual.
TEST(SimRotatorPair, ReductionOfThePairsGivesTheDeviatorWithoutResidual) {
  const SymmetricTensor k{1.031e-3, 0.987e-3, 0.962e-3, 1.3e-5, -0.7e-5, 2.1e-5};
  const double sign[2][3] = {{-1, 1, 1}, {1, -1, 1}};  // cosine row, sine row; axes 1..3
  double c[3], s[3];
  for (int axis = 1; axis <= 3; ++axis) {
    CosSin p = RotatorPair(k, axis);
    c[axis - 1] = sign[0][axis - 1] * p.c;  // each half mean equals the mean here
    s[axis - 1] = sign[1][axis - 1] * p.s;
  }
  double t1 = (c[2] - c[1] - c[1] + c[2]) / 3;
  double t2 = (c[0] - c[2] - c[2] + c[0]) / 3;
  double t3 = -t1 - t2;
  double mean = (k.k11 + k.k22 + k.k33) / 3;
  EXPECT_NEAR(t1, k.k11 - mean, 1e-18);
  EXPECT_NEAR(t2, k.k22 - mean, 1e-18);
  EXPECT_NEAR(t3, k.k33 - mean, 1e-18);
  EXPECT_DOUBLE_EQ(s[2], k.k12);
  EXPECT_DOUBLE_EQ(s[0], k.k23);
  EXPECT_DOUBLE_EQ(s[1], k.k31);
  double sumSquares = 0;
  for (int j = 0; j < 3; ++j) sumSquares += 2 * (c[j] * c[j] + s[j] * s[j]);
  double s1 = 3 * (t1 * t1 + t2 * t2 + t1 * t2);
  double s2 = 2 * (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  EXPECT_NEAR(sumSquares - s1 - s2, 0, 1e-22);
}

TEST(SimRotatorPair, TurnBackUndoesTheCounterClockwiseTurn) {
  CosSin raw = TurnBack({3, 4}, 0.7);
  double c = std::cos(0.7), s = std::sin(0.7);
  EXPECT_NEAR(c * raw.c - s * raw.s, 3, 1e-12);
  EXPECT_NEAR(s * raw.c + c * raw.s, 4, 1e-12);
}

// The fifteen hand-turned positions read (kpp + kqq) / 2 -+ kpq and kpp, plane by plane.
TEST(SimPositionDirection, ReadingsFollowThePositionGeometry) {
  const SymmetricTensor k{1.2, 1.0, 0.7, 0.11, -0.05, 0.08};
  const double kpq[3] = {k.k12, k.k23, k.k31};
  const double diag[3] = {k.k11, k.k22, k.k33};
  for (int i = 1; i <= 15; ++i) {
    int p = (i - 1) / 5, l = (i - 1) % 5 + 1, q = (p + 1) % 3;
    double expected = l == 3               ? diag[p]
                      : (l == 1 || l == 4) ? (diag[p] + diag[q]) / 2 - kpq[p]
                                           : (diag[p] + diag[q]) / 2 + kpq[p];
    auto n = PositionDirection(i);
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1, 1e-15) << i;
    EXPECT_NEAR(DirectionalSusceptibility(k, n), expected, 1e-15) << "position " << i;
  }
}

TEST(SimFieldFromPot, FollowsThePotentiometerLine) {
  struct Case {
    int pot;
    double field;
  } cases[] = {{0, 1.2 / 0.50395},
               {4, 5.2 / 0.50395},
               {150, 151.2 / 0.50395},
               {226, 227.2 / 0.50395},
               {255, 256.2 / 0.50395}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(FieldFromPot(c.pot, 0), c.field) << c.pot;
  EXPECT_NEAR(FieldFromPot(150, 0), 300.03, 0.01);
  // The nonlinearity bends the line about 300 A/m: 2 % at 450 A/m means q = 0.04.
  double lin = FieldFromPot(226, 0);
  EXPECT_DOUBLE_EQ(FieldFromPot(226, 0.04), lin * (1 + 0.04 * (lin / 300 - 1)));
  EXPECT_LT(FieldFromPot(4, 0.04), FieldFromPot(4, 0));
}

TEST(SimBlockScale, IsScaleBaseTimesTheRangeDecadeOver7000) {
  EXPECT_DOUBLE_EQ(BlockScale(1, 1), 1e-4 / 7000);
  EXPECT_DOUBLE_EQ(BlockScale(1, 4), 1e-1 / 7000);
  EXPECT_DOUBLE_EQ(BlockScale(2.5, 2), 2.5e-3 / 7000);
}

TEST(SimAnisotropyBlock, SampleCountsPerRange) {
  const int expected[] = {520, 456, 392, 328};
  for (int r = 1; r <= 4; ++r) EXPECT_EQ(AnisotropySampleCount(r), expected[r - 1]) << r;
}

TEST(SimAutoRange, TakesTheMostSensitiveRangeThatHoldsThePeak) {
  struct Case {
    double peak;
    int range;
  } cases[] = {{0, 1}, {7000, 1}, {7001, 2}, {70000, 2}, {70001, 3}, {-5e5, 3}, {7e6, 4}, {1e9, 4}};
  for (const Case& c : cases) EXPECT_EQ(AutoRange(c.peak, 7000), c.range) << c.peak;
}

// The belt's time axis is the one the programs' series fits assume.
TEST(SimBulkReadings, TimesAndPhasesOfTheBelt) {
  struct Case {
    int i;
    bool twoPhase;
    double time;
    bool inCoil;
  } cases[] = {{1, false, -599.5, false}, {100, false, -500.5, false}, {101, false, -99.5, true},
               {300, false, 99.5, true},  {301, false, 500.5, false},  {400, false, 599.5, false},
               {1, true, -399.5, true},   {200, true, -200.5, true},   {201, true, 200.5, false},
               {400, true, 399.5, false}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(BulkReadingTime(c.i, c.twoPhase), c.time) << c.i << " " << c.twoPhase;
    EXPECT_EQ(BulkReadingInCoil(c.i, c.twoPhase), c.inCoil) << c.i << " " << c.twoPhase;
  }
}

TEST(SimSampleWord, IsTheSamplePlus8192AndNeverASpecialWord) {
  EXPECT_EQ(SampleWord(0), 8192);
  EXPECT_EQ(SampleWord(-8192), 0);
  EXPECT_EQ(SampleWord(8191), 16383);
  for (int s = kAdcMinSample; s <= kAdcMaxSample; ++s) {
    std::uint16_t w = SampleWord(s);
    ASSERT_NE(w, kRestartWord);
    ASSERT_NE(w, kOutOfRangeWord);
    ASSERT_NE(w, kLevelErrorWord);
    ASSERT_NE(w, kTimingErrorWord);
  }
}

TEST(SimHarmonicSample, ContinuesItsPhaseAcrossRevolutions) {
  for (int i = 1; i <= 40; ++i) {
    double theta = (i - 0.5) * 2 * kPi / 32;
    EXPECT_NEAR(HarmonicSample(3, -2, i), 3 * std::cos(theta) - 2 * std::sin(theta), 1e-12);
    EXPECT_NEAR(HarmonicSample(3, -2, i + 32 * 7), HarmonicSample(3, -2, i), 1e-9);
  }
}

// Hand values of the resistance law: R(0) = R0; R(100) = R0 (1 + 100 A + 1e4 B);
// with C, R(-100) = R0 (1 - 100 A + 1e4 B + C (-200)(-1e6)).
TEST(SimSensorReading, TenTimesTheResistancePlusOffset) {
  SensorLaw furnace;  // Pt100 without the low-temperature term
  EXPECT_DOUBLE_EQ(SensorReading(0, furnace), 1000);
  EXPECT_NEAR(SensorReading(100, furnace), 1385.055, 1e-9);
  EXPECT_NEAR(SensorReading(25, furnace), 1097.3466, 1e-4);
  SensorLaw cryostat = CryostatModel().sensor;
  EXPECT_NEAR(SensorReading(-100, cryostat), 602.5584, 1e-4);
  SensorLaw withOffset = furnace;
  withOffset.offset = 12.5;
  EXPECT_DOUBLE_EQ(SensorReading(0, withOffset), 1012.5);
}

TEST(SimThermalStep, FirstOrderLag) {
  EXPECT_DOUBLE_EQ(ThermalStep(25, 625, 600, 0), 25);
  EXPECT_NEAR(ThermalStep(25, 625, 600, 600), 625 - 600 / std::exp(1.0), 1e-9);
  EXPECT_NEAR(ThermalStep(25, 625, 600, 600 * std::log(2.0)), 325, 1e-9);
  EXPECT_NEAR(ThermalStep(-195, -196, 600, 1e6), -196, 1e-9);
}

TEST(SimInterpolate, LinearInsideConstantOutside) {
  const std::vector<std::pair<double, double>> t{{0, 1}, {100, 2}, {200, 0}};
  EXPECT_DOUBLE_EQ(Interpolate(t, -50), 1);
  EXPECT_DOUBLE_EQ(Interpolate(t, 25), 1.25);
  EXPECT_DOUBLE_EQ(Interpolate(t, 100), 2);
  EXPECT_DOUBLE_EQ(Interpolate(t, 150), 1);
  EXPECT_DOUBLE_EQ(Interpolate(t, 999), 0);
  EXPECT_DOUBLE_EQ(Interpolate({}, 5), 1);
}

TEST(SimNoiseSource, SameSeedSameNumbersAndUnitSpread) {
  NoiseSource a(7), b(7), c(8);
  double sum = 0, squares = 0;
  bool differs = false;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    double x = a.gaussian();
    ASSERT_EQ(x, b.gaussian());
    differs = differs || x != c.gaussian();
    sum += x;
    squares += x * x;
  }
  EXPECT_TRUE(differs);
  EXPECT_NEAR(sum / n, 0, 0.03);
  EXPECT_NEAR(std::sqrt(squares / n), 1, 0.03);
}

// The block encoder's bulk samples, fitted as the programs' three-phase fit does (a step
// regressor -0.5 / +0.5 / -0.5 and the belt's time ramp, projected on separately), give back
// the step and the drift exactly when there is no noise.
TEST(SimBulkBlockEncoder, ThreePhaseFitGivesBackStepAndDrift) {
  BlockPlan plan;
  plan.bulk = true;
  plan.range = 1;
  plan.step = 3456;
  plan.driftPerReading = 2.0;
  plan.level = 40;
  NoiseSource noise(1);
  std::vector<std::uint16_t> words = BuildBlockWords(plan, {}, noise);
  ASSERT_EQ(words.size(), 401u);
  EXPECT_EQ(words[0], 1);
  double sxy1 = 0, sxx1 = 0, sxy2 = 0, sxx2 = 0;
  for (int i = 1; i <= 400; ++i) {
    double y = static_cast<std::int16_t>(words[i] - 8192);
    double x1 = (i > 100 && i <= 300) ? 0.5 : -0.5;
    double x2 = i <= 100 ? i - 600.5 : i <= 300 ? i - 200.5 : i + 199.5;
    sxy1 += x1 * y;
    sxx1 += x1 * x1;
    sxy2 += x2 * y;
    sxx2 += x2 * x2;
  }
  EXPECT_NEAR(sxy1 / sxx1, 3456, 0.01);
  EXPECT_NEAR(sxy2 / sxx2, 2.0, 1e-4);
}

}  // namespace
}  // namespace simulator
