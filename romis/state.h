#pragma once
// ROMIS's program-wide state: one record for the whole run, shared by all its procedures. The
// part every program has is the program core, the part it shares with POSIM (the specimen chain,
// PAFA.SAV's values, the bulk dialogue) the anisotropy program's; the settings are the values of
// ROMIS.SAV.

#include <array>
#include <cstdint>

#include "anisotropy/anisotropy_program.h"
#include "core/program_core.h"

namespace romis {

// Where an abandon continues: the screen entries of the program.
enum class Continuation : core::Continuation {
  kStartUp,
  kMainScreen,         // full entry: settings reloaded, done flags cleared
  kMainScreenReentry,  // after Stop: the done flags stay
  kAuxScreen,
  kServiceScreen,
  // The abandon keys' own steps after everything pending was discarded.
  kAfterStop,
  kAfterAuxKill,
  kAfterServiceKill,
  // The specimen chain from its entry: " Eval ", and again after its Kill.
  kSpecimenEntry,
};

inline constexpr int kSamplesPerRevolution = 32;
inline constexpr std::array<std::int16_t, 4> kRevolutionsPerRange = {16, 14, 12, 10};
inline constexpr float kHolderUnit = 1e-6f;

// The values of ROMIS.SAV as the program holds them (DELTA in radians).
struct RomisSettings {
  float portSetting = 1;  // record 1, read at start-up only
  float etalb = 0;
  float gainB = 0;  // record 3: the bulk gain of step 18 (row 18 of the table wins at load)
  float etala = 0;
  float gainA = 0;  // record 5: the anisotropy gain of step 18 (likewise)
  float delta = 0;
  float holder = 0;
  float holderC = 0;
  float holderS = 0;
  float actualVolume = 0;
  float scaleBase = 0;  // record 11: never written
};

struct RomisState : anisotropy::AnisotropyProgram, RomisSettings {
  explicit RomisState(platform::Pc& thePc);

  float standardAmplitude = 0;  // (ETALB - ETALA) / 2

  float measuringFlag = 0;  // -1 while a calibration, holder or factory measurement runs

  // The last anisotropy block.
  float blockScale = 0;        // of the last block; a failed block leaves it
  double dataArrivalTime = 0;  // seconds since midnight when the last block was complete
  // Cosine halves of axes 1 to 3 (elements 1 to 6), then sine halves (7 to 12), with the
  // signs the tensor evaluation expects.
  std::array<float, 13> axisHalfMeans{};
  // Job 4's reading less the holder: the specimen's total susceptibility, which the evaluation
  // takes. Kept apart from the last bulk block, which an AUX job measured between the four jobs
  // and the evaluation (a series of other specimens, the holder) replaces.
  float totalSusceptibility = 0;

  // Screens and measurements. `measurementJob` is the main screen's job under way (1 to 3 an
  // axis, 4 the total susceptibility, 0 none): Stop's recovery clears what it would have left.
  bool upDownEnabled = false;
  std::int16_t measurementJob = 0;
  bool measurementRunning = false;
  std::array<bool, 5> doneFlags{};  // jobs 1 to 4
  bool allMeasurementsDone = false;
};

// ROMIS's differences from the other programs where they run the same routines.
const anisotropy::AnisotropyProfile& RomisProfile();

}  // namespace romis
