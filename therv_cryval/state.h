#pragma once
// The program-wide state of THERV and CRYVAL: one record for the whole run. The part every
// program has is the program core; the settings are the values of THERV.SAV or CRYVAL.SAV as the
// file holds them, the run parameters what the programs make of them. The two programs differ
// only where their profile says so.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/program_core.h"

namespace therv_cryval {

// Where an abandon continues.
enum class Continuation : core::Continuation {
  kStartUp,
  kBadCooling,        // the cooling test's bad-reply step, with the counts as they are
  kAfterCoolingTest,  // the run-parameter screen, the fonts and the curve-file dialog
  kRunScreen,         // the run screen (its entry, after a refused field during a run)
  kNameQuestion,      // the curve-file dialog's name question (after a run, after STOP)
  kAfterStop,         // STOP's wait for the furnace to cool, then the name question
};

enum class Instrument { kFurnace, kCryostat };

// THERV's and CRYVAL's differences where they run the same routine.
struct TemperatureProfile {
  core::ProgramProfile program;
  Instrument instrument = Instrument::kFurnace;
  std::string_view title;  // "P R O G R A M     T H E R V"
  int titleColumn = 25;
  std::string_view logFile;  // "THERV.LOG"
  std::int16_t lastSettingsRecord = 15;
  // Seconds for a reply to most commands (the bulk, zeroing and initialisation commands have
  // 20); and for the temperature reading.
  double replyTimeout = 15;
  std::string_view
      communicationAdvice;     // "Switch off and on the QMB-4S and run THERV program again"
  std::string_view curveKind;  // "furnace", for the texts of the curve dialog
};

// The values of the settings file as it holds them (record numbers in settings.cpp).
struct TemperatureSettings {
  float portSetting = 1;
  float etal = 0;
  float gain = 0;
  float tempMax = 0;
  float tempMin = 0;
  float heatRate = 0;
  float linger = 0;
  float r0 = 0;
  float readingOffset = 0;
  float a = 0;
  float b = 0;
  float c = 0;
  float colourSwitch = 0;
  float scaleBase = 0;
  float tmaxLimitHundreds = 0;  // THERV only: the highest Tmax / 100
};

struct ThermalRunParameters {
  std::int16_t tmax = 0;
  std::int16_t tmin = 0;
  std::int16_t heatingRate = 0;
  std::int16_t lingerTime = 0;
  std::int16_t changePoint = 0;
  float axisMinimum = 0;
  float axisMaximum = 0;
  float tmaxLimit = 0;
};

// THERV: the furnace's heating programme, one step per point; 0 heating, 1 cooling, 2 linger.
// CRYVAL: `heatingState` alone, 1 waiting for the start temperature, 0 argon asked for and START
// armed, 2 a run in progress.
struct HeatingProgramState {
  std::int16_t heatingState = 0;
  std::int16_t rampStartTime = 0;  // run time at which the current heating ramp began
  float rampStartPower = 0;
  std::int16_t basePower = 0;  // held during the linger; the cooling ramp descends from it
  std::int16_t baseTime = 0;
  float crossingPower = 0;  // the cooling ramp below the change point descends from it
  std::int16_t crossingTime = 0;
  float changePointPassed = 0;  // -1 once a heating step found the change point reached
  // Moves the heating line below the change point (run time x slope + offset) so that it goes on
  // from the power reached when the Menu changed the rate or the change point during the run;
  // 0 from each run's first point.
  float rampShift = 0;
};

// One stored point of a run: its temperature (degrees Celsius), its bulk susceptibility (SI)
// and the whole seconds since the run's first point.
struct CurvePoint {
  float temperature = 0;
  float susceptibility = 0;
  std::int16_t time = 0;
};

// The points of the current run, as many as it makes, and how many of them the curve file
// holds (the rest wait for a disk that has room again).
struct TemperatureCurve {
  std::vector<CurvePoint> points;
  std::size_t written = 0;
};

// The graph's coordinates: temperature from left to right, susceptibility from bottom to top in
// units of 10^exponent SI.
struct CurveWindow {
  float left = -80;
  float right = 870;
  float top = 0;
  float bottom = 0;
};

struct PlottedPoint {
  float temperature = 0;
  float y = 0;
};

// What the cooling test has counted: OK replies in a row, bad replies since the last OK one.
struct CoolingCounts {
  float ok = 0;
  float bad = 0;
};

struct TemperatureState : core::ProgramCore, TemperatureSettings {
  TemperatureState(platform::Pc& thePc, const TemperatureProfile& theProfile)
      : core::ProgramCore(thePc, theProfile.program), own(theProfile) {}

  const TemperatureProfile& own;
  ThermalRunParameters run;
  HeatingProgramState heating;

  // The exchange: the last reply line without its terminators (the end after a fault shows it)
  // and the reply trimmed.
  std::string lastReply;
  std::string lastStatus;
  // The bridge has answered the first contact: from then on an end switches the heater off.
  bool bridgeAnswered = false;

  // A bulk exchange of a run or a calibration is under way: an end stops the bridge first.
  bool measuringBulk = false;
  // A user calibration is under way: the gain in use (1 while it measures), step 18 of the
  // table and its flag are the calibration's, not the files', until it has loaded them again.
  bool calibrationOpen = false;

  // The temperature and the run time.
  float currentTemperature = 0;
  std::int16_t elapsedRunTime = 0;

  // The start-up and the run.
  bool startUpDone = false;  // the hand-over to the curve-file dialog has happened
  CoolingCounts cooling;
  float pointCount = 0;
  TemperatureCurve curve;
  std::int16_t runScreenActive = 0;
  std::int16_t replotPending = 0;
  float runStartClock = 0;
  // The seconds of this run the Menu has held: the furnace's programme does not count them.
  double menuSeconds = 0;
  float checkTemperature = 0;
  float checkTime = 0;
  std::string outputPath;
  std::string curveFileName;

  // The graph.
  CurveWindow curveWindow;
  float axisExponent = 0;
  float axisTopValue = 0;
  PlottedPoint lastPlottedPoint;
};

const TemperatureProfile& ThervProfile();
const TemperatureProfile& CryvalProfile();

}  // namespace therv_cryval
