/*
 * Ties the shared bulk dialogue to ROMIS's state through a context of state values and callbacks,
 * so the dialogue comes back here for a reading, for reloading the settings and for a holder
 * re-measurement at 300 A/m.
 */
#include "romis/bulk.h"

#include "anisotropy/calibration_steps.h"
#include "core/calibration.h"
#include "core/calibration_steps.h"
#include "core/field_control.h"
#include "romis/axis_measurement.h"
#include "romis/holder.h"
#include "romis/screens.h"
#include "romis/settings.h"

namespace romis {

namespace {
constexpr float kReferenceField = 300;
}

anisotropy::BulkContext BulkContextOf(RomisState& state) {
  // The callbacks hold `state` by reference, so it has to outlive the context.
  return {state,
          state.bulk,
          state.holder,
          state.actualVolume,
          state.orientation,
          [&state] { LoadSettings(state); },
          [&state] { RemeasureHolder(state); },
          [&state] {
            const core::ExchangeResult block =
                MeasureUntilBlock(state, measurement::Command::kBulk);
            // A block with range 0 has failed, so the second member tells the dialogue whether the
            // value can be used.
            return anisotropy::BulkSample{block.bulk.value, block.range > 0};
          }};
}

void StartBulkMeasurement(RomisState& state) {
  // The keys first, also for the refusal: no other job may start inside its alarm and pause.
  EnableAuxKill(state);
  core::CheckFieldCalibrated(state);
  anisotropy::BulkContext context = BulkContextOf(state);
  anisotropy::StartBulkMeasurement(context);
}

void RemeasureHolder(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  // The old field is kept before it is overwritten; AskSaveHolderData also goes back to it.
  state.previousField = state.currentField;
  state.currentField = kReferenceField;
  core::SetField(state);
  screen.clearWindow();

  ReadSetting(state, &RomisSettings::holder);
  const anisotropy::HolderRemeasurement measured = anisotropy::RemeasureHolderBulk(
      state, state.holder, [&state] { return MeasureHolderReading(state); });
  // The series leaves its mean reading and drift, and the mean is the new HOLDER.
  state.lastBulk.value = measured.mean.value;
  state.lastBulk.drift = measured.mean.drift;
  screen.locate(19, 1);
  // Only the bulk value is new: the rotating terms go in as the state holds them, so a save writes
  // them back unchanged.
  AskSaveHolderData(state, {measured.mean.value, state.holderC, state.holderS},
                    measured.withinLimits);
  state.currentField = state.previousField;
  core::SetField(state);
}

}  // namespace romis
