#include "therv_cryval/run.h"

#include <cmath>
#include <limits>

#include "core/console.h"
#include "core/key_hold.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "therv_cryval/calibration.h"
#include "therv_cryval/curve.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/graph.h"
#include "therv_cryval/heating.h"
#include "therv_cryval/heating_programme.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"
#include "therv_cryval/run_parameters.h"
#include "therv_cryval/temperature_reading.h"

namespace therv_cryval {

using measurement::Command;

namespace {

constexpr float kCoolEnough = 100;
constexpr double kHeatingCheckSeconds = 300;
constexpr float kHeatingCheckRise = 5;
constexpr std::int16_t kRunning = 2;
constexpr std::int16_t kCooling = 1;
constexpr std::int16_t kWaitingForStart = 1;
constexpr std::int16_t kArgonAsked = 0;

bool Furnace(const TemperatureState& state) {
  return state.own.instrument == Instrument::kFurnace;
}

int RowBlanks(const TemperatureState& state) {
  return Furnace(state) ? 70 : 80;
}

// While a bulk exchange is under way an end stops the bridge before switching the heating off.
class MeasuringBulk {
 public:
  explicit MeasuringBulk(TemperatureState& state) : state_(state) { state_.measuringBulk = true; }
  ~MeasuringBulk() { state_.measuringBulk = false; }
  MeasuringBulk(const MeasuringBulk&) = delete;
  MeasuringBulk& operator=(const MeasuringBulk&) = delete;

 private:
  TemperatureState& state_;
};

void ShowTemperatureLimits(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  const bool colours = state.colourSwitch != 0;
  screen.locate(2, 61);
  screen.color(colours ? 12 : 7);
  screen.print(platform::FormatUsing("Tmax:####  ", state.run.tmax));
  screen.locate(2, 72);
  screen.color(colours ? 11 : 7);
  screen.print(platform::FormatUsing("Tmin:####", state.run.tmin));
  screen.color(7);
}

void ShowField(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(2, 25);
  screen.print(platform::FormatUsing("### A/m", std::trunc(state.currentField)));
}

// Menu (F1): the run parameters on the two text rows; before the first point the run screen is
// built again, during a run the interrupted step goes on.
void MenuKey(TemperatureState& state) {
  state.runScreenActive = 1;
  const platform::Instant opened = state.pc.clock().now();
  const ThermalRunParameters before = state.run;
  EditRunParameters(state);
  if (state.pointCount > 0) {
    // The heating programme's clock stands still while the Menu holds the run: it goes on from
    // the power it had (see ProgrammeTime), and so does a rate or change point changed here.
    state.menuSeconds += state.pc.clock().now() - opened;
    if (const auto t = RunTimeAt(state.runStartClock, state.pc.clock().secondsSinceMidnight())) {
      if (Furnace(state)) {
        ContinueProgrammeAfterMenu(state, before, ProgrammeTime(*t, state.menuSeconds));
      }
      // Meanwhile the furnace settled at that power, and its rise after the return is slow
      // until it lags behind the ramp again: the heating check starts afresh from the return,
      // its first window taking only the reference.
      state.checkTime = *t;
      state.checkTemperature = -std::numeric_limits<float>::infinity();
    }
  }
  state.pc.screen().clearWindow();
  if (state.pointCount == 0) platform::Abandon(Continuation::kRunScreen);
}

// The bulk value of this point, from a block received in this point's own exchange: a reply
// without its block (a zeroing error cleared) or a block that failed is measured again.
float MeasurePointSusceptibility(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  for (int attempt = 1;; ++attempt) {
    screen.locate(1, 1);
    screen.print("Zeroing in progress ...");
    const core::KeyHold held(state, core::Keys({1, 5}));
    core::ExchangeResult result;
    {
      MeasuringBulk measuring(state);
      result = ExchangeCommand(state, Command::kBulk);
    }
    if (result.blockReceived()) return result.bulk.value;
    if (attempt >= kBulkAttemptsPerPoint) {
      SwitchHeatingOff(state);
      state.lastReply =
          "Bulk measurement failed " + std::to_string(kBulkAttemptsPerPoint) + " times";
      AbortWithLastReply(state);
    }
  }
}

// The lines of the stored points that the disk refused so far: said on row 2 with a beep while
// the run goes on (the points wait in memory and go out once the disk has room).
void WriteCurveLines(TemperatureState& state) {
  if (!WritePendingCurveLines(state)) return;
  platform::Screen& screen = state.pc.screen();
  screen.locate(2, 1);
  FailureColour(state);
  screen.print("####  CANNOT WRITE FILE");
  screen.color(7);
  state.pc.speaker().beep();
}

std::string PointsText(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " point" : " points");
}

// At the end of a run: the lines the disk still refuses are reported before the next file,
// with how many points the file holds and how many are lost with the run.
void ReportUnwrittenCurveLines(TemperatureState& state) {
  if (const std::optional<platform::FileError> error = WritePendingCurveLines(state)) {
    const TemperatureCurve& curve = state.curve;
    const std::string holds = "The file holds " + PointsText(curve.written) + " of this run.";
    const std::string lost =
        PointsText(curve.points.size() - curve.written) + " could not be written.";
    core::ShowWriteError(state, CurveFilePath(state), *error, {holds, lost});
  }
}

[[noreturn]] void ToNameQuestion(TemperatureState& state) {
  state.pc.graphics().setMode(platform::ScreenMode::kText);
  state.pc.screen().viewPrint(1, 24);
  state.pc.screen().clearScreen();
  ReportUnwrittenCurveLines(state);
  platform::Abandon(Continuation::kNameQuestion);
}

// The run's regular end: THERV once the cooling has gone below Tmin, CRYVAL above Tmax.
bool RunIsOver(const TemperatureState& state) {
  if (Furnace(state)) {
    return state.heating.heatingState == kCooling && state.currentTemperature < state.run.tmin;
  }
  return state.heating.heatingState == kRunning && state.currentTemperature > state.run.tmax;
}

[[noreturn]] void EndRun(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  core::WithdrawKey(state, 1);
  core::WithdrawKey(state, 5);
  SwitchHeatingOff(state);
  state.replotPending = 0;
  screen.clearWindow();
  screen.locate(1, 1);
  screen.print(" Press any key to continue ");
  core::WaitAnyKey(state.pc, state.profile.console);
  ToNameQuestion(state);
}

// The run screen's keys as it is built: Menu and EXIT; before the first point the calibration
// keys (CRYVAL's only above 0 degrees) and THERV's START (CRYVAL's start procedure offers it).
core::KeyTable RunScreenKeys(TemperatureState& state) {
  core::KeyTable keys;
  for (core::SoftKey& key : keys.keys) key.label = state.profile.console.clearedLabel;
  keys[1] = {"Menu  ", true, [&state] { MenuKey(state); }};
  keys[10] = {" EXIT ", true, [&state] { QuitTemperatureProgram(state); }};
  if (state.pointCount != 0) return keys;
  if (Furnace(state) || state.currentTemperature > 0) {
    keys[2] = {" CStd ", true, [&state] { EditCalibrationStandard(state); }};
    keys[3] = {"CALIB", true, [&state] { RunUserCalibration(state); }};
  }
  if (Furnace(state)) keys[5] = {"START ", true, [&state] { MeasureTemperaturePoint(state); }};
  return keys;
}

// A run step's keys: Menu and STOP.
core::KeyTable RunStepKeys(TemperatureState& state) {
  core::KeyTable keys;
  for (core::SoftKey& key : keys.keys) key.label = state.profile.console.clearedLabel;
  keys[1] = {"Menu  ", true, [&state] { MenuKey(state); }};
  keys[5] = {" STOP ", true, [&state] { StopTemperatureRun(state); }};
  return keys;
}

}  // namespace

std::optional<std::int16_t> RunTimeAt(float runStartClock, double secondsSinceMidnight) {
  // Both ends as singles: the start was kept as one, and the clock read in double could lie a
  // hair below it at the very step that set it, which would read as a day less a moment.
  const double e =
      platform::ElapsedAcrossMidnight(runStartClock, static_cast<float>(secondsSinceMidnight));
  if (e > kLongestRun) return std::nullopt;
  return static_cast<std::int16_t>(std::nearbyint(e));
}

HeatingCheck CheckHeating(float& checkTemperature, float& checkTime, std::int16_t elapsed,
                          float temperature) {
  if (!(elapsed - checkTime > kHeatingCheckSeconds)) return HeatingCheck::kNotDue;
  checkTime = elapsed;
  if (temperature - kHeatingCheckRise > checkTemperature) {
    checkTemperature = temperature;
    return HeatingCheck::kRisen;
  }
  return HeatingCheck::kFailed;
}

std::string PointLine(float pointNumber, float susceptibility) {
  std::string number = std::to_string(static_cast<long>(pointNumber));
  if (number.size() < 3) number.insert(0, 3 - number.size(), '0');
  return number + ": susc: " + measurement::FormatEngineering(susceptibility, 4);
}

void TemperatureRunMenu(TemperatureState& state) {
  // Reached before the start-up is through only from a refused field: the zeroing, the
  // instrument's initialisation, the cooling test, the fonts and the curve file have not
  // happened, so no run can follow.
  if (!state.startUpDone) CloseAndAbort(state);
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  pc.graphics().setMode(platform::ScreenMode::kGraphics);
  ClearGraphArea(state);
  screen.viewPrint(1, 24);
  screen.clearScreen();
  screen.viewPrint(1, 2);
  screen.color(15);
  ClearSoftKeys(state);
  screen.showKeyLine(true);
  core::BindKeys(state, RunScreenKeys(state));
  if (!Furnace(state)) ShowTemperatureLimits(state);
  screen.color(7);
  for (;;) {
    if (state.pointCount == 0 || state.runScreenActive == 0) {
      if (Furnace(state)) {
        ReadTemperature(state);
        hx3lib7::WaitSeconds(state.lib, 1);
      } else {
        ArgonStartProcedure(state);
      }
    } else {
      MeasureTemperaturePoint(state);
    }
  }
}

void MeasureTemperaturePoint(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const bool furnace = Furnace(state);

  // The run's keys, the point's number, the field and the limits.
  state.runScreenActive = 1;
  ClearSoftKeys(state);
  screen.showKeyLine(true);
  core::BindKeys(state, RunStepKeys(state));
  if (!furnace) {
    state.heating.heatingState = kRunning;
    screen.locate(1, 1);
    screen.print(std::string(80, ' '));
  }
  state.pointCount += 1;
  if (furnace) ShowField(state);
  ShowTemperatureLimits(state);

  const bool replot = state.replotPending != 0;
  if (replot) {
    // A replot measures nothing: the graph drawn afresh for the last point, every point once.
    // (Only a stored point asks for one.)
    ClearGraphArea(state);
    const std::vector<CurvePoint>& points = state.curve.points;
    ReplotCurve(state, points.empty() ? 0.0f : points.back().susceptibility);
  } else {
    // Susceptibility, temperature, run time, heating, the axes at the first point.
    const float k = MeasurePointSusceptibility(state);
    ReadTemperature(state);
    if (!furnace) SendHeaterStep(state);
    if (state.pointCount == 1) {
      state.runStartClock = static_cast<float>(pc.clock().secondsSinceMidnight());
      state.menuSeconds = 0;
      state.checkTemperature = state.currentTemperature;
      state.checkTime = 0;
      if (!furnace) DrawCurveAxes(state, k, state.curveFileName);
    }
    CheckRunDuration(state);
    if (furnace) SendFurnacePower(state);
    if (furnace && state.pointCount == 1) {
      DrawCurveAxes(state, k, state.curveFileName);
    }

    // The point on row 2, the limits, the check that the furnace heats.
    screen.locate(2, 1);
    screen.print(PointLine(state.pointCount, k));
    ShowTemperatureLimits(state);
    if (furnace && state.heating.heatingState == 0 &&
        CheckHeating(state.checkTemperature, state.checkTime, state.elapsedRunTime,
                     state.currentTemperature) == HeatingCheck::kFailed) {
      state.lastReply = "Wrong heating or temperature sensor";
      AbortWithLastReply(state);
    }

    // The point stored; a value near the top of an automatic axis asks for a replot.
    state.curve.points.push_back(CurvePoint{state.currentTemperature, k, state.elapsedRunTime});
    const bool automaticAxis = state.run.axisMinimum * state.run.axisMinimum +
                                   state.run.axisMaximum * state.run.axisMaximum ==
                               0;
    if (k > 0.95f * state.axisTopValue && automaticAxis) {
      state.replotPending = 1;
    }
  }

  // The point's line in the curve file (at once: the point is on the disk whatever
  // follows, a replot, STOP or the end), and on the graph.
  WriteCurveLines(state);
  if (!replot) PlotCurvePoint(state, state.curve.points.back(), state.pointCount);

  // The end of the run, or the next point (STOP and Menu taken here).
  if (RunIsOver(state)) EndRun(state);
  pc.service();
}

void CheckRunDuration(TemperatureState& state) {
  const std::optional<std::int16_t> t =
      RunTimeAt(state.runStartClock, state.pc.clock().secondsSinceMidnight());
  if (!t) {
    hx3lib7::AppendToExchangeLog(state.pc, "Too long execution");
    AbortWithLastReply(state);
  }
  state.elapsedRunTime = *t;
}

void StopTemperatureRun(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  state.runScreenActive = 0;
  pc.screen().clearWindow();
  // Nothing is offered until the furnace is cool and the next screen binds its keys.
  core::WithdrawAllKeys(state);
  // What the bridge still sends goes first, so that the reply to "S" is the one read.
  hx3lib7::DrainSerialInput(state.lib);
  const SentCommand stop = SentCommand::Of(Command::kStop);
  Send(state, stop);
  ReceiveReplyLine(state, stop, state.own.replyTimeout);
  if (!state.lastReply.empty() && state.lastReply.front() == 'E') AbortWithLastReply(state);
  SwitchHeatingOff(state);
  state.replotPending = 0;
  pc.files().close(kCurveChannel);
  platform::Abandon(Continuation::kAfterStop);
}

void FinishStoppedRun(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const std::string blanks(static_cast<std::size_t>(RowBlanks(state)), ' ');
  while (state.currentTemperature >= kCoolEnough) {
    screen.locate(2, 1);
    screen.print(blanks);
    hx3lib7::WaitSeconds(state.lib, 0.5f);
    ReadTemperature(state);
    screen.locate(2, 1);
    screen.print("Wait, Temperature is too high");
    core::Pause(pc, 2);
  }
  screen.locate(2, 1);
  screen.print(blanks);
  if (state.pointCount == 0) TemperatureRunMenu(state);
  ToNameQuestion(state);
}

void ArgonStartProcedure(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  platform::Speaker& speaker = state.pc.speaker();
  std::int16_t& phase = state.heating.heatingState;
  const float tmin = state.run.tmin;
  const auto row1 = [&](int colour, std::string_view text) {
    screen.locate(1, 1);
    screen.color(colour);
    screen.print(text);
    screen.color(7);
  };
  const auto blankRow1 = [&] {
    screen.locate(1, 1);
    screen.print(std::string(80, ' '));
  };

  if (state.currentTemperature <= 0) {
    core::WithdrawKey(state, 2);
    core::WithdrawKey(state, 3);
  }
  ReadTemperature(state);
  SendHeaterStep(state);
  const float& t = state.currentTemperature;
  if (t >= tmin) {
    row1(11, "-->> Wait for required temperature");
    hx3lib7::WaitSeconds(state.lib, 1);
  }
  if (t < tmin && phase == kWaitingForStart) {
    hx3lib7::WaitSeconds(state.lib, 1);
    blankRow1();
    hx3lib7::WaitSeconds(state.lib, 0.5f);
    row1(15, "-->> Be ready to Apply Argon");
    for (int n = 0; n < 3; ++n) {
      speaker.tone(1200, 2);
      hx3lib7::WaitSeconds(state.lib, 0.4f);
    }
  }
  if (t <= tmin - 2.5f && phase < kRunning) {
    blankRow1();
    row1(14, "-->> Apply Argon and Start Measurement");
    for (int n = 0; n < 5; ++n) {
      speaker.tone(1700, 2);
      hx3lib7::WaitSeconds(state.lib, 0.25f);
    }
    hx3lib7::WaitSeconds(state.lib, 0.5f);
    blankRow1();
    phase = kArgonAsked;
    core::OfferKey(state, 5, {"START ", true, [&state] { MeasureTemperaturePoint(state); }});
  }
  if (t > tmin - 2 && phase == kArgonAsked) {
    blankRow1();
    row1(15, "-->> Start Measurement");
    speaker.tone(1200, 15);
    hx3lib7::WaitSeconds(state.lib, 3);
    if (t > tmin + 1) phase = kWaitingForStart;
  }
}

}  // namespace therv_cryval
