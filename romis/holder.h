#pragma once
// The empty holder's own susceptibility: HOLDER (bulk, taken off every bulk reading), HOLDERC
// and HOLDERS (its rotating pair, taken off by the anisotropy reduction), measured three times
// each at 300 A/m by the AUX screen's "  Hol " key; the bulk series alone for the bulk
// dialogue; the save question both end in.

#include "anisotropy/calibration_steps.h"
#include "romis/state.h"

namespace romis {

// The AUX screen's F4 "  Hol ".
void MeasureHolder(RomisState& state);

// One bulk reading of the holder series: "B" until a block of its own exchange comes.
anisotropy::BulkReading MeasureHolderReading(RomisState& state);

// Three bulk readings of the empty holder with their table; leaves the mean reading and drift
// in `lastBulk`.
void MeasureHolderSeries(RomisState& state);

// The save question (a carriage return when every value was within tolerance, Y or N when one
// was not), records 7 to 9 written from memory when saved, the field restored, the settings
// reloaded (so what was not saved is replaced by what is stored), the working window cleared.
void AskSaveHolderData(RomisState& state, bool allWithinTolerance);

}  // namespace romis
