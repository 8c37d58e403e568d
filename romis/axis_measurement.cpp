/*
 * Runs the rotator's axis measurements and the total susceptibility measurement, and reduces the
 * sampled revolutions to a cosine and a sine part with their error. An axis job prepares the
 * screen, fetches a block, has it reduced, prints the result and only then stores it, after
 * waiting for the rotator. RomisState carries everything between the steps: the job number, the
 * holder values, the fit's working state, the stored results and the done flags. A result that is
 * not finite is reported in words, leaves the stored values as they were and clears the job's done
 * flag.
 */
#include "romis/axis_measurement.h"

#include <cmath>

#include "core/calibration.h"
#include "core/console.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "romis/exchange.h"

namespace romis {

using platform::Events;
using platform::TrapState;

namespace {

void BlankReplyField(RomisState& state) {
  core::ShowOnStatusLine(state.lib, 60, std::string(17, ' '));
}

void MarkRunningJob(RomisState& state, int column) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(24, column);
  screen.color(31, 0);
  screen.print("*");
  screen.color(7, 0);
}

// The old keys are cleared first so that the clearing cannot undo the label and the trap set here.
void EnableStopKey(RomisState& state) {
  core::ClearSoftKeys(state.pc);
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

// What a measurement shows in place of numbers that are not numbers.
constexpr std::string_view kNoValidResult = "No valid result: check the settings and calibration";

void PrintAxisResultLine(RomisState& state, int axis, const AxisResult& r) {
  platform::Screen& screen = state.pc.screen();
  screen.print(platform::FormatUsing("####", axis));
  screen.tab(12);
  if (!IsFinite(r)) {
    screen.print(kNoValidResult);
    screen.newline();
    return;
  }
  screen.print(platform::PrintedNumber(static_cast<std::int32_t>(r.range)));
  screen.tab(23);
  screen.print(measurement::FormatEngineering(r.cosine, 4));
  screen.tab(40);
  screen.print(measurement::FormatEngineering(r.sine, 4));
  screen.tab(58);
  screen.print(measurement::FormatEngineering(r.error, 2));
  screen.tab(70);
  // A zero amplitude has no error percentage to show.
  screen.print(std::isfinite(r.errorPercent) ? platform::FormatUsing("####.##", r.errorPercent)
                                             : std::string("    ---"));
  screen.newline();
}

}  // namespace

// The next job may start only 3 s after the data (the rotator comes to rest meanwhile).
void WaitForRotatorAtRest(RomisState& state) {
  // The helper allows for the clock starting again at 0: data at 86399 s and a clock at 1 s make 2
  // s elapsed.
  const double elapsed = platform::ElapsedAcrossMidnight(state.dataArrivalTime,
                                                         state.pc.clock().secondsSinceMidnight());
  // With 1.2 s gone it waits the other 1.8 s plus one clock step, so a clock that moves in steps
  // cannot end the pause short of 3 s.
  if (elapsed <= 3) state.pc.waitFor(3 - elapsed + platform::kClockQuantum);
}

// A failed block is answered by sending the same command again, so callers get only a received
// block. Every other outcome goes to DeviceErrorStop.
core::ExchangeResult MeasureUntilBlock(RomisState& state, measurement::Command command) {
  for (;;) {
    core::ExchangeResult result = SendCommandAndWait(state, command);
    if (result.blockReceived()) return result;
    if (!result.blockFailed()) DeviceErrorStop(state);
  }
}

// The values are listed in the order of RotatingSetup's fields; swapping delta and a holder part
// would still compile.
RotatingSetup SetupInUse(const RomisState& state) {
  return {state.anisotropyGain, state.delta, state.holderC, state.holderS};
}

AxisResult ReduceAnisotropyBlock(const core::ExchangeResult& block, const RotatingSetup& setup,
                                 measurement::FitState& fits) {
  ReductionInputs in;
  in.range = block.range;
  in.factor = setup.anisotropyGain * block.blockScale;
  in.delta = setup.delta;
  in.holderC = setup.holderC;
  in.holderS = setup.holderS;
  return ReduceAnisotropyData(block.samples, in, fits);
}

// Reduces with the setup it is given, not the one in the state, and neither shows nor stores the
// result; MeasureRotatorAxis does both.
AxisResult MeasureRotating(RomisState& state, const RotatingSetup& setup) {
  const core::ExchangeResult block = MeasureUntilBlock(state, measurement::Command::kAnisotropy);
  return ReduceAnisotropyBlock(block, setup, state.lib.fits);
}

// The error percentage is left out on purpose: a zero amplitude makes it infinite or not a number
// although the measurement itself is valid.
bool IsFinite(const AxisResult& r) {
  for (float v : {r.cosineFirstHalf, r.cosineSecondHalf, r.sineFirstHalf, r.sineSecondHalf,
                  r.cosine, r.sine, r.error}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

AxisResult MeasureRotatorAxis(RomisState& state, int axis) {
  state.measurementJob = static_cast<std::int16_t>(axis);
  state.previousField = state.currentField;
  BlankReplyField(state);
  // Both checks run before the job is marked as running and before anything is sent.
  core::CheckFieldCalibrated(state);
  core::CheckHolderPlausible(state, state.holder);
  state.measurementRunning = true;
  core::BlankRows(state.pc, 2 * axis + 3, 2 * axis + 3);
  // Axes 1, 2 and 3 put their mark in columns 4, 12 and 20; the total susceptibility follows the
  // same spacing with 28.
  MarkRunningJob(state, 8 * (axis - 1) + 4);
  state.pc.screen().locate(3, 1);
  PrintAxisResultHeader(state);
  EnableStopKey(state);
  // Bytes left over from an earlier exchange would otherwise be read as the start of this one's
  // reply.
  measurement::DrainSerialInput(state.lib);

  const AxisResult r = MeasureRotating(state, SetupInUse(state));
  const bool valid = IsFinite(r);

  state.pc.screen().locate(2 * axis + 3, 1);
  PrintAxisResultLine(state, axis, r);
  WaitForRotatorAtRest(state);

  if (valid) {
    // Axis 1 takes the cosine halves with their signs turned, axis 2 the sine halves.
    const float cosineSign = axis == 1 ? -1.0f : 1.0f;
    const float sineSign = axis == 2 ? -1.0f : 1.0f;
    // Indexes count from 1: cosine halves fill 1 to 6 and sine halves 7 to 12, two per axis. Axis
    // 2 takes 3, 4, 9 and 10. An axis above 3 would run into the sine half of the table.
    state.axisHalfMeans[2 * axis - 1] = cosineSign * r.cosineFirstHalf;
    state.axisHalfMeans[2 * axis] = cosineSign * r.cosineSecondHalf;
    state.axisHalfMeans[6 + 2 * axis - 1] = sineSign * r.sineFirstHalf;
    state.axisHalfMeans[6 + 2 * axis] = sineSign * r.sineSecondHalf;
  }
  core::BlankRows(state.pc, 24, 24);
  // A failed repeat also clears the flag of an earlier success, whose half means stay in the table
  // but no longer count as done.
  state.doneFlags[axis] = valid;
  return r;
}

void MeasureTotalSusceptibility(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  state.previousField = state.currentField;
  BlankReplyField(state);
  state.measurementRunning = true;
  state.measurementJob = 4;
  // Only the lower part is cleared, so the axis results on rows 5, 7 and 9 stay readable; the
  // window is then widened again to reach row 13.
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

  MeasureUntilBlock(state, measurement::Command::kBulk);
  // The holder's share is taken off in place, so lastBulk holds the net value from here on and the
  // subtraction must happen once per measurement.
  state.lastBulk.value -= state.holder;
  const bool valid = std::isfinite(state.lastBulk.value);

  screen.locate(15, 12);
  if (valid) {
    screen.print(platform::PrintedNumber(static_cast<std::int32_t>(state.lastBulk.range)));
    screen.tab(31);
    screen.print(measurement::FormatEngineering(state.lastBulk.value, 4));
  } else {
    screen.print(kNoValidResult);
  }
  core::BlankRows(state.pc, 24, 24);
  if (valid) state.totalSusceptibility = state.lastBulk.value;
  state.doneFlags[4] = valid;
}

AxisResult ReduceAnisotropyData(const measurement::Vector& samples, const ReductionInputs& in,
                                measurement::FitState& fits) {
  AxisResult r;
  r.range = in.range;
  // A range without an entry in the table returns before any sample is read, with only the range
  // filled in.
  if (in.range < 1 || in.range > static_cast<std::int16_t>(kRevolutionsPerRange.size())) return r;
  const int n = kRevolutionsPerRange[static_cast<std::size_t>(in.range - 1)];
  const int h = static_cast<int>(std::nearbyint(n / 2.0f));
  constexpr int kWindow = kSamplesPerRevolution + kSamplesPerRevolution / 4;  // 40
  float qc = 0, qs = 0;
  float c1 = 0, c2 = 0, s1 = 0, s2 = 0;
  measurement::Vector window(kWindow);
  measurement::Vector terms(2);
  for (int k = 1; k <= n; ++k) {
    // Each window holds one revolution of 32 samples and the first 8 of the next: samples 1 to 40,
    // then 33 to 72. The block must therefore reach 8 samples past the last revolution.
    for (int i = 1; i <= kWindow; ++i) window(i) = samples((k - 1) * kSamplesPerRevolution + i);
    measurement::FitHarmonic(window, terms, fits);
    float c = in.factor * terms(1);
    float s = in.factor * terms(2);
    // Changes c and s in place. The holder parts are subtracted afterwards, so they must be given
    // already scaled and in the rotated frame.
    measurement::RotatePoint(c, s, in.delta, fits.rotation);
    c -= in.holderC;
    s -= in.holderS;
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
  r.cosineFirstHalf = c1 / h;
  r.cosineSecondHalf = c2 / h;
  r.sineFirstHalf = s1 / h;
  r.sineSecondHalf = s2 / h;
  r.cosine = (r.cosineFirstHalf + r.cosineSecondHalf) / 2;
  r.sine = (r.sineFirstHalf + r.sineSecondHalf) / 2;
  const float nf = static_cast<float>(n);
  // This is the squared error of the mean: values 1 and 3 have mean 2 and squares summing to 10,
  // giving (10 - 8) / (1 x 2) = 1. It needs at least two revolutions, as one would divide by zero.
  const float vc = (qc - nf * r.cosine * r.cosine) / ((nf - 1) * nf);
  const float vs = (qs - nf * r.sine * r.sine) / ((nf - 1) * nf);
  // Nearly equal revolutions can leave a tiny negative difference through rounding; without fabs
  // the root would then not be a number.
  r.error = std::sqrt(std::fabs(vc + vs) / 2);
  r.amplitude = std::sqrt(r.cosine * r.cosine + r.sine * r.sine);
  r.errorPercent = r.error / r.amplitude * 100;
  return r;
}

}  // namespace romis
