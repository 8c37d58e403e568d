#pragma once
// The data-file pair of the specimen chain: the .RAN file (a header and one 64-byte record per
// specimen, for other software) and the .ASC file (every result page output to file, each
// ended by a form feed), in one directory under one base name.
//
// The pair stays selected until "#" asks for another, but its channels do not belong to it
// alone: the bulk table, the bulk test and the Kill keys of the auxiliary and service screens
// close and reuse channel 4. So the pair is opened afresh before it is used, and the .RAN
// header is read and checked again before every record: a header that is damaged, or made with
// other orientation parameters than the page's, never receives a record.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anisotropy/specimen_chain.h"

namespace anisotropy {

// A question asked on the cursor's row with its hint at column 38 (the answer typed behind the
// prompt and its "? ").
std::string AskWithHint(platform::Pc& pc, std::string_view hint, std::string_view prompt);
// The path question of the result files' dialogues: the answer in upper case ending in "\"; an
// empty answer is the current directory.
std::string AskDataPath(platform::Pc& pc);
// Text on the status line from `column`, cut at the row's end (a long path would otherwise run
// into the working window); the column that follows it.
int ShowCutOnStatusLine(measurement::Library& lib, int column, const std::string& text);

// What the pair is chosen for: the specimen about to be entered, or a result evaluated and
// waiting for its write (the pair it was meant for could not take it).
enum class DataFilesFor { kNextSpecimen, kHeldResult };

// The dialogue of path and base name, the opening of both files (an opening that fails shows
// "Illegal pathname" and asks again), and the .RAN header: a damaged or full one asks for the
// path again, an empty file takes the loaded parameters. A pair with other orientation
// parameters ends the program before a specimen is entered; for a held result it is taken as
// it is, and the write refuses it with the reason (nothing measured is lost). A new pair for a
// held result keeps the locality the result's identification gave.
void SelectDataFiles(SpecimenChainContext& context,
                     DataFilesFor purpose = DataFilesFor::kNextSpecimen);

// Both files of the selected pair opened again on their channels: the .RAN file's length, or the
// file that could not be opened and why (a path gone, a file made read-only since the selection).
struct ReopenedDataFiles {
  std::optional<std::int64_t> ranLength;
  std::string refusedFile;
  std::optional<platform::FileError> error;
  explicit operator bool() const { return ranLength.has_value(); }
};
ReopenedDataFiles ReopenDataFiles(SpecimenChainContext& context);

// The .RAN record of the specimen whose page the chain holds, or nothing when the evaluation
// left a value that cannot be stored (then the data files receive nothing).
std::optional<RanSpecimenRecord> ResultRecord(const SpecimenChainContext& context);

// The record and the page to the data files as one step, the abandon keys held meanwhile: the
// header of an empty file, the record, the header with the next free record number, the page
// appended to the .ASC file. A write that fails is reported and the main screen follows, with
// the pair as it was before (header, record place and length). A pair that cannot take the
// result (gone, damaged, full, made with other orientation parameters) says why, and the
// operator chooses other data files for it; a pair of other parameters may also be declined,
// and the page then stays in the page file alone. Nothing is measured again.
void WriteResultToDataFiles(SpecimenChainContext& context, const RanSpecimenRecord& record);

// The bytes one page adds to the .ASC file: each line with CR LF, then a form feed (with CR LF
// behind it when asked).
std::string AscPageBytes(const std::vector<std::string>& page, bool formFeedLineEnd);

}  // namespace anisotropy
