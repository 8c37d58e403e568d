/*
 * Calibrates the fields by measuring a standard at each nominal field step and scaling the
 * readings to the one at 300 A/m. RunFactoryFieldCalibration drives the steps through
 * MeasureFactoryFieldStep, which fills both the FactoryRun and the rows of core.table;
 * ActualFields then turns the readings into fields, and FactoryTableRefusal decides whether the
 * table is plausible. The caller's FactoryCalibrationSteps supply the measuring, writing and
 * loading. Data is written only when every check passes, while the load and the end of factory
 * mode follow on either outcome.
 */
#include "anisotropy/factory_calibration.h"

#include <cmath>
#include <string>

#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/field_control.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/basic_text.h"

namespace anisotropy {

namespace {

// In A/m, the field taken for core::kReferenceStep. The messages below spell out 300 themselves,
// so they have to change with it.
constexpr float kReferenceField = 300;
constexpr int kLastMiddleStep = 14;  // 100 A/m: the last line of the first column

// The row of a high field's line: 150 A/m on row 7, 450 A/m on row 13.
int HighFieldRow(float field) {
  return static_cast<int>(std::lround(field / 50 + 4));
}

// One step at the nominal field in `currentField`; false when the bridge refused the field
// (nothing is measured then: the program holds the step it had).
bool MeasureFactoryFieldStep(AnisotropyProgram& core, const FactoryCalibrationSteps& steps,
                             FactoryRun& run) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  const FactoryCalibrationProfile& layout = core.anisotropyProfile.service.factory;
  // In factory mode the field goes out without the check against the table.
  if (!core::SetField(core).confirmed) return false;
  measurement::WaitSeconds(core.lib, 1);
  // Set before measureBulk, so the row's new gain is worked out from a reading taken at unit gain.
  core.lib.bulkGain = 1;
  const float reading = steps.measureBulk();

  const float field = core.currentField;
  // Fields up to 100 A/m simply continue on the line the previous step's newline opened; higher
  // ones are placed in the second column by their value.
  if (field > 100) screen.locate(HighFieldRow(field), layout.highColumn);
  const int k = core.fieldStep;
  core::CalibrationRow& row = core.table[k];
  const float pot = core::PotentiometerValue(field);
  row.potentiometer = pot;
  // The factor of 1000 cancels in ActualFields, which uses only ratios of readings; the gain below
  // takes the unscaled reading.
  run.readings[k] = 1000 * reading;
  row.factoryBulkReading = run.readings[k];
  // The small addend keeps a reading of exactly zero from dividing by zero; the gain then comes
  // out very large but finite for an ordinary standard.
  row.bulkGain = steps.standard / (reading + 1e-8f);
  screen.print(
      platform::FormatUsing(layout.stepMask, k, pot, (pot - core::kPotOffset) / core::kPotSlope));

  // Rated against the field the step had before this run.
  run.ratios[k] = core::NormalisedGain(row.field, row.bulkGain);
  const bool rated = core::RateCalibrationStep(core, run.ratios[k], run.tally);
  core::PrintTested(screen, screen.column(),
                    platform::FormatUsing("          ###.##", run.readings[k]), rated);
  // The callback takes the place of the newline and finds the cursor still at the end of this
  // step's line. The run it receives holds the readings and ratios up to and including this step.
  if (k == core::kReferenceStep && steps.atReference) {
    steps.atReference(run);
  } else {
    screen.newline();
  }
  if (layout.autoRangeAfterStep) steps.autoRange();
  return true;
}

void ShowNotSaved(core::ProgramCore& core, FactoryOutcome why, const std::string& implausible) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  const std::string reason = why == FactoryOutcome::kNoReferenceReading
                                 ? "no reading of the standard at 300 A/m"
                             : why == FactoryOutcome::kFieldRefused ? "the bridge refused a field"
                             : why == FactoryOutcome::kNotPlausible ? implausible
                                                                    : "a result is not a number";
  // Where "** Calibration data saved" would stand, below the steps' table, which stays.
  screen.locate(22, 1);
  screen.print("** Calibration data not saved: " + reason);
  core::SoundAlarm(pc);
}

}  // namespace

// Returns the first reason found, in the order gains, fields, column widths, or nothing when the
// table may be written. A one-column table has only its bulk gain tested, under the name "Gain".
std::optional<std::string> FactoryTableRefusal(const core::CalibrationTable& written,
                                               core::GainColumns columns) {
  const core::CalibrationRow& reference = written[core::kReferenceStep];
  const bool two = columns == core::GainColumns::kTwo;
  struct Gain {
    const char* name;
    float value;
  };
  const Gain gains[] = {{two ? "GainB" : "Gain", reference.bulkGain},
                        {"GainA", reference.anisotropyGain}};
  for (int i = 0; i < (two ? 2 : 1); ++i) {
    if (!core::StepRatingPasses(core::NormalisedGain(kReferenceField, gains[i].value),
                                reference.bulkGain, kReferenceField)) {
      // The window is the rating's, kLowestNormalisedGain to kHighestNormalisedGain.
      return std::string(gains[i].name) + " at 300 A/m " + core::PlainNumber(gains[i].value) +
             ", not 0.75 to 1.25";
    }
  }
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    // Written as a negated comparison so that a NaN field is refused too; `field < limit` would
    // let it through. A negative field, from a reading of the opposite sign to the reference, also
    // stops here.
    if (!(written[k].field >= core::kLowestRatedField)) {
      return "step " + std::to_string(k) + ": field " + core::PlainNumber(written[k].field) +
             " A/m, below 1 A/m";
    }
  }
  // Rows count from 1, which leaves 0 to mean that every row reads back.
  if (const int k = core::FirstRowNotReadBack(written, columns)) {
    return "step " + std::to_string(k) + ": a value too wide for the table";
  }
  return std::nullopt;
}

// Takes the reading as proportional to the field: with 600 at the reference step, a reading of 200
// gives 200 / 600 * 300 = 100 A/m. The reference step itself comes out at 300, and element 0 stays
// zero.
std::optional<StepValues> ActualFields(const StepValues& readings) {
  const float reference = readings[core::kReferenceStep];
  if (reference == 0 || !std::isfinite(reference)) return std::nullopt;
  StepValues fields{};
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    fields[k] = readings[k] / reference * kReferenceField;
    // One unusable reading discards the whole set, so the table never receives a partial set of
    // fields.
    if (!std::isfinite(fields[k])) return std::nullopt;
  }
  return fields;
}

FactoryOutcome RunFactoryFieldCalibration(AnisotropyProgram& core,
                                          const FactoryCalibrationSteps& steps) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  const FactoryCalibrationProfile& layout = core.anisotropyProfile.service.factory;
  screen.clearWindow();
  screen.locate(3, 1);
  screen.print(std::string(layout.title) + pc.clock().dateText() + "  " + pc.clock().timeText());

  core.previousField = core.currentField;
  // Has to precede the loop, whose SetField calls depend on it to send nominal fields unchecked.
  core.factoryMode = -1;
  steps.autoRange();
  screen.locate(5, 1);
  screen.print(layout.head);
  screen.newline();
  screen.newline();

  FactoryRun run;
  bool refused = false;
  // A refused field ends the run at once; the steps after it are not tried and no fields are
  // derived.
  for (int k = 1; k <= core::kFieldSteps && !refused; ++k) {
    if (k == kLastMiddleStep + 1) {
      screen.locate(5, layout.highHeadColumn);
      screen.print(layout.highHead);
    }
    core.currentField = core::NominalField(k);
    refused = !MeasureFactoryFieldStep(core, steps, run);
  }
  // Decides whether the return to 300 A/m below is still made in factory mode or after it.
  if (layout.modeEndsBeforeFields) core.factoryMode = 0;

  const std::optional<StepValues> fields = refused ? std::nullopt : ActualFields(run.readings);
  if (fields) {
    for (int k = 1; k <= core::kFieldSteps; ++k) {
      // Stored only after the loop, because each step's rating there needs the row's earlier
      // field.
      core.table[k].field = (*fields)[k];
      if (k <= kLastMiddleStep) {
        screen.locate(k + 6, layout.lowFieldColumn);
      } else {
        // Step 15 lands on row 7, the row HighFieldRow gives for 150 A/m, so the field joins its
        // own line.
        screen.locate(k - 8, layout.highFieldColumn);
      }
      screen.print(platform::FormatUsing("####.#", (*fields)[k]));
    }
  }

  core.currentField = kReferenceField;
  core.previousField = kReferenceField;
  core::SetField(core);

  const float reference = run.readings[core::kReferenceStep];
  FactoryOutcome outcome = FactoryOutcome::kWritten;
  std::optional<std::string> implausible;
  if (refused) {
    // The order of these tests picks the message: a refusal also leaves `fields` empty, and so
    // does a bad reference reading, so both are asked about before the general case.
    outcome = FactoryOutcome::kFieldRefused;
  } else if (reference == 0 || !std::isfinite(reference)) {
    outcome = FactoryOutcome::kNoReferenceReading;
  } else if (!fields) {
    outcome = FactoryOutcome::kNotANumber;
  } else if (!steps.writable(run)) {
    // FactoryTableRefusal comes last and looks at the table as it would be written when the caller
    // supplies asWritten, otherwise at core.table.
    outcome = FactoryOutcome::kNotANumber;
  } else if ((implausible = FactoryTableRefusal(steps.asWritten ? steps.asWritten() : core.table,
                                                core.profile.gainColumns))) {
    outcome = FactoryOutcome::kNotPlausible;
  }
  if (outcome == FactoryOutcome::kWritten) steps.write(run);
  // Runs after the write, and also when nothing was written, since the loop has already
  // overwritten rows of core.table by then.
  steps.load();
  core.factoryMode = 0;
  if (outcome != FactoryOutcome::kWritten) ShowNotSaved(core, outcome, implausible.value_or(""));
  return outcome;
}

}  // namespace anisotropy
