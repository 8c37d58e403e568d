/*
 * Holds the calibration file to its byte layout and to its behaviour on failure. Tables built in
 * memory are written through the virtual PC's files, compared as raw bytes and read back; damaged
 * files are written directly, past the writer, to try the reader alone. Writer and reader must be
 * given the same gain columns, and both must leave their channel closed however they end.
 */
#include "rotator/core/calibration_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/tests/virtual_pc.h"

namespace core {
namespace {

// Both gains fall as the field rises, from 1 and 1.25 at 300 A/m to 0.66667 and 0.83333 at 450
// A/m. The flag is the caller's, so a test can tell two tables apart after a failed write.
CalibrationTable NominalTable(char flag) {
  CalibrationTable t;
  for (int i = 1; i <= kFieldSteps; ++i) {
    t[i].field = NominalField(i);
    t[i].potentiometer = PotentiometerValue(t[i].field);
    t[i].bulkGain = 1.0f * 300 / t[i].field;
    t[i].anisotropyGain = 1.25f * 300 / t[i].field;
    t[i].flag = flag;
  }
  return t;
}

std::string Slurp(const std::string& path) {
  // Binary mode keeps each CR LF as two bytes, which the size checks count.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CalibrationFile, TitleAndRowsAreLaidOutByTheirMasks) {
  EXPECT_EQ(CalibrationTitleLine("USER CALIBRATION", 300, "12-21-2026", "09:30:05"),
            "USER CALIBRATION : 300 A/m  12-21-2026  09:30:05");
  CalibrationRow row{150, 300, 1.0f, 1.25f, 'U'};
  EXPECT_EQ(CalibrationRowLine(row, GainColumns::kTwo), "150    300.0    1.00000    1.25000 U");
  EXPECT_EQ(CalibrationRowLine(row, GainColumns::kTwo).size(), 36u);
  EXPECT_EQ(CalibrationRowLine(row, GainColumns::kOne), "150    300.0    1.00000 U");
  // 1234.5 has one digit too many before the point, so a percent sign is put in front and the row
  // grows from 36 to 38 characters instead of losing digits.
  CalibrationRow wide{0, 2, 1234.5f, 0.001f, 'N'};
  EXPECT_EQ(CalibrationRowLine(wide, GainColumns::kTwo), "  0      2.0  %1234.50000    0.00100 N");
}

TEST(CalibrationFile, WrittenFileReadsBackWithItsLoadColumn) {
  platform::testing::VirtualPc v;
  CalibrationTable written = NominalTable('U');
  WriteCalibrationFile(v.files, 7, "CALQMB4.SAV", "USER CALIBRATION : 300 A/m  x  y", written,
                       GainColumns::kTwo);
  std::string bytes = Slurp(v.dir.file("CALQMB4.SAV"));
  // A row is 36 characters and its line end, 38 bytes, for each of the 21 steps.
  EXPECT_EQ(bytes.size(), std::string("USER CALIBRATION : 300 A/m  x  y\r\n").size() + 21 * 38);
  EXPECT_EQ(bytes.substr(bytes.size() - 38), "226    450.0    0.66667    0.83333 U\r\n");
  EXPECT_FALSE(v.files.isOpen(7));

  CalibrationTable read;
  ASSERT_TRUE(ReadCalibrationFile(v.files, 7, "CALQMB4.SAV", GainColumns::kTwo, 2e-3f, read));
  EXPECT_FALSE(v.files.isOpen(7));
  EXPECT_EQ(read[18].potentiometer, 150);
  EXPECT_EQ(read[18].field, 300);
  EXPECT_EQ(read[18].bulkGain, 1.0f);
  EXPECT_EQ(read[18].anisotropyGain, 1.25f);
  EXPECT_EQ(read[18].flag, 'U');
  // This value is not in the file: it is the 2e-3 handed to the reader.
  EXPECT_EQ(read[18].factoryBulkReading, 2e-3f);
  // The file keeps five decimals, so 300 / 450 comes back as 0.66667 and not as the gain that was
  // written.
  EXPECT_EQ(read[21].bulkGain, 0.66667f);
}

// A full disk at any line of the table, or at its commit: the old table stays whole and
// readable.
TEST(CalibrationFile, AWriteThatFailsLeavesTheOldTable) {
  // The title and 21 rows are 22 writes, so 0 to 21 fail at one of them and 22 lets them all
  // through and fails at the commit.
  for (int after = 0; after <= 1 + kFieldSteps; ++after) {
    SCOPED_TRACE(after);
    platform::testing::VirtualPc v;
    WriteCalibrationFile(v.files, 7, "CALQMB4.SAV", "FACTORY CALIBRATION : 300 A/m  x  y",
                         NominalTable('F'), GainColumns::kTwo);
    const std::string before = Slurp(v.dir.file("CALQMB4.SAV"));
    v.files.failWrites("CALQMB4.SAV", platform::ErrorCode::kDiskFull, after, 5);
    EXPECT_THROW(WriteCalibrationFile(v.files, 7, "CALQMB4.SAV", "USER CALIBRATION : 300 A/m",
                                      NominalTable('U'), GainColumns::kTwo),
                 platform::FileError);
    // The channel must be free again after the exception, or the read below could not open the
    // file on 7.
    EXPECT_FALSE(v.files.isOpen(7));
    EXPECT_EQ(Slurp(v.dir.file("CALQMB4.SAV")), before);
    CalibrationTable read;
    EXPECT_TRUE(ReadCalibrationFile(v.files, 7, "CALQMB4.SAV", GainColumns::kTwo, 1, read));
    EXPECT_EQ(read[1].flag, 'F');
  }
}

TEST(CalibrationFile, DamagedFilesAreRefused) {
  platform::testing::VirtualPc v;
  std::string title = "FACTORY CALIBRATION : 300 A/m  01-01-2026  10:00:00\r\n";
  std::string rows;
  for (int i = 1; i <= kFieldSteps; ++i) {
    rows += CalibrationRowLine(NominalTable('F')[i], GainColumns::kTwo) + "\r\n";
  }
  std::string oneRow = rows.substr(0, 38);
  struct Case {
    const char* what;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"good", title + rows, true},
      {"blank lines after the last row", title + rows + "\r\n  \r\n", true},
      {"20 rows", title + rows.substr(38), false},
      {"22 rows", title + rows + oneRow, false},
      {"empty", "", false},
      {"title only", title, false},
      {"a letter in a number", title + "15x" + rows.substr(3), false},
      {"row cut short", title + rows.substr(0, rows.size() - 10), false},
      // A gain no single can hold would make every result infinite.
      {"a gain of 1E39", title + rows.substr(0, 12) + "  1E39" + rows.substr(23), false},
      {"a field of 4.4E999", title + "  0  4.4E999" + rows.substr(12), false},
      // A row whose flag is an empty text is no calibrated step (written back it would not read).
      {"a row without its flag", title + rows.substr(0, 35) + "\"\"" + rows.substr(36), false},
  };
  // The cuts follow the row's columns: the potentiometer value in characters 0 to 2, the field up
  // to 11, the bulk gain from 12 to 22 and the flag at 35. 1E39 is beyond a single's largest value
  // of about 3.4E38, and 4.4E999 is beyond a double's too.
  for (const Case& c : cases) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the reader opens the file.
    std::ofstream(v.dir.file("CALQMB4.SAV"), std::ios::binary) << c.bytes;
    CalibrationTable t;
    EXPECT_EQ(ReadCalibrationFile(v.files, 7, "CALQMB4.SAV", GainColumns::kTwo, 1, t), c.ok)
        << c.what;
    EXPECT_FALSE(v.files.isOpen(7)) << c.what;
  }
  CalibrationTable t;
  EXPECT_FALSE(ReadCalibrationFile(v.files, 7, "MISSING.SAV", GainColumns::kTwo, 1, t));
}

}  // namespace
}  // namespace core
