/*
 * Computes the numbers behind a simulated measurement: tensor projections, harmonic and bulk time
 * positions, range scaling, sample words, sensor and heating values, and noise. RotatorPair and
 * TurnBack yield cosine and sine pairs of the form HarmonicSample evaluates, while BlockScale and
 * AutoRange share the rule that each range is ten times coarser than the one before. The free
 * functions keep no state; NoiseSource does, so its results depend on the order of calls.
 */
#include "simulator/physics.h"

#include <algorithm>
#include <cmath>

namespace simulator {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

CosSin RotatorPair(const SymmetricTensor& k, int axis) {
  switch (axis) {
    case 1:
      return {-(k.k22 - k.k33) / 2, k.k23};
    case 2:
      return {(k.k33 - k.k11) / 2, -k.k31};
    default:
      return {(k.k11 - k.k22) / 2, k.k12};
  }
}

double DirectionalSusceptibility(const SymmetricTensor& k, const std::array<double, 3>& n) {
  return k.k11 * n[0] * n[0] + k.k22 * n[1] * n[1] + k.k33 * n[2] * n[2] +
         2 * (k.k12 * n[0] * n[1] + k.k23 * n[1] * n[2] + k.k31 * n[2] * n[0]);
}

std::array<double, 3> PositionDirection(int position) {
  // Needs a position from 1 to 15, since 16 would give p = 3, past the end of n. Position 7 gives
  // p = 1, l = 2, q = 2, so n = (0, r, r).
  int p = (position - 1) / 5;  // 0-based plane: axes p and q
  int l = (position - 1) % 5 + 1;
  int q = (p + 1) % 3;
  std::array<double, 3> n{0, 0, 0};
  const double r = 1 / std::sqrt(2.0);
  if (l == 3) {
    n[p] = 1;
  } else if (l == 1 || l == 4) {
    n[p] = r;
    n[q] = -r;
  } else {
    n[p] = r;
    n[q] = r;
  }
  return n;
}

SymmetricTensor Scaled(const SymmetricTensor& k, double f) {
  return {k.k11 * f, k.k22 * f, k.k33 * f, k.k12 * f, k.k23 * f, k.k31 * f};
}

CosSin TurnBack(CosSin p, double phase) {
  double c = std::cos(phase), s = std::sin(phase);
  return {c * p.c + s * p.s, -s * p.c + c * p.s};
}

double FieldFromPot(int pot, double nonlinearity) {
  double linear = (pot + 1.2) / 0.50395;
  // The bend vanishes at 300 A/m; with nonlinearity 0.1, a linear 600 becomes 660.
  return linear * (1 + nonlinearity * (linear / 300 - 1));
}

double BlockScale(double scaleBase, int range) {
  return scaleBase * std::pow(10.0, range - 5) / 7000;
}

int RevolutionsForRange(int range) {
  static const int revolutions[] = {16, 14, 12, 10};
  return revolutions[std::clamp(range, 1, 4) - 1];
}

int AnisotropySampleCount(int range) {
  return kSamplesPerRevolution * RevolutionsForRange(range) + kSamplesPerRevolution / 4;
}

int AutoRange(double peakUnitsRange1, double fullScale) {
  double peak = std::fabs(peakUnitsRange1);
  for (int range = 1; range < 4; ++range) {
    // A peak equal to fullScale still fits. Range 4 is returned untested, so its signal may still
    // exceed fullScale.
    if (peak <= fullScale) return range;
    peak /= 10;
  }
  return 4;
}

double HarmonicSample(double a, double b, int i) {
  double theta = (i - 0.5) * 2 * kPi / kSamplesPerRevolution;
  return a * std::cos(theta) + b * std::sin(theta);
}

// Times are symmetric about zero. In the three-phase block the in and out readings both average to
// time 0, so a linear drift cancels between their means; in the two-phase block the means lie at
// -300 and 300, and it does not.
double BulkReadingTime(int i, bool twoPhase) {
  if (twoPhase) {
    // In for readings 1 to 200 (-399.5 .. -200.5), out for 201 to 400 (200.5 .. 399.5).
    return i <= kBulkReadings / 2 ? i - 400.5 : i - 0.5;
  }
  // Out 1..100 (-599.5 .. -500.5), in 101..300 (-99.5 .. 99.5), out 301..400 (500.5 .. 599.5).
  if (i <= kBulkReadings / 4) return i - 600.5;
  if (i <= 3 * kBulkReadings / 4) return i - 200.5;
  return i + 199.5;
}

bool BulkReadingInCoil(int i, bool twoPhase) {
  if (twoPhase) return i <= kBulkReadings / 2;
  return i > kBulkReadings / 4 && i <= 3 * kBulkReadings / 4;
}

std::uint16_t SampleWord(int sample) {
  // Wraps without a range check: 24575 would become 32767, the restart word, so InAdcSpan has to
  // be asked separately.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(sample + kSampleOffset) & 0xFFFF);
}

bool InAdcSpan(int sample) {
  return sample >= kAdcMinSample && sample <= kAdcMaxSample;
}

double SensorReading(double t, const SensorLaw& law) {
  double r = law.r0 * (1 + law.a * t + law.b * t * t + law.c * (t - 100) * t * t * t);
  return 10 * r + law.offset;
}

double ThermalStep(double t0, double steadyState, double timeConstant, double dt) {
  return steadyState + (t0 - steadyState) * std::exp(-dt / timeConstant);
}

double Interpolate(const std::vector<std::pair<double, double>>& table, double x) {
  if (table.empty()) return 1;
  if (x <= table.front().first) return table.front().second;
  if (x >= table.back().first) return table.back().second;
  // The end checks above leave x strictly inside the table, so hi is neither begin nor end and hi
  // - 1 is valid.
  auto hi =
      std::upper_bound(table.begin(), table.end(), x,
                       [](double v, const std::pair<double, double>& e) { return v < e.first; });
  auto lo = hi - 1;
  double span = hi->first - lo->first;
  if (span <= 0) return hi->second;
  return lo->second + (hi->second - lo->second) * (x - lo->first) / span;
}

NoiseSource::NoiseSource(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}

double NoiseSource::uniform() {
  // splitmix64: fixed arithmetic, so every build draws the same numbers.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // Keeps the top 53 bits; the added half keeps zero out, so the logarithm in gaussian() stays
  // finite.
  return ((z >> 11) + 0.5) * (1.0 / 9007199254740992.0);
}

double NoiseSource::gaussian() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  // Box-Muller: two uniform draws make two normal values, the second kept for the next call.
  // Radius is drawn before angle; swapping them would change every seeded sequence.
  double r = std::sqrt(-2 * std::log(uniform()));
  double phi = 2 * kPi * uniform();
  spare_ = r * std::sin(phi);
  hasSpare_ = true;
  return r * std::cos(phi);
}

}  // namespace simulator
