#pragma once
// The bulk dialogue of the auxiliary screen, which the rotator and manual-position programs
// share: the holder question, then either a series of specimens in the current field (a table
// on the screen and in BULK.TMP, appended with a note to a result file <path><name>.QB4 and
// printed when asked) or one specimen over every field step (the k-H curve, appended to a .QB4
// file). What the programs measure differently (a "B" repeated until its block comes, or sent
// once) is the program's own measurement, handed over in the context; the rest of their
// differences is the profile's `bulk`.
//
// Files: BULK.TMP is replaced whole at every line (an abandon or a failed write leaves the last
// whole table); a .QB4 entry is built in memory and appended in one write, which the file layer
// takes back whole when it fails, so a result file never holds part of an entry. Nothing the
// dialogue opens stays open while it waits for the operator once it is abandoned: channel 7 is
// closed on the way out, before the Kill's reload of the calibration table reuses it.

#include <functional>
#include <string>
#include <vector>

#include "core/program_core.h"
#include "measurement_library/tzmat1/matrix.h"

namespace anisotropy {

struct AnisotropyProgram;

inline constexpr int kBulkTableChannel = 4;
inline constexpr int kResultFileChannel = 7;
inline constexpr std::string_view kBulkTableFile = "BULK.TMP";

// The dialogue's state for the whole run (the k-H curve's values are the calibration table's
// `khCurveValue`s).
struct BulkDialogue {
  std::string dataPath;            // DataPath: upper case, ending in "\"
  std::string lastResultFileName;  // the last name given in either .QB4 dialogue
  std::string resultNote;          // the note of the last output (the curve empties it)
  std::vector<std::string> table;  // BULK.TMP's lines as last written
};

// One specimen's bulk reading as the program measures it; `valid` false when the reading may
// not be used (the series shows "Error" for it).
struct BulkSample {
  float value = 0;
  bool valid = false;
};

// What the dialogue works on: the core, its state, the program's settings values it reads and
// the program's own routines.
struct BulkContext {
  AnisotropyProgram& core;
  BulkDialogue& dialogue;
  const float& holder;        // HOLDER as the program holds it (the settings reload changes it)
  const float& actualVolume;  // ACT VOL
  const measurement::Vector& orientation;  // P6: the nominal volume
  // The program's settings file and calibration table reloaded.
  std::function<void()> loadSettings;
  // The answer Y to the holder question: HOLDER measured anew (and saved when the operator
  // wishes), the field as it was before, the working window cleared.
  std::function<void()> measureHolder;
  // One "B" of a specimen, as the program measures it.
  std::function<BulkSample()> measure;
};

// StartBulkMeasurement: the bulk key once the current step is calibrated. Every soft key is held
// but F9 " Kill " (whose handler stays the auxiliary screen's) until the screen is shown again.
// The holder question, then the field-or-curve question: the series (which ends at the
// auxiliary screen's entry) or the curve (which returns, as does its refusal).
void StartBulkMeasurement(BulkContext& context);

// AskFieldOrCurve: true for the series ("F", "f" or carriage return), false for the curve ("C",
// "c"); any other key beeps and asks again.
bool AskFieldOrCurve(core::ProgramCore& core);

// CheckAllFieldStepsCalibrated: false, with the warning, when a field step is flagged "N".
bool CheckAllFieldStepsCalibrated(AnisotropyProgram& core);

// MeasureBulkSeries: the table until the name Q, then the file and printer questions; ends at
// the auxiliary screen's entry.
[[noreturn]] void MeasureBulkSeries(BulkContext& context);

// SaveBulkResults: path, name and note, and the series entry appended to the .QB4 file.
void SaveBulkResults(BulkContext& context);

// PrintBulkResults: the printer question, the note (asked only when none is held), the
// printout; ends at the auxiliary screen's entry.
[[noreturn]] void PrintBulkResults(BulkContext& context);

// MeasureKHCurve: every field step measured in turn, the field restored, the curve appended to
// a .QB4 file; the working window cleared.
void MeasureKHCurve(BulkContext& context);

// MeasureKHCurveStep: the field of `currentField` set and measured until the program's
// measurement brings a valid reading; a value that is a number becomes the step's
// `khCurveValue`. Returns the value.
float MeasureKHCurveStep(BulkContext& context);

}  // namespace anisotropy
