#pragma once
// The calibration table and its text file: CALQMB4.SAV with two gain columns (ROMIS) and
// CALQMB4M.SAV with one (POSIM, THERV, CRYVAL). Line 1 is a title that readers skip; lines 2 to
// 22 hold one row per field step; lines end in CR LF; nothing follows the 21st row.

#include <array>
#include <string>
#include <string_view>

#include "core/field.h"
#include "platform/files.h"

namespace core {

struct CalibrationRow {
  float potentiometer = 0;
  float field = 0;
  float bulkGain = 0;
  float anisotropyGain = 0;  // ROMIS only
  char flag = 'N';           // "F" factory, "U" user calibration, "N" not calibrated
  // Filled at load and used by the factory calibration and the k-H curve.
  float factoryBulkReading = 0;
  float factoryAnisotropyAmplitude = 0;
  float khCurveValue = 0;
};

// Rows 1 to 21; element 0 is unused so the steps keep their numbers.
using CalibrationTable = std::array<CalibrationRow, kFieldSteps + 1>;

enum class GainColumns { kOne, kTwo };

// "<title> :<field as PRINT writes it>A/m  mm-dd-yyyy  hh:mm:ss"
std::string CalibrationTitleLine(std::string_view title, float field, std::string_view date,
                                 std::string_view time);
// One row without its line end: "###  #####.#", the gain(s) "  ###.#####", a blank and the flag.
std::string CalibrationRowLine(const CalibrationRow& row, GainColumns columns);

// Whether every number the 21 rows write is a number (neither infinite nor NaN): no calibration
// writes a table that is not, since the next start could not read it.
bool AllFinite(const CalibrationTable& table, GainColumns columns);

// Whether the row as CalibrationRowLine writes it reads back as this row: every value within its
// mask (one too wide is written after a "%", which no reader takes for a number; one that is not
// a number likewise) and a flag that the reader finds again after its blank (not a blank or a
// comma, as a quoted text could give it). The reader refuses a row for which this is false, and
// no writer writes one: a table read is always a table that can be written and read again.
bool RowReadsBack(const CalibrationRow& row, GainColumns columns);
// The first step (1 to 21) whose row does not read back; 0 when every row does.
int FirstRowNotReadBack(const CalibrationTable& table, GainColumns columns);

// Reads the table from `dosPath` on `channel` (closed again afterwards). False when the file is
// missing, unreadable at its title line, holds a row that cannot be read or that would not read
// back once written (RowReadsBack), or does not hold exactly 21 rows; the table may then be
// partly overwritten. Blank lines after the last row
// are not rows. The load column of each row is set to `standard` / bulk gain.
bool ReadCalibrationFile(platform::Files& files, int channel, std::string_view dosPath,
                         GainColumns columns, float standard, CalibrationTable& table);

// Writes the title line and the 21 rows on `channel`, closed afterwards. The file is replaced
// whole (platform::Files::replaceWhole): when a write fails the FileError goes to the caller and
// the old file is left as it was. The callers write only tables whose every row reads back
// (FirstRowNotReadBack 0): the next start would refuse any other.
void WriteCalibrationFile(platform::Files& files, int channel, std::string_view dosPath,
                          const std::string& titleLine, const CalibrationTable& table,
                          GainColumns columns);

}  // namespace core
