#pragma once
// POSIM's program-wide state: one record for the whole run, shared by all its procedures. The
// part every program has is the program core, the part it shares with ROMIS (the specimen chain,
// PAFA.SAV's values, the bulk dialogue) the anisotropy program's; the settings are the values of
// POSIM.SAV.

#include <array>
#include <cstdint>

#include "anisotropy/anisotropy_program.h"
#include "core/program_core.h"
#include "posim/bulk_test.h"
#include "posim/position_fit.h"

namespace posim {

// Where an abandon continues: the screen entries of the program.
enum class Continuation : core::Continuation {
  kStartUp,
  kMainScreen,
  kAuxScreen,
  kServiceScreen,
  // The fifteen-position series at the position `positionCounter` (after " Corr " went back),
  // and the evaluation screen of a complete series.
  kSeries,
  kPositionEvaluation,
  // The specimen chain from its entry: " Eval " after a complete series, and again after the
  // entry's Kill.
  kSpecimenEntry,
  // The Kill keys' own steps after everything pending was discarded.
  kAfterMainKill,
  kAfterAuxKill,
  kAfterServiceKill,
};

// The values of POSIM.SAV as the program holds them.
struct PosimSettings {
  float portSetting = 1;   // record 1: the serial port, read again but never changed in a run
  float standard = 0;      // record 2: the calibration standard's value
  float gain = 0;          // record 3
  float holder = 0;        // record 4: the holder's susceptibility
  float actualVolume = 0;  // record 5, ccm
  float manualEntry = 0;   // record 6: not 0 when the operator types the readings
  float scaleBase = 0;     // record 7: never written
};

struct PosimState : anisotropy::AnisotropyProgram, PosimSettings {
  explicit PosimState(platform::Pc& thePc);

  // Record 6 as a flag, rounded.
  std::int16_t manualEntryFlag = 0;

  // The last bulk reading (the core's `lastBulk`): > 0 (its range) when its value is valid, 0
  // after a zeroing error or a failed block, 1 at start and after a typed value.
  std::int16_t readingValidFlag = 1;
  // A user calibration is under way: the gain in use (1 while it measures), step 18's gain and
  // the step's flag are the calibration's, not the files', until it has loaded them again.
  bool calibrationOpen = false;

  // The fifteen-position series: `positionCounter` 0 before any series, 1 to 15 while one runs
  // (also after a Kill in the middle), 16 once complete and evaluated; `seriesComplete` from
  // the last position to the evaluation. A series completes only once every position holds a
  // valid reading of its own exchange; the readings stay until the next series overwrites them
  // position by position.
  std::int16_t positionCounter = 0;
  bool seriesComplete = false;
  // K(1) to K(15): the bulk value minus the holder, SI, as measured (not yet volume-scaled).
  std::array<float, kPositionCount> positionReadings{};
  // The last evaluation of the fifteen readings: what the series screen and the result page
  // show.
  PositionEvaluation evaluation;

  // The service screen: the manual range last sent (1 to 4; 0 while the bridge chooses) and
  // what the last bridge bulk test completed measured.
  std::int16_t manualRange = 0;
  BulkTestRecord bulkTest;

  // The nominal volume: P6 of the orientation parameters, as last taken from them.
  float nominalVolume = 0;
};

// POSIM's differences from the other programs where they run the same routines.
const anisotropy::AnisotropyProfile& PosimProfile();

}  // namespace posim
