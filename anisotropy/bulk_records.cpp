/*
 * Turns bulk readings, typed text and the calibration table into finished lines and file entries,
 * touching neither screen nor disk itself. Session header and specimen lines collect in the
 * caller's table, which TextFileBytes turns into bytes for BULK.TMP and BulkResultEntry wraps for
 * the result file. The curve's entry is built straight from the calibration rows instead.
 */
#include "anisotropy/bulk_records.h"

#include "anisotropy/specimen_records.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"

namespace anisotropy {

namespace {

// Blanks up to `column` (1-based), so that the next text begins there; a line already past it
// goes on directly.
void PadToColumn(std::string& line, std::size_t column) {
  // A three-character number padded to column 10 grows to nine characters, so the name starts
  // exactly at the tenth.
  if (line.size() + 1 < column) line.resize(column - 1, ' ');
}

}  // namespace

float SpecimenBulk(float reading, float holder, float nominalVolume, float actualVolume) {
  // An actual volume of 0 gives an infinity or a NaN here; both callers test the result with
  // isfinite before keeping it. Reading 120, holder 20, nominal 10 and actual 8 give 125.
  return (reading - holder) * nominalVolume / actualVolume;
}

std::string BulkSpecimenName(std::string_view typed, std::string_view time) {
  const std::string name = UpperCase(typed.substr(0, kBulkNameLength));
  return name.empty() ? std::string(time) : name;
}

std::string CutNote(std::string_view typed, std::size_t length) {
  return std::string(typed.substr(0, length));
}

std::vector<std::string> BulkSessionHeader(float field, float holder, std::string_view date,
                                           std::string_view time) {
  std::string first = "Field : " + platform::NumberString(field) + " A/m    ";
  PadToColumn(first, 26);
  first += "Holder :" + measurement::FormatEngineering(holder, 4) +
           "  Date : " + std::string(date) + " Time : " + std::string(time);
  std::string heads = "  N";
  PadToColumn(heads, 10);
  heads += "Specimen";
  PadToColumn(heads, 26);
  heads += "Bulk";
  return {first, "", heads, ""};
}

std::string BulkSessionLine(int number, std::string_view name, float bulk) {
  std::string line = platform::FormatUsing("###", number);
  PadToColumn(line, 10);
  // Twelve characters from column 10 end at column 21, so the bulk at 23 stays clear of the
  // longest name.
  line += name.substr(0, kBulkNameLength);
  PadToColumn(line, 23);
  line += measurement::FormatEngineering(bulk, 4);
  return line;
}

std::string TextFileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string BulkResultEntry(std::string_view note, const std::vector<std::string>& table) {
  std::vector<std::string> lines = {std::string(note), ""};
  lines.insert(lines.end(), table.begin(), table.end());
  lines.insert(lines.end(), 3, "");
  return TextFileBytes(lines);
}

std::string KHCurveEntry(std::string_view date, std::string_view time, std::string_view note,
                         const core::CalibrationTable& table) {
  std::vector<std::string> lines = {
      std::string(date) + " " + std::string(time) + "  " + std::string(note), "",
      " H[A/m]      Bulk(H)     "};
  // MeasureKHCurve zeroes every value beforehand and stores only finite results, so a failed step
  // is still 0 here.
  for (int step = 1; step <= core::kFieldSteps; ++step) {
    const core::CalibrationRow& row = table[static_cast<std::size_t>(step)];
    // A step without a value (not measured, or measured as exactly 0) is left out.
    if (row.khCurveValue == 0) continue;
    lines.push_back(platform::FormatUsing("#####.#   ##.####^^^^", row.field, row.khCurveValue));
  }
  lines.insert(lines.end(), 3, "");
  return TextFileBytes(lines);
}

std::string KHCurveScreenLine(float field, float value) {
  // MeasureKHCurve prints its "No valid result" line with the same leading mask; change both
  // together to keep the columns aligned.
  return platform::FormatUsing("  #####     ##.####^^^^", field, value);
}

ScreenPlace KHCurvePlace(int step) {
  // Step 14 lands on row 18, step 15 returns to row 5 and step 21 ends on row 11.
  if (step < kFirstHighCurveStep) return {step + 4, 10};
  return {step - kFirstHighCurveStep + 5, 44};
}

}  // namespace anisotropy
