/*
 * Derives new gains and a new phase by measuring the standard uncorrected, and discards the whole
 * calibration when the standard's own values change. The user calibration switches to the
 * reference field, prints the stored calibration as the OLD line, takes a bulk and then a rotating
 * reading, and passes both through the Compute functions, which touch no state. The MEAS and NEW
 * lines share one tally, and that tally together with the finite check decides whether the table
 * may be written. Gains and field in `state` are working values during the run, so its end sets
 * the field back and loads the settings again.
 */
#include "romis/calibration.h"

#include <cmath>
#include <numbers>

#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/field_control.h"
#include "core/settings.h"
#include "core/settings_map.h"
#include "measurement_library/tzmat1/engineering.h"
#include "measurement_library/tzmat1/fits.h"
#include "measurement_library/tzmat1/geometry.h"
#include "platform/basic_text.h"
#include "platform/line_input.h"
#include "romis/axis_measurement.h"
#include "romis/exchange.h"
#include "romis/screens.h"
#include "romis/settings.h"

namespace romis {

using measurement::Command;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kReferenceField = 300;

void PrintAt(platform::Screen& screen, int column, std::string_view text) {
  screen.locate(screen.row(), column);
  screen.print(text);
}

}  // namespace

BulkCalibration ComputeBulkCalibration(float etalb, float tableBulkGain, float reading) {
  BulkCalibration b;
  // The small term keeps a reading of 0 from dividing by zero. With a standard of 0.01 and a
  // reading of 0.008 the gain is 1.25.
  b.gain = etalb / (reading + 1e-8f);
  b.measuredBulk = tableBulkGain * reading;
  // Dividing by the table's gain brings back the plain reading, so that gain must not be 0. With
  // 1.2 in the table, 0.008 is shown as 0.0096 and comes back as 0.008; times 1.25 it gives 0.01,
  // the standard.
  b.newBulk = b.measuredBulk / tableBulkGain * b.gain;
  return b;
}

RotatingCalibration ComputeRotatingCalibration(float standardAmplitude, float oldDeltaDegrees,
                                               float tableAnisotropyGain, float cosine,
                                               float sine) {
  RotatingCalibration r;
  measurement::RotationCache rotation;
  const float amplitude = std::sqrt(cosine * cosine + sine * sine);
  // The amplitude does not depend on the phase, so the gain can be taken before any turning: the
  // pair (0.003, 0.004) has amplitude 0.005, and a standard amplitude of 0.01 gives gain 2.
  r.gain = standardAmplitude / (amplitude + 1e-12f);

  // As the old calibration would have shown the standard.
  const float oldDelta = oldDeltaDegrees / core::kDegreesPerRadian;
  float c = cosine;
  float s = sine;
  measurement::RotatePoint(c, s, oldDelta, rotation);
  c *= tableAnisotropyGain;
  s *= tableAnisotropyGain;
  r.measuredCosine = c;
  r.measuredSine = s;

  // The new phase turns the measured pair onto the positive cosine axis.
  measurement::RotatePoint(c, s, -oldDelta, rotation);
  // The pair is back at its unturned angle here, and the table's gain, as a common positive
  // factor, does not alter that angle. The negated sine gives the opposite angle: a pair at 45
  // degrees needs a phase of -45.
  measurement::ArcTan2(-s, c, r.delta);
  // Brings the angle into one turn: 1.75 pi becomes -0.25 pi, and -pi itself becomes pi, so each
  // direction has one value.
  if (r.delta > kPi) r.delta -= 2 * kPi;
  if (r.delta <= -kPi) r.delta += 2 * kPi;
  measurement::RotatePoint(c, s, r.delta, rotation);
  if (std::fabs(s) < 1e-6f) s = 0;
  // `c` and `s` still carry the table's gain, which is divided out before the new one is applied.
  // With 1.5 in the table, amplitude 0.005 stands here as 0.0075 and becomes 0.005 * 2 = 0.01.
  r.newCosine = c / tableAnisotropyGain * r.gain;
  r.newSine = s / tableAnisotropyGain * r.gain;
  return r;
}

AxisResult MeasureStandardRotating(RomisState& state) {
  state.measuringFlag = -1;
  const core::ExchangeResult block = MeasureUntilBlock(state, Command::kAnisotropy);
  state.measuringFlag = 0;
  return ReduceAnisotropyBlock(block, kUncorrectedSetup, state.lib.fits);
}

float MeasureStandardBulk(RomisState& state) {
  const float gainInUse = state.lib.bulkGain;
  state.lib.bulkGain = 1;
  const float reading = MeasureUntilBlock(state, Command::kBulk).bulk.value;
  state.lib.bulkGain = gainInUse;
  return reading;
}

bool IsFinite(const BulkCalibration& bulk, const RotatingCalibration& rotating) {
  for (float v : {bulk.gain, rotating.gain, rotating.delta}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

void PrintCalibrationLine(RomisState& state, const CalibrationLine& line,
                          core::ToleranceTally& tally) {
  platform::Screen& screen = state.pc.screen();
  const core::CalibrationRow& step = state.table[state.fieldStep];
  // `note` records a failure in the tally and passes the verdict on, so one test both marks its
  // cell and counts towards the saving.
  core::PrintTested(screen, 9, measurement::FormatEngineering(line.bulk, 4),
                    tally.note(core::StandardWithinTolerance(line.bulk, state.etalb)));
  PrintAt(screen, 23, measurement::FormatEngineering(line.cosine, 4));
  PrintAt(screen, 37, measurement::FormatEngineering(line.sine, 4));
  core::PrintTested(screen, 49, platform::FormatUsing("####.##", line.deltaDegrees),
                    tally.note(core::PhaseWithinTolerance(line.deltaDegrees)));
  // The gain cells follow the phase directly; the bulk gain of the step counts in both ratings.
  core::PrintGainCell(state, tally, step.bulkGain, line.bulkGainInUse, line.shownBulkGain);
  core::PrintGainCell(state, tally, step.anisotropyGain, line.anisotropyGainInUse,
                      line.shownAnisotropyGain);
  screen.newline();
  screen.newline();
}

void EditCalibrationStandard(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  core::ClearSoftKeys(pc);
  screen.showKeyLine(false);
  screen.clearWindow();
  ReadSetting(state, &RomisSettings::etalb);
  ReadSetting(state, &RomisSettings::etala);
  // Half the distance between the two extremes: 0.012 and 0.008 give 0.002.
  state.standardAmplitude = (state.etalb - state.etala) / 2;

  screen.locate(7, 1);
  screen.print("Standard");
  PrintAt(screen, 32, "Bulk-max");
  PrintAt(screen, 50, "Bulk-min");
  screen.locate(9, 30);
  screen.print(measurement::FormatEngineering(state.etalb, 4));
  PrintAt(screen, 48, measurement::FormatEngineering(state.etala, 4));
  screen.locate(11, 1);
  if (!core::AskAnyChanges(state)) {
    screen.clearWindow();
    return;
  }

  const int row = screen.row() - 1;
  screen.locate(row, 29);
  const float etalb = platform::InputNumber(pc, "", {.questionMark = true, .keepRow = true});
  screen.locate(row, 47);
  const float etala = platform::InputNumber(pc, "");
  // Both numbers are in before either is stored, so while the second is typed the state holds no
  // new maximum beside an old minimum.
  state.etalb = etalb;
  state.etala = etala;
  state.standardAmplitude = (state.etalb - state.etala) / 2;
  screen.newline();
  PrintAt(screen, 30, measurement::FormatEngineering(state.etalb, 4));
  PrintAt(screen, 48, measurement::FormatEngineering(state.etala, 4));
  screen.newline();

  // A new standard leaves no calibration standing: every step "N", the holder unmeasured.
  state.table[core::kReferenceStep].flag = 'N';
  state.holder = 0;
  state.holderC = 0;
  state.holderS = 0;
  // The table first: when it cannot be written, nothing has changed; once it is written, every
  // step refuses to measure until a calibration, whatever happens to the records after it.
  SaveCalibrationTable(state, "CALIBRATION STANDARD CHANGED", state.delta);
  WriteSetting(state, &RomisSettings::etalb, state.etalb);
  WriteSetting(state, &RomisSettings::etala, state.etala);
  WriteSetting(state, &RomisSettings::holder, state.holder);
  WriteSetting(state, &RomisSettings::holderC, state.holderC);
  WriteSetting(state, &RomisSettings::holderS, state.holderS);
  ShowCalibrationSaved(state);
  core::Pause(pc, 2);
  screen.clearWindow();
}

void RunUserCalibration(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  // The keys first: no other job may start inside the field command's exchange.
  EnableAuxKill(state);
  state.previousField = state.currentField;
  state.currentField = kReferenceField;
  core::SetField(state);
  screen.clearWindow();

  screen.locate(5, 1);
  screen.print("CALIBRATION : " + platform::PrintedNumber(state.currentField) + "A/m  " +
               pc.clock().dateText() + "  " + pc.clock().timeText());
  screen.locate(7, 13);
  screen.print("Bulk");
  PrintAt(screen, 27, "Cos");
  PrintAt(screen, 42, "Sin");
  PrintAt(screen, 51, "Delta");
  PrintAt(screen, 61, "GainB");
  PrintAt(screen, 71, "GainA");

  // The old calibration, as the settings file holds it.
  ReadSetting(state, &RomisSettings::etalb);
  ReadSetting(state, &RomisSettings::etala);
  state.standardAmplitude = (state.etalb - state.etala) / 2;
  state.table[core::kReferenceStep].bulkGain = ReadSetting(state, &RomisSettings::gainB);
  state.table[core::kReferenceStep].anisotropyGain = ReadSetting(state, &RomisSettings::gainA);
  // A reference into the table: at the reference step it shows the gains just read, which is why
  // the copies below are taken after them.
  const core::CalibrationRow& step = state.table[state.fieldStep];
  const float tableBulkGain = step.bulkGain;
  const float tableAnisotropyGain = step.anisotropyGain;
  state.lib.bulkGain = tableBulkGain;
  state.anisotropyGain = tableAnisotropyGain;
  // Read in degrees, while the computed phase is in radians; ComputeRotatingCalibration converts
  // this one, and the NEW line converts the other back.
  const float oldDeltaDegrees = ReadSetting(state, &RomisSettings::delta);

  CalibrationLine old;
  // Not a measurement: the OLD line shows what the standard gives under a perfect calibration, its
  // full amplitude on the cosine and nothing on the sine.
  old.bulk = state.etalb;
  old.cosine = state.standardAmplitude;
  old.sine = 0;
  old.deltaDegrees = oldDeltaDegrees;
  old.bulkGainInUse = old.shownBulkGain = tableBulkGain;
  old.anisotropyGainInUse = old.shownAnisotropyGain = tableAnisotropyGain;
  screen.locate(9, 1);
  screen.print("OLD");
  core::ToleranceTally oldTally;  // the old line never blocks the saving
  PrintCalibrationLine(state, old, oldTally);

  // The standard measured with gain 1, phase 0 and no holder correction.
  screen.print("MEAS");
  SendCommandAndWait(state, Command::kAutoRange);
  const BulkCalibration bulk =
      ComputeBulkCalibration(state.etalb, tableBulkGain, MeasureStandardBulk(state));
  core::ToleranceTally tally;
  // Shown as soon as it is known, before the rotating measurement starts. PrintCalibrationLine
  // prints and rates the same cell again, which changes nothing in the verdict.
  core::PrintTested(screen, 9, measurement::FormatEngineering(bulk.measuredBulk, 4),
                    tally.note(core::StandardWithinTolerance(bulk.measuredBulk, state.etalb)));

  const AxisResult standard = MeasureStandardRotating(state);
  const RotatingCalibration rotating =
      ComputeRotatingCalibration(state.standardAmplitude, oldDeltaDegrees, tableAnisotropyGain,
                                 standard.cosine, standard.sine);

  CalibrationLine measured;
  measured.bulk = bulk.measuredBulk;
  measured.cosine = rotating.measuredCosine;
  measured.sine = rotating.measuredSine;
  measured.deltaDegrees = oldDeltaDegrees;
  // The new gains are rated while the table's are shown, so a new gain too far from the old one
  // already marks the MEAS line.
  measured.bulkGainInUse = bulk.gain;
  measured.anisotropyGainInUse = rotating.gain;
  measured.shownBulkGain = tableBulkGain;
  measured.shownAnisotropyGain = tableAnisotropyGain;
  PrintCalibrationLine(state, measured, tally);

  CalibrationLine fresh = measured;
  fresh.bulk = bulk.newBulk;
  fresh.cosine = rotating.newCosine;
  fresh.sine = rotating.newSine;
  fresh.deltaDegrees = rotating.delta * core::kDegreesPerRadian;
  fresh.shownBulkGain = bulk.gain;
  fresh.shownAnisotropyGain = rotating.gain;
  screen.print("NEW");
  PrintCalibrationLine(state, fresh, tally);
  screen.newline();
  screen.newline();
  screen.newline();

  // Nothing that is not a number is ever stored, whatever the tests made of it; nor a table
  // that, spread from the new gains over the steps' fields, the next start could not read.
  core::CalibrationTable saved = state.table;
  // The new row goes into a copy, so a calibration that is refused does not bring its gains into
  // the table in `state`.
  core::CalibrationRow& savedReference = saved[core::kReferenceStep];
  savedReference.bulkGain = bulk.gain;
  savedReference.anisotropyGain = rotating.gain;
  savedReference.flag = 'U';
  const bool passed = tally.allWithinTolerance && IsFinite(bulk, rotating);
  if (passed && core::TableCanBeSaved(state, CalibrationTableAsWritten(saved, false))) {
    core::WaitForEnter(state, "--> Press <CR> to save calibration data");
    state.table[core::kReferenceStep] = savedReference;
    // The table with every step, then GAINB, GAINA and DELTA.
    WriteCalibrationTable(state, "USER CALIBRATION", rotating.delta);
  } else if (!passed) {
    core::ShowSuspiciousCalibration(state);
  }

  // Reached after a save and after a refusal alike. The field goes back first, then the settings
  // are loaded over the gains this run put into `state`.
  state.currentField = state.previousField;
  core::SetField(state);
  LoadSettings(state);
  SendCommandAndWait(state, Command::kAutoRange);
  screen.clearWindow();
}

}  // namespace romis
