#include "core/calibration_file.h"

#include <cmath>
#include <optional>

#include "platform/basic_text.h"
#include "platform/files_items.h"
#include "platform/runtime_error.h"

namespace core {

std::string CalibrationTitleLine(std::string_view title, float field, std::string_view date,
                                 std::string_view time) {
  std::string line(title);
  line += " :";
  line += platform::PrintedNumber(field);
  line += "A/m  ";
  line += date;
  line += "  ";
  line += time;
  return line;
}

std::string CalibrationRowLine(const CalibrationRow& row, GainColumns columns) {
  std::string line = platform::FormatUsing("###  #####.#", row.potentiometer, row.field);
  if (columns == GainColumns::kTwo) {
    line += platform::FormatUsing("  ###.#####  ###.#####", row.bulkGain, row.anisotropyGain);
  } else {
    line += platform::FormatUsing("  ###.#####", row.bulkGain);
  }
  line += ' ';
  line += row.flag;
  return line;
}

bool AllFinite(const CalibrationTable& table, GainColumns columns) {
  for (int i = 1; i <= kFieldSteps; ++i) {
    const CalibrationRow& row = table[i];
    if (!std::isfinite(row.potentiometer) || !std::isfinite(row.field) ||
        !std::isfinite(row.bulkGain) ||
        (columns == GainColumns::kTwo && !std::isfinite(row.anisotropyGain))) {
      return false;
    }
  }
  return true;
}

bool RowReadsBack(const CalibrationRow& row, GainColumns columns) {
  const std::string line = CalibrationRowLine(row, columns);
  if (line.find('%') != std::string::npos) return false;
  // A Ctrl+Z ends a text file for every reader, wherever it stands.
  if (line.find('\x1a') != std::string::npos) return false;
  // The line through the reader's own scanner: its numbers, then the flag as the text after them.
  platform::TextCursor cursor(line);
  const int numbers = columns == GainColumns::kTwo ? 4 : 3;
  for (int i = 0; i < numbers; ++i) {
    const std::optional<std::string> item = platform::ScanItem(cursor, platform::ItemKind::kNumber);
    if (!item || !platform::NumberItemValue(*item)) return false;
  }
  const std::optional<std::string> flag = platform::ScanItem(cursor, platform::ItemKind::kText);
  return flag && !flag->empty() && (*flag)[0] == row.flag && cursor.atEnd();
}

int FirstRowNotReadBack(const CalibrationTable& table, GainColumns columns) {
  for (int i = 1; i <= kFieldSteps; ++i) {
    if (!RowReadsBack(table[i], columns)) return i;
  }
  return 0;
}

namespace {

float Number(platform::Files& files, int channel) {
  const std::string item = files.readItem(channel, platform::ItemKind::kNumber);
  // Not a number, or one no single can hold (" 1E39"): not a calibration, the file is damaged.
  const std::optional<float> value = platform::NumberItemValue(item);
  if (!value)
    throw platform::FileError(platform::ErrorCode::kTypeMismatch, "not a number: " + item);
  return *value;
}

// Whether only blanks and line ends are left before the end of the file.
bool OnlyBlankLinesLeft(platform::Files& files, int channel) {
  while (!files.atEnd(channel)) {
    std::string line = files.readLine(channel);
    if (line.find_first_not_of(" \t") != std::string::npos) return false;
  }
  return true;
}

bool ReadRows(platform::Files& files, int channel, GainColumns columns, float standard,
              CalibrationTable& table) {
  int n = 1;
  try {
    while (!files.atEnd(channel)) {
      CalibrationRow& row = table[n];
      row.potentiometer = Number(files, channel);
      row.field = Number(files, channel);
      row.bulkGain = Number(files, channel);
      if (columns == GainColumns::kTwo) row.anisotropyGain = Number(files, channel);
      std::string flag = files.readItem(channel, platform::ItemKind::kText);
      // A row without its flag ("" in the file) is not a calibrated step: written back, its
      // blank flag would leave the next row's first number to be read as the flag.
      if (flag.empty()) return false;
      row.flag = flag[0];
      // Nor is a row the writer could not give back: a value too wide for its mask, a flag that
      // only quotes made (" U" gives a blank, "," a comma). Taken in, it would be written back
      // by the next calibration in a form every later start refuses, and the table be lost.
      if (!RowReadsBack(row, columns)) return false;
      row.factoryBulkReading = standard / row.bulkGain;
      if (++n > kFieldSteps) {
        // Exactly 21 rows; an editor's empty lines after the last one are not a 22nd row.
        return OnlyBlankLinesLeft(files, channel);
      }
    }
  } catch (const platform::FileError&) {
    return false;
  }
  return false;
}

}  // namespace

bool ReadCalibrationFile(platform::Files& files, int channel, std::string_view dosPath,
                         GainColumns columns, float standard, CalibrationTable& table) {
  try {
    files.close(channel);
    files.openInput(channel, dosPath);
    files.readLine(channel);  // the title
  } catch (const platform::FileError&) {
    files.close(channel);
    return false;
  }
  bool ok = ReadRows(files, channel, columns, standard, table);
  files.close(channel);
  return ok;
}

void WriteCalibrationFile(platform::Files& files, int channel, std::string_view dosPath,
                          const std::string& titleLine, const CalibrationTable& table,
                          GainColumns columns) {
  files.close(channel);
  // The table goes to a new file that replaces the old one only once it is whole: a write that
  // fails or is cut short leaves the old table, never half of one (which would end the next
  // start with a damaged file).
  files.replaceWhole(channel, dosPath, [&] {
    files.writeLine(channel, titleLine);
    for (int i = 1; i <= kFieldSteps; ++i) {
      files.writeLine(channel, CalibrationRowLine(table[i], columns));
    }
  });
}

}  // namespace core
