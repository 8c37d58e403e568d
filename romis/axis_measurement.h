#pragma once
// The main screen's measurement jobs: the three rotator axes and the total susceptibility,
// and the reduction of an anisotropy block into the axis's half means.

#include <cstdint>

#include "core/exchange.h"
#include "measurement_library/tzmat1/fits.h"
#include "measurement_library/tzmat1/matrix.h"
#include "romis/state.h"

namespace romis {

// The main screen's measurement keys: F1 to F3 (the job set to the axis) and F4.
void MeasureRotatorAxis(RomisState& state);
void MeasureTotalSusceptibility(RomisState& state);

// Sends "A" or "B" until a block of its own exchange comes back complete: a failed block (the
// exchange stopped the bridge) and a reply that brought no block (an accepted status text, which
// is stopped like a failed block) are both repeated, so a measurement is never taken from what an
// earlier exchange left behind. Every measurement of the program goes through it.
core::ExchangeResult MeasureUntilBlock(RomisState& state, measurement::Command command);

// Waits until more than 3 s have passed since the last block was complete (the rotator comes to
// rest meanwhile), across midnight.
void WaitForRotatorAtRest(RomisState& state);

// What the reduction needs besides the samples: the block's range, the anisotropy gain of the
// field step times the block's scale, the phase (radians) and the holder's terms.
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

// A block of "A" reduced with the state's anisotropy gain of the field step, its phase and its
// holder terms, into the state's `axisResult` (which it returns).
AxisResult ReduceWithState(RomisState& state, const core::ExchangeResult& block);

// Whether every value a reduction stores is a number: a result that is not is never stored.
bool IsFinite(const AxisResult& result);

}  // namespace romis
