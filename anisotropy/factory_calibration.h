#pragma once
// The factory field calibration of the service screens: the calibration standard measured in
// bulk at all 21 field steps with the potentiometer check off, every step's potentiometer value,
// gain and flag derived from its reading, and every step's actual field from the readings
// against the one at 300 A/m; then the program's own writer. The rotator and manual-position
// programs run it with their own measurement, writer and layout (the profile's
// `service.factory`); the rotator adds its rotating measurement at the reference step.
//
// Nothing is written when a result is not a number or the reading at 300 A/m is 0: the fields
// divide by it, and a table with an infinite field or gain could not be read at the next start.
// Nor when the table is not one the standard gives (FactoryTableRefusal): a run with nothing,
// the empty holder or a specimen in the coil would otherwise replace the table with gains that
// are the standard over a reading of something else, or with rows no start can read.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "anisotropy/anisotropy_program.h"
#include "core/calibration_file.h"
#include "core/program_core.h"
#include "core/tolerance.h"

namespace anisotropy {

// One value per field step, 1 to 21 (element 0 unused).
using StepValues = std::array<float, core::kFieldSteps + 1>;

// The actual field of every step from the standard's readings at the steps: reading k over the
// reading at 300 A/m, times 300 (so step 18 gets exactly 300). Nothing when the reading at 300
// A/m is 0 or any field is not a number.
std::optional<StepValues> ActualFields(const StepValues& readings);

// Why a factory run's table, as the program's writer would write it, is not written; nothing
// when it may be. The gains of the reference step are the standard over its readings at 300 A/m
// (x 300 / 300), and every step's field times its gain is 300 times the reference gain, so the
// run stands or falls with the reference step:
// - its bulk gain (and the anisotropy gain with two gain columns) must pass the step rating at
//   300 A/m (a normalised gain of 0.75 to 1.25): what every later calibration rates that step
//   with, so a table outside it could never be calibrated again by the user. A reading of
//   nothing, of the holder (the other sign) or of a specimen in place of the standard lies far
//   outside it;
// - every step's field must be at least 1 A/m, the rating's lowest field: with the reference
//   gain within its window that keeps every gain a later calibration spreads from 300 A/m (gain x
//   300 / field) within the gain column, and no gain at or below 0;
// - every row must read back (FirstRowNotReadBack): the masks' width is the hard bound.
// A step that fails only its own rating is written with the flag "N", as before.
std::optional<std::string> FactoryTableRefusal(const core::CalibrationTable& written,
                                               core::GainColumns columns);

// What the run measured, beside the table in memory.
struct FactoryRun {
  StepValues readings{};  // 1000 x the standard's bulk reading with gain 1
  StepValues ratios{};    // the step's field before the run x its new gain / 300
  core::ToleranceTally tally;
};

// The program's parts of the run.
struct FactoryCalibrationSteps {
  // The calibration standard's value (the gains are it over the readings).
  float standard = 0;
  // The standard's bulk reading with gain 1 and no holder correction at the field just set:
  // the program's own measurement.
  std::function<float()> measureBulk;
  // "R" through the program's exchange.
  std::function<void()> autoRange;
  // At the reference step, once its bulk value is printed: the rotating measurement, which
  // rates the step again and ends the line. None: the line ends.
  std::function<void(FactoryRun&)> atReference;
  // Whether what the program would write from the table in memory and the run is all numbers.
  std::function<bool(const FactoryRun&)> writable;
  // The table as the program's writer would write it from the table in memory (none: the table
  // as it stands), for FactoryTableRefusal.
  std::function<core::CalibrationTable()> asWritten;
  // The program's calibration writer with the title "FACTORY CALIBRATION".
  std::function<void(const FactoryRun&)> write;
  // The settings and the table loaded afresh from the files.
  std::function<void()> load;
};

enum class FactoryOutcome {
  kWritten,
  kNoReferenceReading,  // the reading at 300 A/m was 0 or not a number
  kNotANumber,          // a value to be written was not a number
  kFieldRefused,        // the bridge refused a step's field
  kNotPlausible,        // FactoryTableRefusal gave a reason
};

// RunFactoryFieldCalibration: the working window cleared, the title, the steps measured in
// their three bands (the factory mode on, the potentiometer check off), the actual fields, the
// reference field set again, the table written, the files loaded afresh and the factory mode
// off. When the run cannot be written: the files loaded as they are, the factory mode off, and
// "** Calibration data not saved: " and why below the table, with the alarm.
FactoryOutcome RunFactoryFieldCalibration(AnisotropyProgram& core,
                                          const FactoryCalibrationSteps& steps);

}  // namespace anisotropy
