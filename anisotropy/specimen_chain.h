#pragma once
// The specimen chain's program-wide state, which the rotator and manual-position programs both
// hold, and what the shared routines of the chain work on.
//
// The chain is one road: the specimen entry (the data files the first time, the name, the
// orientation from the geological file, the memo-book or none), the result page, the
// program's own evaluation, the rest of the page, the viewer and the output questions with the
// .RAN record and the .ASC page. It never returns to its caller: it ends in the main screen, in
// a restart of the entry (F9), or at the program's end when orientation parameters disagree.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "anisotropy/specimen_records.h"
#include "core/program_core.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"

namespace anisotropy {

struct AnisotropyProgram;

inline constexpr int kRanChannel = 4;
inline constexpr int kAscChannel = 5;
inline constexpr int kPageChannel = 6;
inline constexpr int kGeologicalChannel = 10;

enum class OrientationSource : std::int16_t {
  kNone = 0,
  kGeologicalFile = 1,
  kMemoBook = 2,
  kNonOriented = 3,
};

struct SpecimenChain {
  // The data-file pair, chosen once and kept until "#" asks for another.
  bool dataFilesSelected = false;
  // Upper case, ending in "\". The bulk dialogue's result files keep a path of their own: a
  // .QB4 file written elsewhere never moves the selected pair.
  std::string dataPath;
  std::string baseName;  // upper case, no extension
  OrientationSource orientationSource = OrientationSource::kNone;
  bool orientationSourceChosen = false;

  // The .RAN header as the run holds it: the parameters of an empty file, the locality that
  // the identification gave, the header of the file once read.
  RanHeaderRecord ranHeader;
  std::int16_t nextFreeRecord = 0;

  // The specimen being evaluated.
  std::string specimenName;
  SpecimenOrientation orientation;

  // Its result page and what its .RAN record takes from the evaluation: the normed tensor in
  // geographic (or specimen) coordinates and the mean absolute principal value. Either is
  // missing when the evaluation could not give it as a number: then nothing goes to the data
  // files.
  std::vector<std::string> page;
  std::optional<std::array<float, 6>> normedTensor;
  std::optional<float> meanAbsolutePrincipalValue;

  std::string ranFile() const { return dataPath + baseName + ".RAN"; }
  std::string ascFile() const { return dataPath + baseName + ".ASC"; }
  std::string geologicalFile() const { return dataPath + baseName + ".GED"; }
};

// What the shared routines of the chain work on: the core, the chain, the orientation
// parameters and the factor selection of the program's state, and the program's own routines
// the chain calls.
struct SpecimenChainContext {
  AnisotropyProgram& core;
  SpecimenChain& chain;
  measurement::Vector& orientation;  // P1 to P6
  measurement::FactorSelection& factors;
  // Reloads the program's settings file.
  std::function<void()> loadSettings;
  // The main screen's Kill: F9 from the result page on. It never returns.
  std::function<void()> killMeasurement;
};

// The context of a program whose state holds the chain as `specimen`, P1 to P6 as
// `orientation` and the factor selection as `factors`, with its settings loader and its main
// screen's Kill.
template <typename State>
SpecimenChainContext SpecimenContextOf(State& state, void (*loadSettings)(State&),
                                       void (*killMeasurement)(State&)) {
  return {state,
          state.specimen,
          state.orientation,
          state.factors,
          [&state, loadSettings] { loadSettings(state); },
          [&state, killMeasurement] { killMeasurement(state); }};
}

}  // namespace anisotropy
