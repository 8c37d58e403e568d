// The calibration table as ROMIS (CALQMB4.SAV, two gain columns) or the other programs
// (CALQMB4M.SAV, one) read it at start-up (core/): built once for each (QMB_GAIN_COLUMNS).
// Every table that reads is one the writer can give back: each row reads back (RowReadsBack), the
// table written again reads, agrees with the first reading to the digits the row format keeps and
// has the same flags, and writing and reading once more changes nothing. A table that reads but
// could not be written back would be lost at the next calibration.

#include "core/calibration_file.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_check.h"
#include "platform/tests/virtual_pc.h"

namespace {

#if QMB_GAIN_COLUMNS == 2
constexpr core::GainColumns kColumns = core::GainColumns::kTwo;
constexpr const char* kFileName = "CALQMB4.SAV";
#else
constexpr core::GainColumns kColumns = core::GainColumns::kOne;
constexpr const char* kFileName = "CALQMB4M.SAV";
#endif
constexpr int kChannel = 4;
constexpr float kStandard = 4.0e-3f;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether `b` is what reading `a`'s row back gives: each column to half its last digit.
bool CloseRows(const core::CalibrationRow& a, const core::CalibrationRow& b) {
  auto near = [](double x, double y, double halfDigit) {
    return std::fabs(x - y) <= halfDigit + 1e-6 * std::fabs(x);
  };
  return near(a.potentiometer, b.potentiometer, 0.5) && near(a.field, b.field, 0.05) &&
         near(a.bulkGain, b.bulkGain, 5e-6) &&
         (kColumns == core::GainColumns::kOne || near(a.anisotropyGain, b.anisotropyGain, 5e-6));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::testing::VirtualPc v;
  {
    std::ofstream(v.dir.file(kFileName), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  core::CalibrationTable table;
  const bool read =
      core::ReadCalibrationFile(v.files, kChannel, kFileName, kColumns, kStandard, table);
  FUZZ_CHECK(!v.files.isOpen(kChannel), "the channel was left open");
  if (!read) return 0;

  for (int i = 1; i <= core::kFieldSteps; ++i) {
    const core::CalibrationRow& row = table[i];
    // Gains and fields are numbers the measurements multiply by: "1E+999" is no calibration.
    FUZZ_CHECK(fuzz::Finite(row.potentiometer) && fuzz::Finite(row.field) &&
                   fuzz::Finite(row.bulkGain) && fuzz::Finite(row.anisotropyGain),
               "row " + std::to_string(i) + ": " + core::CalibrationRowLine(row, kColumns));
    const std::string line = core::CalibrationRowLine(row, kColumns);
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, fuzz::Shown(line));
    // Within its masks ("%" would come before a value too wide) and with a flag the writer can
    // give back: the writer's line of every row that reads is one the reader takes.
    FUZZ_CHECK(line.find('%') == std::string::npos && core::RowReadsBack(row, kColumns),
               "row " + std::to_string(i) + " reads but would be written as " + fuzz::Shown(line));
  }

  core::WriteCalibrationFile(v.files, kChannel, "AGAIN.SAV", "TITLE", table, kColumns);
  const std::string written = FileBytes(v.dir.file("AGAIN.SAV"));
  core::CalibrationTable again;
  FUZZ_CHECK(core::ReadCalibrationFile(v.files, kChannel, "AGAIN.SAV", kColumns, kStandard, again),
             "the table as written does not read back: " + fuzz::Shown(written));
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    FUZZ_CHECK(CloseRows(table[i], again[i]) && table[i].flag == again[i].flag,
               "row " + std::to_string(i) + " " + core::CalibrationRowLine(table[i], kColumns) +
                   " came back as " + core::CalibrationRowLine(again[i], kColumns));
  }
  // Written again, the values stay (the text may not: a negative value that rounds to zero is
  // written "-0", read as 0 and then written "0").
  core::WriteCalibrationFile(v.files, kChannel, "THIRD.SAV", "TITLE", again, kColumns);
  core::CalibrationTable third;
  FUZZ_CHECK(core::ReadCalibrationFile(v.files, kChannel, "THIRD.SAV", kColumns, kStandard, third),
             "written twice, the table does not read back");
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    const core::CalibrationRow& a = again[i];
    const core::CalibrationRow& b = third[i];
    FUZZ_CHECK(a.potentiometer == b.potentiometer && a.field == b.field &&
                   a.bulkGain == b.bulkGain && a.anisotropyGain == b.anisotropyGain &&
                   a.flag == b.flag,
               "row " + std::to_string(i) +
                   " moved when written again: " + core::CalibrationRowLine(b, kColumns));
  }
  return 0;
}
