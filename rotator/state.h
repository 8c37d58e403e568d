#pragma once
// ROMIS's program-wide state: one record for the whole run, shared by all its procedures.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "measurement_library/library.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/events.h"
#include "platform/pc.h"
#include "rotator/calibration_file.h"
#include "rotator/console.h"
#include "rotator/field.h"

namespace rotator {

// Where an abandon continues: the screen entries of the program.
enum class Continuation {
  kStartUp,
  kMainScreen,         // full entry: settings reloaded, done flags cleared
  kMainScreenReentry,  // after Stop: the done flags stay
  kAuxScreen,
  kServiceScreen,
  // The abandon keys' own steps after everything pending was discarded.
  kAfterStop,
  kAfterAuxKill,
  kAfterServiceKill,
};

inline constexpr int kSamplesPerRevolution = 32;
inline constexpr std::array<std::int16_t, 11> kRevolutionsPerRange = {0, 16, 14, 12, 10, 0,
                                                                      0, 0,  0,  0,  0};
inline constexpr float kHolderUnit = 1e-6f;

// The viewer's text: lines cut or padded to 76 characters; kept between calls.
inline constexpr int kViewerLineLength = 76;

struct RomisState {
  explicit RomisState(platform::Pc& thePc) : pc(thePc), lib(thePc) {}

  platform::Pc& pc;
  measurement::Library lib;

  // Start-up constants.
  std::string version = "1.2";
  std::string statusList;
  int portNumber = 1;
  std::string portDigit = "1";
  std::string dataPath;  // the directory at start

  // Program-wide keys bound at start-up.
  platform::TrapId ctrlQ;
  platform::TrapId service;

  // Settings (ROMIS.SAV records 2 to 11) and the calibration table.
  float etalb = 0;
  float etala = 0;
  float standardAmplitude = 0;
  float delta = 0;  // radians in memory, degrees in the file
  float holder = 0;
  float holderC = 0;
  float holderS = 0;
  float actualVolume = 0;
  CalibrationTable table;
  float anisotropyGain = 0;  // of the current field step
  std::string calibrationTitle;

  // Field control.
  float currentField = 300;
  float previousField = 300;
  std::int16_t fieldStep = kReferenceStep;
  float factoryMode = 0;  // -1 while the factory calibration runs
  // The field the bridge confirmed last and its step: kept when a field is refused.
  float confirmedField = 300;
  std::int16_t confirmedStep = kReferenceStep;

  // Command exchange.
  std::string lastReplyText;
  bool arrivalFlag = false;
  float executionTime = 0;
  float measuringFlag = 0;  // -1 while a calibration, holder or factory measurement runs
  std::int16_t currentRange = 0;
  float bulkValue = 0;
  float bulkDrift = 0;

  // The last anisotropy reduction.
  struct AxisResult {
    float cosineFirstHalf = 0;
    float cosineSecondHalf = 0;
    float sineFirstHalf = 0;
    float sineSecondHalf = 0;
    float cosine = 0;
    float sine = 0;
    float error = 0;
    float amplitude = 0;
    float errorPercent = 0;
  } axisResult;
  float blockScale = 0;        // of the last block; a failed block leaves it
  double dataArrivalTime = 0;  // seconds since midnight when the last block was complete
  // Cosine halves of axes 1 to 3 (elements 1 to 6), then sine halves (7 to 12), with the
  // signs the tensor evaluation expects.
  std::array<float, 13> axisHalfMeans{};

  // Screens and measurements.
  bool upDownEnabled = false;
  std::int16_t measurementJob = 0;
  bool measurementRunning = false;
  std::array<bool, 5> doneFlags{};  // jobs 1 to 4
  bool allMeasurementsDone = false;

  // Orientation parameters P1 to P6 and the factor selection from PAFA.SAV.
  measurement::Vector orientation{6};
  measurement::FactorSelection factors;

  // Console helpers and the viewer (the help file and the result page).
  std::string answerText;
  Viewer viewer;

  // Counts the handlers of a screen's keys that have returned: each one ends a pass of the
  // screen's loop, which then binds and labels its keys afresh.
  std::uint64_t handlersReturned = 0;
};

}  // namespace rotator
