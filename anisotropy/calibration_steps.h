#pragma once
// The steps the calibrations and holder measurements of ROMIS and POSIM share beyond the
// core's: the insertion prompt of an instrument whose operator holds the standard, the holder or
// the specimen in the coil, the save question after suspicious holder data, and the series of
// three holder readings.

#include <functional>
#include <span>
#include <string_view>

#include "core/program_core.h"

namespace anisotropy {

// An insertion prompt (the operator puts the standard, the holder or the specimen into the coil
// by hand at the transfer's first tone): `lines` from the cursor, one a line, then keys until
// the space bar; every other key is ignored.
void ShowInsertionPrompt(core::ProgramCore& core, std::span<const std::string_view> lines);

// The question after suspicious data: a beep, "Warning : " blinking and `subject` on its line,
// the profile's advice, an empty line and "--> Save the data and complete this routine [y/n] ?".
// True for Y, false for N (either case); other keys are ignored; typed-ahead keys are dropped
// before each wait when the profile drops them.
bool AskSaveSuspiciousData(core::ProgramCore& core, std::string_view subject);

// One bulk reading of the series: the program's own measurement (its exchange and what it
// repeats).
struct BulkReading {
  float value = 0;
  float drift = 0;
};

// MeasureHolderSeries: three readings of the empty holder in a table from row 10 ("Susc",
// "Error", "Drift"; one row each from row 12), two tones, the "Resulting" row 16 with the mean
// reading, its scatter and the mean drift, each reading's deviation from the mean under "Error";
// the soft-key line shown again. Returns the mean reading and the mean drift.
BulkReading MeasureHolderSeries(core::ProgramCore& core,
                                const std::function<BulkReading()>& measure);

// The holder's bulk susceptibility measured anew: "H O L D E R" at row 4, column 14, "Old value : "
// with `oldHolder` on row 7, the series of three readings, "New value :" on row 8 with their mean
// tested against the profile's holder limits. Returns the mean reading and drift, and whether
// the mean lies within them.
struct HolderRemeasurement {
  BulkReading mean;
  bool withinLimits = false;
};
HolderRemeasurement RemeasureHolderBulk(core::ProgramCore& core, float oldHolder,
                                        const std::function<BulkReading()>& measure);

}  // namespace anisotropy
