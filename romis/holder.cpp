/*
 * Measures the holder's bulk value and its two rotating terms, three readings each, and offers the
 * means for saving. MeasureHolder does the full set at the reference field; MeasureHolderReading
 * and MeasureHolderSeries work with the shared bulk series, which needs the bulk value alone.
 * Saving goes through AskSaveHolderData, which also sets the field back from `previousField`, so a
 * caller has to store the old field there before changing it. The settings are written in that one
 * place, and the state takes the result by loading them again.
 */
#include "romis/holder.h"

#include <array>
#include <cmath>

#include "anisotropy/calibration_steps.h"
#include "core/calibration.h"
#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/field_control.h"
#include "measurement_library/tzmat1/engineering.h"
#include "romis/axis_measurement.h"
#include "romis/exchange.h"
#include "romis/screens.h"
#include "romis/settings.h"

namespace romis {

using measurement::Command;
using measurement::FormatEngineering;

namespace {

constexpr float kReferenceField = 300;
constexpr int kReadings = 3;

void PrintAt(platform::Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column);
  screen.print(text);
}

}  // namespace

HolderReadings MeasureHolder(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  core::CheckFieldCalibrated(state);
  // The keys first: no other job may start inside the field command's exchange.
  EnableAuxKill(state);
  state.previousField = state.currentField;
  state.currentField = kReferenceField;
  core::SetField(state);
  screen.clearWindow();

  ReadSetting(state, &RomisSettings::holder);
  ReadSetting(state, &RomisSettings::holderC);
  ReadSetting(state, &RomisSettings::holderS);
  core::ToleranceTally tally;
  PrintAt(screen, 3, 1, "HOLDER");
  PrintAt(screen, 3, 23, "TSus");
  PrintAt(screen, 3, 45, "Cos");
  PrintAt(screen, 3, 63, "Sin");
  PrintAt(screen, 5, 1, "Old values");
  PrintAt(screen, 5, 20, FormatEngineering(state.holder, 4));
  PrintAt(screen, 5, 42, FormatEngineering(state.holderC, 2));
  PrintAt(screen, 5, 60, FormatEngineering(state.holderS, 2));
  PrintAt(screen, 13, 1, "New values");
  PrintAt(screen, 15, 1, "Std. error");

  HolderReadings readings;
  HolderValues measured;
  // Reading 1 goes to array index 0 and screen row 8, reading 3 to index 2 and row 10, clear of
  // the means on row 13.
  for (int i = 1; i <= kReadings; ++i) {
    MeasureUntilBlock(state, Command::kBulk);
    readings.bulk[static_cast<std::size_t>(i - 1)] = state.lastBulk.value;
    PrintAt(screen, 7 + i, 20, FormatEngineering(state.lastBulk.value, 4));
  }
  const core::MeanAndError bulkStatistics = core::MeanAndStandardError(readings.bulk);
  measured.bulk = bulkStatistics.mean;
  screen.locate(13, 1);
  core::PrintTested(screen, 20, FormatEngineering(measured.bulk, 4),
                    tally.note(core::HolderWithinLimits(measured.bulk, state.profile.calibration)));
  screen.locate(15, 1);
  core::PrintTested(screen, 22, FormatEngineering(bulkStatistics.error, 2),
                    tally.note(core::HolderErrorWithinTolerance(bulkStatistics.error)));

  SendCommandAndWait(state, Command::kDown);
  SendCommandAndWait(state, Command::kHaltUpDown);
  // The rotating readings must not be corrected by the values being measured.
  RotatingSetup setup = SetupInUse(state);
  // `setup` is a copy, so clearing the terms here leaves the holder values in `state` as they
  // were, and the gain and phase still apply.
  setup.holderC = 0;
  setup.holderS = 0;
  for (int i = 1; i <= kReadings; ++i) {
    state.measuringFlag = -1;
    const AxisResult r = MeasureRotating(state, setup);
    readings.cosines[static_cast<std::size_t>(i - 1)] = r.cosine;
    readings.sines[static_cast<std::size_t>(i - 1)] = r.sine;
    PrintAt(screen, 7 + i, 42, FormatEngineering(r.cosine, 2));
    PrintAt(screen, 7 + i, 60, FormatEngineering(r.sine, 2));
    // The wait also follows the third reading, so the rotator is at rest before the initialise
    // command goes out.
    WaitForRotatorAtRest(state);
  }
  state.measuringFlag = 0;
  SendCommandAndWait(state, Command::kInitialise);

  const core::MeanAndError cosine = core::MeanAndStandardError(readings.cosines);
  const core::MeanAndError sine = core::MeanAndStandardError(readings.sines);
  measured.cosine = cosine.mean;
  measured.sine = sine.mean;
  screen.locate(13, 1);
  core::PrintTested(screen, 42, FormatEngineering(measured.cosine, 2),
                    tally.note(core::HolderTermWithinTolerance(measured.cosine)));
  core::PrintTested(screen, 60, FormatEngineering(measured.sine, 2),
                    tally.note(core::HolderTermWithinTolerance(measured.sine)));
  screen.locate(15, 1);
  core::PrintTested(screen, 42, FormatEngineering(cosine.error, 2),
                    tally.note(core::HolderTermErrorWithinTolerance(cosine.error)));
  core::PrintTested(screen, 60, FormatEngineering(sine.error, 2),
                    tally.note(core::HolderTermErrorWithinTolerance(sine.error)));
  screen.newline();
  screen.newline();
  screen.newline();
  SendCommandAndWait(state, Command::kInitialise);
  AskSaveHolderData(state, measured, tally.allWithinTolerance);
  // The single readings go back whether or not their means were saved.
  return readings;
}

// The shared series gets this as its callback; value and drift come from the same block.
anisotropy::BulkReading MeasureHolderReading(RomisState& state) {
  const core::ExchangeResult block = MeasureUntilBlock(state, Command::kBulk);
  return {block.bulk.value, block.bulk.drift};
}

void MeasureHolderSeries(RomisState& state) {
  // The qualified name calls the shared series, not this function again. Its mean then replaces
  // the last single reading in `lastBulk`.
  const anisotropy::BulkReading mean =
      anisotropy::MeasureHolderSeries(state, [&state] { return MeasureHolderReading(state); });
  state.lastBulk.value = mean.value;
  state.lastBulk.drift = mean.drift;
}

void AskSaveHolderData(RomisState& state, const HolderValues& measured, bool allWithinTolerance) {
  platform::Screen& screen = state.pc.screen();
  // Data within tolerance leave no choice: Enter is awaited and `save` stays true. Only suspicious
  // data bring a question that can turn the saving down.
  bool save = true;
  if (!allWithinTolerance) {
    save = anisotropy::AskSaveSuspiciousData(state, "Holder data are suspicious !");
  } else {
    screen.newline();
    screen.newline();
    screen.newline();
    core::WaitForEnter(state, "--> Press <CR> to save the data and complete this routine ");
  }
  // What is not a number is never stored: the old values stay.
  if (save && std::isfinite(measured.bulk) && std::isfinite(measured.cosine) &&
      std::isfinite(measured.sine)) {
    // The three go in together or not at all: one value that is not finite keeps the other two out
    // as well.
    WriteSetting(state, &RomisSettings::holder, measured.bulk);
    WriteSetting(state, &RomisSettings::holderC, measured.cosine);
    WriteSetting(state, &RomisSettings::holderS, measured.sine);
  }
  // Runs after a refusal too. Loading comes after the writes, so the state takes the new values
  // when they were saved and the old ones when they were not.
  state.currentField = state.previousField;
  core::SetField(state);
  LoadSettings(state);
  screen.clearWindow();
}

}  // namespace romis
