#include "measurement_library/tzmat1/fits.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include "measurement_library/tests/numerics_reference.h"
#include "platform/runtime_error.h"

namespace measurement {
namespace {

using reference::Random;

// The two regressors of a series design, built here from the timing of the measurement rather
// than from the fit's own recipe: reading i is taken at time i (in reading periods) plus the gaps
// passed before it; the step regressor is +0.5 in one phase and -0.5 in the other; the ramp is
// the time about its mean.
struct Design {
  std::vector<double> step;
  std::vector<double> ramp;
};

Design TwoPhaseDesign(int n, int gap) {
  Design d;
  for (int i = 1; i <= n; ++i) {
    const bool first = i <= n / 2;
    d.step.push_back(first ? 0.5 : -0.5);
    d.ramp.push_back(first ? i : i + gap);
  }
  return d;
}

Design ThreePhaseDesign(int n, int gap) {
  Design d;
  for (int i = 1; i <= n; ++i) {
    const int phase = i <= n / 4 ? 0 : (i <= 3 * n / 4 ? 1 : 2);
    d.step.push_back(phase == 1 ? 0.5 : -0.5);
    d.ramp.push_back(i + phase * gap);
  }
  return d;
}

void CentreRamp(Design& d) {
  double mean = 0;
  for (double t : d.ramp) mean += t;
  mean /= static_cast<double>(d.ramp.size());
  for (double& t : d.ramp) t -= mean;
}

// Ordinary least squares in double of y on a constant, the step and the ramp.
struct Ols {
  double step, drift, rss, standardError;
};

Ols FitOls(const Design& d, const std::vector<double>& y) {
  const std::size_t n = y.size();
  std::vector<std::vector<double>> m(3, std::vector<double>(3, 0.0));
  std::vector<double> rhs(3, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double row[3] = {1.0, d.step[i], d.ramp[i]};
    for (int a = 0; a < 3; ++a) {
      rhs[a] += row[a] * y[i];
      for (int b = 0; b < 3; ++b) m[a][b] += row[a] * row[b];
    }
  }
  const std::vector<double> beta = reference::Solve(m, rhs);
  double rss = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double r = y[i] - beta[0] - beta[1] * d.step[i] - beta[2] * d.ramp[i];
    rss += r * r;
  }
  const double variance = rss / static_cast<double>(n - 2);
  return {beta[1], beta[2], rss, std::sqrt(reference::Invert(m)[1][1] * variance)};
}

// Bridge-like readings: a baseline, a step between the phases, a drift and noise, rounded to
// whole sample units as the bridge delivers them.
std::vector<double> Readings(Random& random, const Design& d, double base, double step,
                             double drift, double noise) {
  std::vector<double> y;
  for (std::size_t i = 0; i < d.step.size(); ++i) {
    const double gaussian = random.Uniform(-1, 1) + random.Uniform(-1, 1) + random.Uniform(-1, 1);
    y.push_back(std::round(base + step * d.step[i] + drift * d.ramp[i] + noise * gaussian));
  }
  return y;
}

Vector ToVector(const std::vector<double>& y) {
  Vector v(static_cast<int>(y.size()));
  for (int i = 1; i <= v.upper(); ++i) v(i) = static_cast<float>(y[i - 1]);
  return v;
}

using SeriesFit = void (*)(const Vector&, std::int16_t, Vector&, float&, FitState&);

struct SeriesCase {
  const char* name;
  SeriesFit fit;
  Design (*design)(int, int);
  SeriesFitDesign FitState::*kept;
  int n;
  int gap;
  // Tolerances of the coefficients in units of the rms reading. The two-phase design with a long
  // gap is ill-conditioned (its step and ramp regressors correlate at -0.98), and its normal
  // matrix, summed in single precision, costs it about three more digits.
  double stepTolerance;
  double driftTolerance;
};

const SeriesCase kSeriesCases[] = {
    {"two-phase 400/400", FitTwoPhaseSeries, TwoPhaseDesign, &FitState::twoPhase, 400, 400, 2e-3,
     4e-6},
    {"two-phase 400/0", FitTwoPhaseSeries, TwoPhaseDesign, &FitState::twoPhase, 400, 0, 1e-4, 5e-7},
    {"two-phase 100/37", FitTwoPhaseSeries, TwoPhaseDesign, &FitState::twoPhase, 100, 37, 1e-5,
     1e-7},
    {"three-phase 400/400", FitThreePhaseSeries, ThreePhaseDesign, &FitState::threePhase, 400, 400,
     1e-5, 1e-8},
    {"three-phase 400/0", FitThreePhaseSeries, ThreePhaseDesign, &FitState::threePhase, 400, 0,
     1e-5, 1e-7},
    {"three-phase 100/37", FitThreePhaseSeries, ThreePhaseDesign, &FitState::threePhase, 100, 37,
     1e-5, 1e-7},
};

TEST(SeriesFits, AgreeWithOrdinaryLeastSquares) {
  Random random(51);
  for (const SeriesCase& c : kSeriesCases) {
    Design d = c.design(c.n, c.gap);
    CentreRamp(d);
    FitState state;
    for (int trial = 0; trial < 20; ++trial) {
      // A zero level, the step, a drift and noise of the sizes a bulk block shows, in sample
      // units: from a quiet line near the top of the range to a noisy one near zero.
      const std::vector<double> y =
          Readings(random, d, random.Uniform(-8000, 8000), random.Uniform(-400, 400),
                   random.Uniform(-0.5, 0.5), random.Uniform(0.3, 20));
      const Ols expected = FitOls(d, y);
      Vector coefficients(2);
      float standardError = -1;
      c.fit(ToVector(y), static_cast<std::int16_t>(c.gap), coefficients, standardError, state);

      SCOPED_TRACE(testing::Message() << c.name << " trial " << trial);
      double squares = 0;
      for (double v : y) squares += v * v;
      const double rms = std::sqrt(squares / c.n);
      EXPECT_NEAR(coefficients(1), expected.step, c.stepTolerance * rms);
      EXPECT_NEAR(coefficients(2), expected.drift, c.driftTolerance * rms);
      // The standard error is that of the least-squares fit, to the single it is passed in.
      EXPECT_NEAR(standardError, expected.standardError, 1e-6 * expected.standardError);
    }
  }
}

TEST(SeriesFits, ExactStepsGiveTheStepNoDriftAndNoError) {
  FitState state;
  Vector coefficients(2);
  float standardError = -1;

  Vector middle(400);
  for (int i = 101; i <= 300; ++i) middle(i) = 100;
  FitThreePhaseSeries(middle, 400, coefficients, standardError, state);
  EXPECT_NEAR(coefficients(1), 100, 1e-5);
  EXPECT_NEAR(coefficients(2), 0, 1e-8);
  EXPECT_EQ(standardError, 0);

  Vector firstHalf(400);
  for (int i = 1; i <= 200; ++i) firstHalf(i) = 50;
  FitTwoPhaseSeries(firstHalf, 400, coefficients, standardError, state);
  EXPECT_NEAR(coefficients(1), 50, 1e-4);
  EXPECT_NEAR(coefficients(2), 0, 1e-8);
  EXPECT_LT(standardError, 1e-9);
}

// Readings of 8000 +/- 1 (a quiet line near the top of a range): the sums of squares in single
// precision, 2.56e10 each, cancel to 0 and leave no standard error at all, where least squares
// gives 0.08. The step and drift are those of the single-precision projection, as ever.
TEST(SeriesFits, TheStandardErrorSurvivesALargeLevel) {
  for (const SeriesFit fit : {FitTwoPhaseSeries, FitThreePhaseSeries}) {
    Design d = fit == FitTwoPhaseSeries ? TwoPhaseDesign(400, 400) : ThreePhaseDesign(400, 400);
    CentreRamp(d);
    std::vector<double> y;
    for (int i = 0; i < 400; ++i) y.push_back(8000 + (i * 7 % 3) - 1);  // 7999, 8000, 8001
    const Ols expected = FitOls(d, y);
    FitState state;
    Vector coefficients(2);
    float standardError = -1;
    fit(ToVector(y), 400, coefficients, standardError, state);
    EXPECT_GT(expected.standardError, 0.05);
    EXPECT_NEAR(standardError, expected.standardError, 1e-6 * expected.standardError);
  }
}

TEST(SeriesFits, KeepTheDesignOfTheFirstCall) {
  Random random(52);
  Design d = TwoPhaseDesign(400, 400);
  CentreRamp(d);
  const Vector y = ToVector(Readings(random, d, 500, 800, 0.3, 5));
  FitState first;
  Vector expected(2);
  float expectedError = 0;
  FitTwoPhaseSeries(y, 400, expected, expectedError, first);

  // A later call with another gap is fitted with the first call's design.
  FitState state;
  Vector coefficients(2);
  float standardError = 0;
  FitTwoPhaseSeries(Vector(400), 400, coefficients, standardError, state);
  FitTwoPhaseSeries(y, 10, coefficients, standardError, state);
  EXPECT_EQ(coefficients, expected);
  EXPECT_EQ(standardError, expectedError);

  // Another reading count stops the program, leaving the outputs as they were.
  for (const SeriesFit fit : {FitTwoPhaseSeries, FitThreePhaseSeries}) {
    FitState other;
    fit(Vector(400), 400, coefficients, standardError, other);
    coefficients = Vector::Of({7, 8});
    EXPECT_THROW(fit(Vector(398), 400, coefficients, standardError, other), platform::TypeMismatch);
    EXPECT_EQ(coefficients, Vector::Of({7, 8}));
  }
}

TEST(SeriesFits, CoefficientsMustBeOneToTwo) {
  FitState state;
  Vector coefficients(3);
  float standardError = 0;
  EXPECT_THROW(FitThreePhaseSeries(Vector(400), 400, coefficients, standardError, state),
               platform::TypeMismatch);
}

TEST(SeriesFits, SingularDesignDividesByZero) {
  FitState state;
  Vector coefficients(2);
  float standardError = 0;
  try {
    FitTwoPhaseSeries(Vector(1), 0, coefficients, standardError, state);
    FAIL() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.code(), platform::ErrorCode::kDivisionByZero);
  }
}

constexpr double kPi = std::numbers::pi;

// Sample i of the cosine and of the sine over one revolution of 32 samples.
double Cosine(int i) {
  return std::cos((i - 0.5) * 2 * kPi / 32);
}
double Sine(int i) {
  return std::sin((i - 0.5) * 2 * kPi / 32);
}

TEST(FitHarmonic, RecoversTheTermsOfAWholePeriod) {
  FitState state;
  Vector samples(40);
  for (int i = 1; i <= 40; ++i) samples(i) = static_cast<float>(3 * Cosine(i) + 2 * Sine(i));
  Vector coefficients(2);
  FitHarmonic(samples, coefficients, state);
  EXPECT_NEAR(coefficients(1), 3, 1e-5);
  EXPECT_NEAR(coefficients(2), 2, 1e-5);
}

TEST(FitHarmonic, ProjectsOnEachRowAlone) {
  // On samples that are not periodic in 32 each coefficient is its own explicit sum.
  Random random(61);
  FitState state;
  for (int trial = 0; trial < 5; ++trial) {
    Vector samples(40);
    double cosineSum = 0;
    double sineSum = 0;
    for (int i = 1; i <= 40; ++i) {
      samples(i) = static_cast<float>(random.Uniform(-100, 100) + 5 * i);
      if (i <= 32) cosineSum += Cosine(i) * samples(i);
      if (i >= 9) sineSum += Sine(i) * samples(i);
    }
    Vector coefficients(2);
    FitHarmonic(samples, coefficients, state);
    EXPECT_NEAR(coefficients(1), cosineSum / 16, 1e-4);
    EXPECT_NEAR(coefficients(2), sineSum / 16, 1e-4);
  }

  // The rows overlap on samples 9 to 32, where the cosine and the sine are not orthogonal:
  // A12 = sum of Cosine(i) x Sine(i) there. Fitting the sine row itself shows it: coefficient 1 is
  // A12 / 16 rather than the 0 a joint fit would give.
  double a12 = 0;
  for (int i = 9; i <= 32; ++i) a12 += Cosine(i) * Sine(i);
  EXPECT_NEAR(a12, -2.563, 5e-4);
  Vector sineRow(40);
  for (int i = 9; i <= 40; ++i) sineRow(i) = static_cast<float>(Sine(i));
  Vector coefficients(2);
  FitHarmonic(sineRow, coefficients, state);
  EXPECT_NEAR(coefficients(1), a12 / 16, 1e-6);
  EXPECT_NEAR(coefficients(2), 1, 1e-6);

  EXPECT_THROW(FitHarmonic(Vector(32), coefficients, state), platform::TypeMismatch);
}

TEST(RotatePoint, TurnsCounterClockwise) {
  RotationCache cache;
  float x = 1;
  float y = 0;
  RotatePoint(x, y, static_cast<float>(kPi / 2), cache);
  EXPECT_NEAR(x, 0, 1e-7);
  EXPECT_NEAR(y, 1, 1e-7);
}

TEST(RotatePoint, ComputesCosineAndSineOnlyForANewAngle) {
  const float a = 0.7f;
  const float b = -2.1f;
  RotationCache cache;
  for (const float angle : {a, b, a}) {
    float x = 2;
    float y = -1;
    RotatePoint(x, y, angle, cache);
    EXPECT_EQ(cache.angle, angle);
    EXPECT_NEAR(x, 2 * std::cos(double{angle}) + std::sin(double{angle}), 1e-6) << angle;
    EXPECT_NEAR(y, 2 * std::sin(double{angle}) - std::cos(double{angle}), 1e-6) << angle;
  }

  // The same angle again takes the remembered pair, whatever it holds.
  cache = {a, 0.6f, 0.8f};
  float x = 1;
  float y = 0;
  RotatePoint(x, y, a, cache);
  EXPECT_EQ(x, 0.6f);
  EXPECT_EQ(y, 0.8f);
}

TEST(RotatePoint, AngleZeroIsAlwaysComputed) {
  // A fresh cache remembers angle 0 with cosine and sine 0; angle 0 must not use them.
  RotationCache cache;
  float x = 3;
  float y = -4;
  RotatePoint(x, y, 0, cache);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, -4);
  EXPECT_EQ(cache.cosine, 1);
  EXPECT_EQ(cache.sine, 0);
}

}  // namespace
}  // namespace measurement
