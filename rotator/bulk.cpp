/*
 * Connects the program's state to the shared bulk measurement and remeasures the empty holder at a
 * reference field. `BulkContextOf` hands the core routine its data together with callbacks for
 * loading settings, remeasuring the holder and taking one sample. The holder routine switches the
 * field, runs the series, tests the new value and then restores the field.
 */
#include "rotator/bulk.h"

#include "measurement_library/tzmat1/engineering.h"
#include "rotator/axis_measurement.h"
#include "rotator/core/calibration.h"
#include "rotator/core/calibration_steps.h"
#include "rotator/core/field_control.h"
#include "rotator/holder.h"
#include "rotator/screens.h"
#include "rotator/settings.h"

namespace rotator {

namespace {
constexpr float kReferenceField = 300;
}

// The callbacks capture `state` by reference, so the context must not outlive it.
core::BulkContext BulkContextOf(RomisState& state) {
  return {state,
          state.bulk,
          state.holder,
          state.actualVolume,
          state.orientation,
          [&state] { LoadSettings(state); },
          [&state] { RemeasureHolder(state); },
          [&state] {
            // A sample counts as valid only with a range above 0.
            const core::ExchangeResult block = MeasureUntilBlock(state, core::Command::kBulk);
            return core::BulkSample{block.bulkValue, block.range > 0};
          }};
}

void StartBulkMeasurement(RomisState& state) {
  // The keys first, also for the refusal: no other job may start inside its alarm and pause.
  EnableAuxKill(state);
  core::CheckFieldCalibrated(state);
  core::BulkContext context = BulkContextOf(state);
  core::StartBulkMeasurement(context);
}

void RemeasureHolder(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  state.previousField = state.currentField;
  state.currentField = kReferenceField;
  core::SetField(state);
  screen.clearWindow();

  // Read before the printing below, so that the old value shown is the stored setting.
  ReadSetting(state, &RomisSettings::holder);
  screen.locate(4, 14);
  screen.print("H O L D E R");
  screen.locate(7, 14);
  screen.print("Old value : ");
  screen.locate(7, 26);
  screen.print(measurement::FormatEngineering(state.holder, 4));
  screen.newline();
  // The series prints elsewhere and moves the cursor, so the row for the new value is remembered
  // here.
  const platform::CursorPosition newValue = screen.cursor();

  MeasureHolderSeries(state);
  state.holder = state.bulkValue;
  screen.locate(newValue.row, 14);
  screen.print("New value :");
  core::ToleranceTally tally;
  core::PrintTested(screen, 26, measurement::FormatEngineering(state.holder, 4),
                    tally.note(core::HolderWithinLimits(state.holder, state.profile.calibration)));
  screen.locate(19, 1);
  AskSaveHolderData(state, tally.allWithinTolerance);
  // The field in use before the call comes back whatever the answer about saving was.
  state.currentField = state.previousField;
  core::SetField(state);
}

}  // namespace rotator
