#pragma once
// The result page of one specimen, as the rotator and manual-position programs write it: the
// header (specimen, orientation, volumes, holder, tectonic systems), the program's own
// statistics block, the anisotropy factors, the principal directions with the normed tensor in
// each frame (Specimen, Geograph, Paleo and Tecto of each tectonic system) and the date. The
// page is composed as lines by pure functions, written to the page file, shown in the viewer,
// and then output to the data files and the printer as the operator answers.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anisotropy/anisotropy_statistics.h"
#include "anisotropy/specimen_chain.h"
#include "anisotropy/specimen_profile.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/tzorf/pafa.h"

namespace anisotropy {

// Lines of a page written as PRINT # wrote them: text at the end of the line, or from a column
// with blanks filling the gap; a column already passed starts a new line first (as TAB did, so a
// value too wide for its mask can push what follows onto the next line).
class PageWriter {
 public:
  PageWriter& text(std::string_view text);
  PageWriter& at(int column, std::string_view text);
  PageWriter& end();
  PageWriter& empty(int count = 1);
  PageWriter& lines(const std::vector<std::string>& lines);
  // The lines written; a line not yet ended is ended.
  std::vector<std::string> take();

 private:
  std::vector<std::string> lines_;
  std::string current_;
};

// "a/b" of the two angles in the general form without blanks, centred in 7 characters when it
// is shorter (the odd blank behind): " 45/30", "  0/0", "120/85", "12.5/30".
std::string FormatAnglePair(float first, float second);

struct ResultPageHeader {
  std::string specimenName;
  std::string_view programName;  // "ROMIS"
  std::string_view version;      // "1.2"
  SpecimenOrientation orientation;
  std::array<float, 6> parameters{};  // P1 to P6
  float holder = 0;
  float actualVolume = 0;
};

// Lines 1 to 13 of the page.
std::vector<std::string> ResultPageHeaderLines(const ResultPageHeader& header);

// What the statistics block of the page shows, from the program's evaluation. A statistic the
// evaluation could not give as a number prints as "infinite" or "undefined" in its place.
struct StatisticsBlock {
  float currentField = 0;  // A/m
  // The mean susceptibility, the standard error normed by the mean absolute principal value
  // (printed in per cent), k1 >= k2 >= k3 and their errors, normed.
  NormedPrincipalValues normed;
  // F, F12, F23.
  std::array<CheckedValue, 3> tests{};
  // The 95 % confidence angles: the first row stands beside the principal values, a second
  // (when there is one) beside their errors.
  std::vector<std::array<CheckedValue, 3>> angleRows;
};

// Lines of the statistics block in the program's layout.
std::vector<std::string> StatisticsBlockLines(const StatisticsBlock& block,
                                              const SpecimenChainProfile& layout);

// The normed principal values k1 >= k2 >= k3 when the evaluation was made and all three are
// numbers.
std::optional<std::array<float, 3>> NormedValuesOf(const NormedPrincipalValues& normed,
                                                   bool usable);

// The mean absolute principal value when the evaluation was made and it is a number: what the
// .RAN record stores (1E6 times).
std::optional<float> MeanAbsoluteOf(const NormedPrincipalValues& normed, bool usable);

// What the end of the page is made from once the program's evaluation has its result.
struct ResultPageEndInputs {
  measurement::FactorSelection factors;
  // k1 >= k2 >= k3 normed by the mean absolute principal value; nothing when the evaluation
  // could not give them as numbers (then the factors and the tensors show no values).
  std::optional<std::array<float, 3>> normedValues;
  // The principal directions as columns, in the specimen system, third components >= 0.
  measurement::Matrix eigenvectors = measurement::Matrix::Identity(3);
  SpecimenOrientation orientation;
  measurement::Vector parameters{6};  // P1 to P6
  std::string date;                   // mm-dd-yyyy
};

struct ResultPageEnd {
  std::vector<std::string> lines;
  // The normed tensor k11, k22, k33, k12, k23, k31 of the .RAN record: geographic for an
  // oriented specimen, in the specimen system otherwise; nothing without normed values.
  std::optional<std::array<float, 6>> tensorVector;
};

// The factor block, the direction sections and the date.
ResultPageEnd ResultPageEndLines(const ResultPageEndInputs& inputs);

// A whole page: the header, the program's statistics block, the factor block, the direction
// sections and the date.
struct ResultPageInputs {
  ResultPageHeader header;
  std::vector<std::string> statistics;
  measurement::FactorSelection factors;
  std::optional<std::array<float, 3>> normedValues;
  measurement::Matrix eigenvectors = measurement::Matrix::Identity(3);
  std::string date;  // mm-dd-yyyy
};

// The page and the tensor of its .RAN record.
ResultPageEnd ComposeResultPage(const ResultPageInputs& inputs);

// What a program composes its page from: the header, its evaluation's result, the field, the
// factor selection and the date.
template <typename Evaluation>
struct EvaluatedPageInputs {
  ResultPageHeader header;
  Evaluation result;
  float currentField = 0;  // A/m
  measurement::FactorSelection factors;
  std::string date;  // mm-dd-yyyy
};

// The factor block for the normed principal values; without them the names only.
std::vector<std::string> FactorBlockLines(const measurement::FactorSelection& factors,
                                          const std::optional<std::array<float, 3>>& normedValues);

// What the page prints where the evaluation left no number for the normed tensor.
inline constexpr std::string_view kUndefinedTensorText = "undefined";
// The output question's place when the data files cannot take the result.
inline constexpr std::string_view kNoRecordText =
    "No valid result: nothing is written to the data files";

// The page from the header on: F9 becomes the main screen's Kill, and the orientation
// parameters are reloaded (the page and the record are made with them).
void BeginResultPage(SpecimenChainContext& context);

// The specimen entry up to the identified specimen, then the page begun: its header as the chain
// and the program's holder and actual volume give it. The program's evaluation follows.
ResultPageHeader EnterSpecimenAndBeginPage(SpecimenChainContext& context, float holder,
                                           float actualVolume);

// The header of the page as the chain and the program's settings give it.
ResultPageHeader MakeResultPageHeader(const SpecimenChainContext& context, float holder,
                                      float actualVolume);

// The chain's page into the page file (a write that fails is reported, the main screen
// follows).
void WriteResultPageFile(SpecimenChainContext& context);

// The page in the viewer, the questions of output to file and to the printer, the outputs,
// the main screen.
[[noreturn]] void AskResultOutput(SpecimenChainContext& context);

// The composed page taken by the chain with the record's mean absolute principal value (nothing
// when the evaluation gave none), written to the page file, shown and output.
[[noreturn]] void OutputResultPage(SpecimenChainContext& context, ResultPageEnd page,
                                   std::optional<float> meanAbsolutePrincipalValue);

// The page on the printer from column 4, then a form feed and a line end.
void PrintResultPage(SpecimenChainContext& context);

}  // namespace anisotropy
