#pragma once
// The main screen's measurement jobs: the three rotator axes and the total susceptibility,
// and the reduction of an anisotropy block into the axis's half means with the gain, phase and
// holder terms a measurement is made with.

#include <cstdint>

#include "core/exchange.h"
#include "measurement_library/tzmat1/fits.h"
#include "measurement_library/tzmat1/matrix.h"
#include "romis/state.h"

namespace romis {

// The result of an anisotropy reduction.
struct AxisResult {
  float cosineFirstHalf = 0;
  float cosineSecondHalf = 0;
  float sineFirstHalf = 0;
  float sineSecondHalf = 0;
  float cosine = 0;
  float sine = 0;
  float error = 0;
  float amplitude = 0;
  float errorPercent = 0;
  std::int16_t range = 0;  // the measuring range of the block it was reduced from
};

// The main screen's measurement keys. F1 to F3: the rotator axis `axis` (1 to 3), its line on
// the screen, its half means and its done flag when every value is a number; returns what it
// measured. F4: the total susceptibility. Each is the running job (`measurementJob`) for Stop.
AxisResult MeasureRotatorAxis(RomisState& state, int axis);
void MeasureTotalSusceptibility(RomisState& state);

// Sends "A" or "B" until a block of its own exchange comes back complete: a failed block (the
// exchange stopped the bridge) and a reply that brought no block (an accepted status text, which
// is stopped like a failed block) are both repeated, so a measurement is never taken from what an
// earlier exchange left behind. Every measurement of the program goes through it.
core::ExchangeResult MeasureUntilBlock(RomisState& state, measurement::Command command);

// Waits until more than 3 s have passed since the last block was complete (the rotator comes to
// rest meanwhile), across midnight.
void WaitForRotatorAtRest(RomisState& state);

// What a rotating measurement is corrected with: the anisotropy gain, the phase DELTA (radians)
// and the holder's rotating terms.
struct RotatingSetup {
  float anisotropyGain = 1;
  float delta = 0;
  float holderC = 0;
  float holderS = 0;
};

// What a specimen is measured with: the anisotropy gain of the field step, DELTA and the
// holder's terms as the program holds them.
RotatingSetup SetupInUse(const RomisState& state);

// Gain 1, no phase and no holder: the standard as the calibrations measure it.
inline constexpr RotatingSetup kUncorrectedSetup{};

// What the reduction needs besides the samples: the block's range, the anisotropy gain of the
// setup times the block's scale, the phase (radians) and the holder's terms.
struct ReductionInputs {
  std::int16_t range = 0;
  float factor = 0;
  float delta = 0;
  float holderC = 0;
  float holderS = 0;
};

// Cosine and sine of every revolution of a complete block of range 1 to 4, scaled, turned by
// the phase, the holder's terms taken off, and the means of the two halves of the run.
AxisResult ReduceAnisotropyData(const measurement::Vector& samples, const ReductionInputs& in,
                                measurement::FitState& fits);

// A block of "A" reduced with `setup`.
AxisResult ReduceAnisotropyBlock(const core::ExchangeResult& block, const RotatingSetup& setup,
                                 measurement::FitState& fits);

// "A" until a block of its own exchange comes (MeasureUntilBlock), reduced with `setup`.
AxisResult MeasureRotating(RomisState& state, const RotatingSetup& setup);

// Whether every value a reduction stores is a number: a result that is not is never stored.
bool IsFinite(const AxisResult& result);

}  // namespace romis
