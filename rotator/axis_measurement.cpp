/*
 * Runs the rotator's axis and total susceptibility measurements and turns the serial data into
 * results held in `RomisState`. An axis measurement checks the field step and the holder, prepares
 * the screen and the stop key, then sends "A"; the total measurement sends "B". Both repeat their
 * command while `currentRange` is 0 and count the job as done only for a range above 0.
 * `ReduceAnisotropyData` fits each revolution and leaves means, half means and error in
 * `axisResult`, from which the axis measurement prints its line and fills `axisHalfMeans`.
 */
#include "rotator/axis_measurement.h"

#include <cmath>
#include <span>

#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/engineering.h"
#include "measurement_library/tzmat1/fits.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "rotator/console.h"
#include "rotator/exchange.h"

namespace rotator {

using platform::Events;
using platform::TrapState;

namespace {

constexpr float kLowestHolder = -20e-6f;  // the holder limits themselves pass
constexpr float kHighestHolder = 5e-6f;

void BlankReplyField(RomisState& state) {
  ShowOnStatusLine(state, 60, std::string(17, ' '));
}

void BlankRow(RomisState& state, int row) {
  state.pc.screen().locate(row, 1);
  state.pc.screen().print(std::string(80, ' '));
}

// Does not return: after the message, the alarm and 3 s to read it, control goes to the auxiliary
// screen. The checks rely on this, as nothing after a refusal may run.
[[noreturn]] void RefuseMeasurement(RomisState& state,
                                    std::initializer_list<std::string_view> lines) {
  platform::Screen& screen = state.pc.screen();
  screen.clearWindow();
  screen.locate(3, 1);
  PrintLines(state, lines);
  SoundAlarm(state.pc);
  Pause(state.pc, 3);
  platform::Abandon(Continuation::kAuxScreen);
}

// Jobs 1 to 4 have their star at columns 4, 12, 20 and 28 of row 24. The colours go back to 7 on 0
// so that later text is not printed in the marker's colour.
void MarkRunningJob(RomisState& state, int column) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(24, column);
  screen.color(31, 0);
  screen.print("*");
  screen.color(7, 0);
}

// The clearing must come first, because it switches F8 off and blanks its label along with the
// other keys.
void EnableStopKey(RomisState& state) {
  ClearSoftKeys(state.pc);
  state.pc.screen().setKeyLabel(8, " Stop ");
  state.pc.events().setState(Events::FunctionKey(8), TrapState::kOn);
}

void PrintAxisResultHeader(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.print("  Ax");
  screen.tab(11);
  screen.print("Range");
  screen.tab(25);
  screen.print("Cosine");
  screen.tab(43);
  screen.print("Sine");
  screen.tab(60);
  screen.print("Error");
  screen.tab(72);
  screen.print("Error %");
  screen.newline();
}

void PrintAxisResultLine(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  const RomisState::AxisResult& r = state.axisResult;
  screen.print(platform::FormatUsing("####", state.measurementJob));
  screen.tab(12);
  screen.print(platform::PrintedNumber(static_cast<std::int32_t>(state.currentRange)));
  screen.tab(23);
  screen.print(measurement::FormatEngineering(r.cosine, 4));
  screen.tab(40);
  screen.print(measurement::FormatEngineering(r.sine, 4));
  screen.tab(58);
  screen.print(measurement::FormatEngineering(r.error, 2));
  screen.tab(70);
  screen.print(platform::FormatUsing("####.##", r.errorPercent));
  screen.newline();
  // The next job may start only 3 s after the data (the rotator comes to rest meanwhile).
  const double elapsed = platform::ElapsedAcrossMidnight(state.dataArrivalTime,
                                                         state.pc.clock().secondsSinceMidnight());
  // With 1.2 s gone this waits 1.8 s plus one clock step; the extra step carries the wait past the
  // 3 s mark although the clock moves in steps.
  if (elapsed <= 3) state.pc.waitFor(3 - elapsed + platform::kClockQuantum);
}

}  // namespace

void CheckFieldCalibrated(RomisState& state) {
  if (state.table[state.fieldStep].flag == 'N') {
    RefuseMeasurement(state, {"W A R N I N G   !  ", "", "Execute CALIBRATION before measurement"});
  }
}

// `measurementJob` must be 1 to 3 here, since it selects the screen row, the marker column and the
// places in `axisHalfMeans`. Both refusals come before `measurementRunning` is set and before any
// command is sent.
void MeasureRotatorAxis(RomisState& state) {
  const int job = state.measurementJob;
  state.previousField = state.currentField;
  BlankReplyField(state);
  CheckFieldCalibrated(state);
  if (state.holder < kLowestHolder || state.holder > kHighestHolder) {
    const std::string holder = "The current holder susceptibility " +
                               measurement::FormatEngineering(state.holder, 4) + " is suspicious";
    RefuseMeasurement(state,
                      {"W A R N I N G   !  ", "", holder, "", "Execute HOLDER before measurement"});
  }
  state.measurementRunning = true;
  BlankRow(state, 2 * job + 3);
  MarkRunningJob(state, 8 * (job - 1) + 4);
  state.pc.screen().locate(3, 1);
  PrintAxisResultHeader(state);
  EnableStopKey(state);
  // Bytes left over from earlier traffic are dropped before the command goes out, so that they are
  // not read as part of its answer.
  measurement::DrainSerialInput(state.lib);

  // Range 0 means a failed block and asks for the same axis again. A negative range also ends the
  // loop, but then no result line is printed and the job is not marked done.
  do {
    SendCommandAndWait(state, "A");
  } while (state.currentRange == 0);

  state.pc.screen().locate(2 * job + 3, 1);
  if (state.currentRange > 0) PrintAxisResultLine(state);

  // Axis 1 takes the cosine halves with their signs turned, axis 2 the sine halves.
  const RomisState::AxisResult& r = state.axisResult;
  const float cosineSign = job == 1 ? -1.0f : 1.0f;
  const float sineSign = job == 2 ? -1.0f : 1.0f;
  // Places 1 to 6 hold the cosine halves and 7 to 12 the sine halves, two for each axis: job 2
  // fills 3 and 4, then 9 and 10. Job 3 keeps both signs.
  state.axisHalfMeans[2 * job - 1] = cosineSign * r.cosineFirstHalf;
  state.axisHalfMeans[2 * job] = cosineSign * r.cosineSecondHalf;
  state.axisHalfMeans[6 + 2 * job - 1] = sineSign * r.sineFirstHalf;
  state.axisHalfMeans[6 + 2 * job] = sineSign * r.sineSecondHalf;

  BlankRow(state, 24);
  if (state.currentRange > 0) state.doneFlags[job] = true;
}

void MeasureTotalSusceptibility(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  state.previousField = state.currentField;
  BlankReplyField(state);
  state.measurementRunning = true;
  state.measurementJob = 4;
  // The window is narrowed to rows 15 to 24 only for the clearing, so the axis results above stay
  // on the screen; then it is widened again to start at row 3.
  screen.viewPrint(15, 24);
  screen.clearWindow();
  screen.viewPrint(3, 24);
  MarkRunningJob(state, 28);
  screen.locate(13, 1);
  screen.tab(11);
  screen.print("Range");
  screen.tab(34);
  screen.print("Tsus");
  screen.newline();
  screen.newline();
  EnableStopKey(state);

  do {
    SendCommandAndWait(state, "B");
  } while (state.currentRange == 0);
  // The reading includes the holder. It is taken off once, after the loop, so `bulkValue` is the
  // net value from here on.
  state.bulkValue -= state.holder;

  screen.locate(15, 12);
  if (state.currentRange > 0) {
    screen.print(platform::PrintedNumber(static_cast<std::int32_t>(state.currentRange)));
    screen.tab(31);
    screen.print(measurement::FormatEngineering(state.bulkValue, 4));
  }
  BlankRow(state, 24);
  if (state.currentRange > 0) state.doneFlags[4] = true;
}

void ReceiveBulkIntoState(RomisState& state) {
  measurement::ReceiveBulkResult(state.lib, state.bulkValue, state.bulkDrift, state.currentRange);
}

void ReduceAnisotropyData(RomisState& state) {
  measurement::Vector samples;
  std::int16_t restart = 0;
  // Entry 0 of the revolution table belongs to no range, so the receiver gets the table from range
  // 1 on, while the lookup below uses the whole table with `currentRange` as index.
  measurement::ReceiveAnisotropyBlock(state.lib, kSamplesPerRevolution,
                                      std::span(kRevolutionsPerRange).subspan(1), samples,
                                      state.blockScale, restart, state.currentRange);
  if (state.currentRange == 0) DeviceErrorStop(state);
  const float factor = state.anisotropyGain * state.blockScale;
  ArmArrival(state);
  // Taken before the fitting, so the computing time counts towards the 3 s rest that
  // `PrintAxisResultLine` keeps.
  state.dataArrivalTime = state.pc.clock().secondsSinceMidnight();
  if (state.currentRange == 0) return;

  const int n = kRevolutionsPerRange[state.currentRange];
  const int h = static_cast<int>(std::nearbyint(n / 2.0f));
  constexpr int kWindow = kSamplesPerRevolution + kSamplesPerRevolution / 4;  // 40
  float qc = 0, qs = 0;
  float c1 = 0, c2 = 0, s1 = 0, s2 = 0;
  measurement::Vector window(kWindow);
  measurement::Vector terms(2);
  for (int k = 1; k <= n; ++k) {
    // Windows start 32 samples apart but are 40 long, so each shares 8 samples with the next: 1 to
    // 40, then 33 to 72. The block must therefore hold 8 samples beyond the last revolution.
    for (int i = 1; i <= kWindow; ++i) window(i) = samples((k - 1) * kSamplesPerRevolution + i);
    measurement::FitHarmonic(window, terms, state.lib.fits);
    float c = factor * terms(1);
    float s = factor * terms(2);
    // The holder's terms are subtracted after the rotation by `delta`, so `holderC` and `holderS`
    // must refer to the rotated axes.
    measurement::RotatePoint(c, s, state.delta, state.lib.fits.rotation);
    c -= state.holderC;
    s -= state.holderS;
    qc += c * c;
    qs += s * s;
    if (k <= h) {
      c1 += c;
      s1 += s;
    } else {
      c2 += c;
      s2 += s;
    }
  }
  RomisState::AxisResult& r = state.axisResult;
  r.cosineFirstHalf = c1 / h;
  r.cosineSecondHalf = c2 / h;
  r.sineFirstHalf = s1 / h;
  r.sineSecondHalf = s2 / h;
  r.cosine = (r.cosineFirstHalf + r.cosineSecondHalf) / 2;
  r.sine = (r.sineFirstHalf + r.sineSecondHalf) / 2;
  const float nf = static_cast<float>(n);
  // Squared standard error of the mean, from the sum of squares: readings 1 and 3 give (10 - 2 *
  // 4) / (1 * 2) = 1. It needs at least two revolutions.
  const float vc = (qc - nf * r.cosine * r.cosine) / ((nf - 1) * nf);
  const float vs = (qs - nf * r.sine * r.sine) / ((nf - 1) * nf);
  // Rounding can push the variance sum slightly below zero when the readings nearly agree; the
  // absolute value keeps the root defined.
  r.error = std::sqrt(std::fabs(vc + vs) / 2);
  r.amplitude = std::sqrt(r.cosine * r.cosine + r.sine * r.sine);
  r.errorPercent = r.error / r.amplitude * 100;
}

}  // namespace rotator
