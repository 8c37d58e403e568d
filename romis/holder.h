#pragma once
// The empty holder's own susceptibility: HOLDER (bulk, taken off every bulk reading), HOLDERC
// and HOLDERS (its rotating pair, taken off by the anisotropy reduction), measured three times
// each at 300 A/m by the AUX screen's "  Hol " key; the bulk series alone for the bulk
// dialogue; the save question both end in.

#include <array>

#include "anisotropy/calibration_steps.h"
#include "romis/state.h"

namespace romis {

// HOLDER, HOLDERC and HOLDERS as a holder measurement gives them.
struct HolderValues {
  float bulk = 0;
  float cosine = 0;
  float sine = 0;
};

// The holder's readings as the AUX screen's "  Hol " takes them: three in bulk, three rotating.
struct HolderReadings {
  std::array<float, 3> bulk{};
  std::array<float, 3> cosines{};
  std::array<float, 3> sines{};
};

// The AUX screen's F4 "  Hol ": the readings (the rotating ones with the anisotropy gain and
// phase in use and no holder terms), their means and standard errors tested, and the save
// question for the means. Returns the readings.
HolderReadings MeasureHolder(RomisState& state);

// One bulk reading of the holder series: "B" until a block of its own exchange comes.
anisotropy::BulkReading MeasureHolderReading(RomisState& state);

// Three bulk readings of the empty holder with their table; leaves the mean reading and drift
// in `lastBulk`.
void MeasureHolderSeries(RomisState& state);

// The save question (a carriage return when every value was within tolerance, Y or N when one
// was not), records 7 to 9 written from `measured` when saved (and all of it is a number), the
// field restored, the settings reloaded (so the program holds what is stored), the working
// window cleared.
void AskSaveHolderData(RomisState& state, const HolderValues& measured, bool allWithinTolerance);

}  // namespace romis
