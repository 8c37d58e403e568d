#pragma once
// The steps the programs' calibrations and holder measurements share: the rating of the current
// field step, a tested value printed in the colour its test leaves, the gain cell of a
// calibration line, the warnings and save questions, and the series of three holder readings.
// The tests themselves are the pure functions of tolerance.h; the program's differences are its
// profile's `calibration` values.

#include <functional>
#include <string_view>

#include "platform/screen.h"
#include "rotator/core/program_core.h"
#include "rotator/core/tolerance.h"

namespace core {

// RateCalibrationStep: rates the current field step with `normalisedGain` (StepRatingPasses on
// the step's bulk gain and field in the table) and sets the step's flag in the table to the
// profile's rated flag or "N"; a failure is noted in `tally`. Returns whether it passed.
bool RateCalibrationStep(ProgramCore& core, float normalisedGain, ToleranceTally& tally);

// Prints `text` at `column` of the cursor's row in 7 on 0, or blinking 23 on 0 when it is not
// `within`; the colours go back to 7 on 0.
void PrintTested(platform::Screen& screen, int column, std::string_view text, bool within);

// The gain cell of a calibration line, at the cursor: the step rated with its field times
// `tableGain` / 300, `gainInUse` tested against `tableGain` (0.9 to 1.1), and `shown` printed
// with "#####.####", blinking when either test failed. Returns whether both passed.
bool PrintGainCell(ProgramCore& core, ToleranceTally& tally, float tableGain, float gainInUse,
                   float shown);

// A calibration that failed a tolerance: a beep, "Warning : " blinking, why the old parameters
// remain valid and what to check, then keys until Esc. From the cursor.
void ShowSuspiciousCalibration(ProgramCore& core);

// A confirmation by carriage return: keys typed ahead dropped (when the profile drops them),
// `prompt` at the cursor, then keys until Enter (every other key is ignored).
void WaitForEnter(ProgramCore& core, std::string_view prompt);

// The question after suspicious data: a beep, "Warning : " blinking and `subject` on its line,
// the profile's advice, an empty line and "--> Save the data and complete this routine [y/n] ?".
// True for Y, false for N (either case); other keys are ignored; typed-ahead keys are dropped
// before each wait when the profile drops them.
bool AskSaveSuspiciousData(ProgramCore& core, std::string_view subject);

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
BulkReading MeasureHolderSeries(ProgramCore& core, const std::function<BulkReading()>& measure);

}  // namespace core
