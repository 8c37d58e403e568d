#pragma once
// The steps the programs' calibrations share: the rating of the current field step, a tested
// value printed in the colour its test leaves, the gain cell of a calibration line, the one-gain
// calibration's lines, the warnings, the save checks and the confirmation. The tests themselves
// are the pure functions of tolerance.h; the program's differences are its profile's
// `calibration` values.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/calibration_file.h"
#include "core/program_core.h"
#include "core/tolerance.h"
#include "platform/screen.h"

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

// A beep, "Warning : " blinking, then `text` in 7 on 0 on the same line, which ends.
void ShowWarning(ProgramCore& core, std::string_view text);

// The three lines of a calibration of one bulk gain (the programs with one gain column), from
// the cursor's row, two rows apart: each its label at column 20, the bulk at column 29 tested
// against `standard` and the gain cell at column 44 (PrintGainCell on `tableGain`), an empty
// line after each. "OLD" shows the standard with the table's gain and does not count; then the
// standard is measured with gain 1 (`measure`, the program's own reading of it), the new gain
// is the standard over the reading (+ 1e-8); "MEAS" shows the reading with the table's gain
// and the new gain tested against it, "NEW" the reading with the new gain and the new gain.
// The library's bulk gain in use is 1 while `measure` reads and as it was again after.
struct BulkGainCalibration {
  float gain = 0;
  bool allWithinTolerance = false;
};
BulkGainCalibration CalibrateBulkGain(ProgramCore& core, float standard, float tableGain,
                                      const std::function<float()>& measure);

// A calibration that failed a tolerance: a beep, "Warning : " blinking, why the old parameters
// remain valid and what to check, then keys until Esc. From the cursor.
void ShowSuspiciousCalibration(ProgramCore& core);

// A number in the general form without the blanks around it ("1191488", "-1334.7", ".5").
std::string PlainNumber(float value);

// Which value of step `step`'s row keeps it from reading back (RowReadsBack), for the operator:
// "Step 3: gain 1500 would not fit CALQMB4M.SAV" (the value too wide for its column, or the
// flag).
std::string RowNotReadBackText(const ProgramCore& core, const CalibrationRow& row, int step);

// Before a calibration asks to save: true when every row of `written`, the table as the
// program's writer would write it, reads back (FirstRowNotReadBack). Otherwise a beep,
// "Warning : " blinking with "Calibration data cannot be saved, old parameters remain valid !",
// the step and its value, what to check, an empty line and "--> Press <ESC> key to abort
// calibration", then keys until Esc, from the cursor; the caller writes nothing. A table no start
// could read would otherwise replace the one the instrument has.
bool TableCanBeSaved(ProgramCore& core, const CalibrationTable& written);

// A writer given a table that would not read back at its step `step` (a change of standard that
// spreads the gains over odd fields): nothing is written, and it says so as for a write that
// failed: "####  CANNOT WRITE FILE  " with the file, the step and its value, "The file has been
// left as it was.", the alarm and a key. The caller goes on as after a failed write.
void ShowTableNotWritten(ProgramCore& core, const CalibrationTable& written, int step);

// Keys typed ahead dropped before a wait (at most ten), when the profile drops them.
void DropTypedAhead(ProgramCore& core);

// A confirmation by carriage return: keys typed ahead dropped (when the profile drops them),
// `prompt` at the cursor, then keys until Enter (every other key is ignored).
void WaitForEnter(ProgramCore& core, std::string_view prompt);

}  // namespace core
