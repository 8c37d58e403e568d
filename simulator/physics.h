#pragma once
// The bridge's physics as small pure functions: what a specimen's tensor makes of a rotating or a
// bulk measurement, the field from the potentiometer byte, the sample words of a data block,
// the temperature sensor, the first-order thermal step. The Bridge strings them together.

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "simulator/config.h"

namespace simulator {

inline constexpr int kSamplesPerRevolution = 32;
inline constexpr int kBulkReadings = 400;
inline constexpr int kBulkGap = 400;        // reading periods the belt takes between two phases
inline constexpr int kSampleOffset = 8192;  // a sample word is the sample plus this
// The converter's span: the words 0 to 32192 around the zero word 8192. A signal beyond it is
// reported as out of range; the restart and error words lie outside it.
inline constexpr int kAdcMinSample = -8192;
inline constexpr int kAdcMaxSample = 24000;

inline constexpr std::uint16_t kRestartWord = 0x7FFF;
inline constexpr std::uint16_t kOutOfRangeWord = 0x8000;
inline constexpr std::uint16_t kLevelErrorWord = 32222;  // E4 LEVEL / POSITION ERROR
inline constexpr std::uint16_t kTimingErrorWord = 0x80D5;

struct CosSin {
  double c = 0, s = 0;
};

// The cosine and sine that the rotator reduction must find (before it applies its per-axis
// signs) for a specimen turning about `axis`. The axis j turns the pair (p, q) = (2, 3), (3, 1),
// (1, 2) through the coil, and its signal carries the deviatoric pair (Kpp - Kqq) / 2 and Kpq;
// the reduction stores axis 1's cosine and axis 2's sine negated, so those are sent negated
// here and the stored half means come out as (Kpp - Kqq) / 2 and Kpq for every axis.
CosSin RotatorPair(const SymmetricTensor& k, int axis);

// The susceptibility along a unit direction: n' K n.
double DirectionalSusceptibility(const SymmetricTensor& k, const std::array<double, 3>& n);

// The field direction (in specimen axes) of the hand-turned position 1 to 15: plane p = 1..3
// spanned by axes p and q = p mod 3 + 1; positions 1 and 4 along (xp - xq) / sqrt 2, 2 and 5
// along (xp + xq) / sqrt 2, 3 along xp.
std::array<double, 3> PositionDirection(int position);

// The tensor times a factor.
SymmetricTensor Scaled(const SymmetricTensor& k, double factor);

// Undoes the phase: the raw pair that, turned counter-clockwise by `phase` (radians), gives p.
CosSin TurnBack(CosSin p, double phase);

// The field (A/m) that a potentiometer byte sets: the straight line (p + 1.2) / 0.50395, bent by
// the nonlinearity q about 300 A/m.
double FieldFromPot(int pot, double nonlinearity);

// Susceptibility per sample unit in a range.
double BlockScale(double scaleBase, int range);

int RevolutionsForRange(int range);    // 16, 14, 12, 10 for ranges 1 to 4
int AnisotropySampleCount(int range);  // 32 x revolutions + 8: 520, 456, 392, 328

// The most sensitive range (1 to 4) in which a signal whose peak is `peakUnitsRange1` sample
// units in range 1 stays within `fullScale`; 4 when none does.
int AutoRange(double peakUnitsRange1, double fullScale);

// Sample i (1-based, continuous phase across revolutions) of a harmonic a cos + b sin.
double HarmonicSample(double a, double b, int i);

// Time of bulk reading i (1..400) in reading periods, as the belt moves it: the three-phase
// block (out, in, out) skips the gap at each change; the two-phase block (in, out) once.
double BulkReadingTime(int i, bool twoPhase);
// Whether bulk reading i was taken with the specimen in the coil.
bool BulkReadingInCoil(int i, bool twoPhase);

// The sample word of a sample value (16-bit two's complement of sample + 8192).
std::uint16_t SampleWord(int sample);
bool InAdcSpan(int sample);

// The reading the bridge reports for a sensor temperature: 10 x R(T) + offset with
// R(T) = R0 (1 + A T + B T^2 + C (T - 100) T^3).
double SensorReading(double temperature, const SensorLaw& law);

// One first-order step: from t0 towards the steady state over dt seconds.
double ThermalStep(double t0, double steadyState, double timeConstant, double dt);

// Linear interpolation in a rising table, constant beyond its ends; 1 for an empty table.
double Interpolate(const std::vector<std::pair<double, double>>& table, double x);

// A Gaussian source that gives the same numbers on every platform for a seed.
class NoiseSource {
 public:
  explicit NoiseSource(std::uint64_t seed);
  double gaussian();  // mean 0, standard deviation 1

 private:
  double uniform();  // in (0, 1)
  std::uint64_t state_;
  bool hasSpare_ = false;
  double spare_ = 0;
};

}  // namespace simulator
