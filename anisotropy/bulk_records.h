#pragma once
// The bulk dialogue's texts and files as pure values: the specimen's bulk susceptibility, its
// name as the series takes it, the session table BULK.TMP, and the two entries a result file
// (<path><name>.QB4) receives: a bulk table with its note, and a k-H curve. A .QB4 file has no
// header and only grows: each output appends one whole entry. Lines end in CR LF.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration_file.h"

namespace anisotropy {

inline constexpr std::size_t kBulkNameLength = 12;
inline constexpr std::size_t kBulkNoteLength = 68;
inline constexpr std::size_t kCurveNoteLength = 60;
// The k-H curve's first step of its second column (150 A/m).
inline constexpr int kFirstHighCurveStep = 15;

// (reading - HOLDER) x nominal volume / actual volume: the bulk of a specimen of the nominal
// volume with the holder taken off.
float SpecimenBulk(float reading, float holder, float nominalVolume, float actualVolume);

// The name as the series keeps it: the first 12 characters typed, upper case; nothing typed
// becomes the time (hh:mm:ss).
std::string BulkSpecimenName(std::string_view typed, std::string_view time);
// Only the whole name Q (typed q or Q) ends a series.
inline bool EndsBulkSeries(std::string_view name) {
  return name == "Q";
}

// A typed note cut to its length.
std::string CutNote(std::string_view typed, std::size_t length);

// BULK.TMP: the header line (field, holder, date, time), an empty line, the column heads, an
// empty line; then one line per specimen: its number ("###"), the name from column 10, the bulk
// from column 23.
std::vector<std::string> BulkSessionHeader(float field, float holder, std::string_view date,
                                           std::string_view time);
std::string BulkSessionLine(int number, std::string_view name, float bulk);
// The lines as the file holds them.
std::string TextFileBytes(const std::vector<std::string>& lines);

// The series entry of a .QB4 file: the note, an empty line, the session table, three empty
// lines.
std::string BulkResultEntry(std::string_view note, const std::vector<std::string>& table);

// The k-H curve's entry: date, time and note, an empty line, the column head, one line per step
// whose value is not 0 (the step's field as the calibration table holds it, "#####.#", three
// blanks and the value "##.####^^^^"), three empty lines. The values are the table's
// `khCurveValue`s.
std::string KHCurveEntry(std::string_view date, std::string_view time, std::string_view note,
                         const core::CalibrationTable& table);

// A line of the curve on the screen: the step's field (as the calibration table holds it), rounded,
// and the value.
std::string KHCurveScreenLine(float field, float value);

// The screen position of field step `step`'s line in the curve's two columns: steps 1 to 14
// (2 to 100 A/m) from row 5 at column 10, steps 15 to 21 (150 to 450 A/m) from row 5 at column
// 44.
struct ScreenPlace {
  int row;
  int column;
};
ScreenPlace KHCurvePlace(int step);

}  // namespace anisotropy
