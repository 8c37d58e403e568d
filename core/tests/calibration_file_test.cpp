/*
 * Checks the calibration table on its way from memory to text and back, together with the refusals
 * that keep a bad table out of use. NominalTable supplies good rows, WriteCalibrationFile puts
 * them into a virtual PC's directory, and the result is examined either as raw bytes through Slurp
 * or as a table through ReadCalibrationFile. RowReadsBack and FirstRowNotReadBack are held to the
 * same rule as the reader: what the writer produces must be accepted again. File access goes over
 * channel 7, which has to be closed after success and failure alike because the next call opens it
 * again.
 */
#include "core/calibration_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "platform/tests/virtual_pc.h"

namespace core {
namespace {

// Steps count from 1, and both gains follow from the field, so that field times gain is 300 for
// bulk and 375 for anisotropy. Step 18 (300) gets 1 and 1.25, which decimals hold exactly; step 21
// (450) gets 0.66667 and 0.83333 once rounded to the row's five decimals.
CalibrationTable NominalTable(char flag) {
  CalibrationTable t;
  for (int i = 1; i <= kFieldSteps; ++i) {
    t[i].field = NominalField(i);
    // Derived from the field, which must therefore be set first: 300 gives 150, 450 gives 226.
    t[i].potentiometer = PotentiometerValue(t[i].field);
    t[i].bulkGain = 1.0f * 300 / t[i].field;
    t[i].anisotropyGain = 1.25f * 300 / t[i].field;
    t[i].flag = flag;
  }
  return t;
}

// Binary mode keeps each CR LF as two bytes, which the size checks count. A file that cannot be
// opened comes back as an empty string.
std::string Slurp(const std::string& path) {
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
  // 1234.5 needs four digits before the point where the mask has three. As in BASIC's PRINT USING,
  // the number is then printed whole behind a percent sign, which pushes the later columns two
  // places to the right.
  CalibrationRow wide{0, 2, 1234.5f, 0.001f, 'N'};
  EXPECT_EQ(CalibrationRowLine(wide, GainColumns::kTwo), "  0      2.0  %1234.50000    0.00100 N");
}

TEST(CalibrationFile, WrittenFileReadsBackWithItsLoadColumn) {
  platform::testing::VirtualPc v;
  CalibrationTable written = NominalTable('U');
  WriteCalibrationFile(v.files, 7, "CALQMB4.SAV", "USER CALIBRATION : 300 A/m  x  y", written,
                       GainColumns::kTwo);
  std::string bytes = Slurp(v.dir.file("CALQMB4.SAV"));
  // A two-gain row is 36 characters plus CR LF, 38 bytes, and there are 21 of them: 798 bytes
  // after the title line.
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
  // The reading passed to the reader is not in the file; at the 300 A/m step it comes back
  // unchanged.
  EXPECT_EQ(read[18].factoryBulkReading, 2e-3f);
  // 300 / 450 returns as the five decimals written, not as the quotient that was in memory.
  EXPECT_EQ(read[21].bulkGain, 0.66667f);
}

// A full disk at any line of the table, or at its commit: the old table stays whole and
// readable.
TEST(CalibrationFile, AWriteThatFailsLeavesTheOldTable) {
  // The title and 21 rows make 22 writes: 0 fails the title, 1 to 21 fail a row, and 22 lets every
  // line through so that the commit fails.
  for (int after = 0; after <= 1 + kFieldSteps; ++after) {
    SCOPED_TRACE(after);
    platform::testing::VirtualPc v;
    WriteCalibrationFile(v.files, 7, "CALQMB4.SAV", "FACTORY CALIBRATION : 300 A/m  x  y",
                         NominalTable('F'), GainColumns::kTwo);
    const std::string before = Slurp(v.dir.file("CALQMB4.SAV"));
    // Armed only after the old table is on disk, or the first write would fail instead.
    v.files.failWrites("CALQMB4.SAV", platform::ErrorCode::kDiskFull, after, 5);
    EXPECT_THROW(WriteCalibrationFile(v.files, 7, "CALQMB4.SAV", "USER CALIBRATION : 300 A/m",
                                      NominalTable('U'), GainColumns::kTwo),
                 platform::FileError);
    EXPECT_FALSE(v.files.isOpen(7));
    EXPECT_EQ(Slurp(v.dir.file("CALQMB4.SAV")), before);
    CalibrationTable read;
    EXPECT_TRUE(ReadCalibrationFile(v.files, 7, "CALQMB4.SAV", GainColumns::kTwo, 1, read));
    EXPECT_EQ(read[1].flag, 'F');
  }
}

// What the writer's row gives back through the reader's scanner, for the rows a calibration
// may produce and those it must not write.
TEST(CalibrationFile, ARowReadsBackOnlyWithinItsMasksAndWithAFlagTheReaderSees) {
  // Singles just below 1000 lie about 0.00006 apart, so 999.999996f is stored as 1000 and needs a
  // fourth digit before the point. 999.99994f stays below 1000 and still fits.
  const CalibrationRow good{150, 300, 1.0f, 1.25f, 'U'};
  struct Case {
    const char* what;
    CalibrationRow row;
    bool two, one;  // reads back with two gain columns, with one
  } cases[] = {
      {"a calibrated row", good, true, true},
      {"the widest values", {999, 99999.9f, 999.99994f, 999.99994f, 'F'}, true, true},
      {"the most negative values", {-99, -9999.9f, -99.99999f, -99.99999f, 'N'}, true, true},
      {"a gain past its mask", {0, 2, 1191488.375f, 1, 'F'}, false, false},
      {"a gain that rounds past it", {0, 2, 999.999996f, 1, 'F'}, false, false},
      {"an anisotropy gain past it", {0, 2, 1, 1000, 'F'}, false, true},
      {"a field past its mask", {0, 100000, 1, 1, 'F'}, false, false},
      {"an infinite gain", {0, 2, std::numeric_limits<float>::infinity(), 1, 'F'}, false, false},
      {"a blank flag", {150, 300, 1, 1, ' '}, false, false},
      {"a comma for a flag", {150, 300, 1, 1, ','}, false, false},
      {"a quote for a flag", {150, 300, 1, 1, '"'}, false, false},
      {"a Ctrl+Z for a flag", {150, 300, 1, 1, '\x1a'}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RowReadsBack(c.row, GainColumns::kTwo), c.two);
    // The one-gain row leaves the anisotropy gain out, so a value of 1000 there spoils only the
    // two-gain form.
    EXPECT_EQ(RowReadsBack(c.row, GainColumns::kOne), c.one);
    CalibrationTable t = NominalTable('U');
    t[7] = c.row;
    // Row 7 is the only one replaced, so it must be the one reported; 0 can mean "none" because
    // steps start at 1.
    EXPECT_EQ(FirstRowNotReadBack(t, GainColumns::kTwo), c.two ? 0 : 7);
  }
}

TEST(CalibrationFile, DamagedFilesAreRefused) {
  platform::testing::VirtualPc v;
  std::string title = "FACTORY CALIBRATION : 300 A/m  01-01-2026  10:00:00\r\n";
  std::string rows;
  for (int i = 1; i <= kFieldSteps; ++i) {
    rows += CalibrationRowLine(NominalTable('F')[i], GainColumns::kTwo) + "\r\n";
  }
  // The splices below rely on the row's columns, counted from 0: potentiometer 0 to 2, field 3 to
  // 11, bulk gain 12 to 22, anisotropy gain 23 to 33, flag at 35, CR LF at 36. A changed mask
  // moves them all.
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
      // Rows the writer could not give back as they were read: the next calibration would write
      // the table in a form that every later start refuses.
      {"a quoted flag", title + rows.substr(0, 35) + "\"F\"" + rows.substr(36), true},
      {"a quoted flag with a blank first", title + rows.substr(0, 35) + "\" F\"" + rows.substr(36),
       false},
      {"a quoted comma for a flag", title + rows.substr(0, 35) + "\",\"" + rows.substr(36), false},
      {"a gain too wide for its mask", title + rows.substr(0, 12) + "  1234.5" + rows.substr(23),
       false},
      {"a gain that rounds past its mask",
       title + rows.substr(0, 12) + "  999.999996" + rows.substr(23), false},
      {"the widest gain", title + rows.substr(0, 12) + "  999.99994" + rows.substr(23), true},
      {"a field too wide for its mask", title + "  0  123456.7" + rows.substr(12), false},
      {"a potentiometer value too wide", title + "1000" + rows.substr(3), false},
      {"a negative gain within its mask", title + rows.substr(0, 12) + "  -99.5" + rows.substr(23),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the reader opens the file.
    std::ofstream(v.dir.file("CALQMB4.SAV"), std::ios::binary) << c.bytes;
    CalibrationTable t;
    EXPECT_EQ(ReadCalibrationFile(v.files, 7, "CALQMB4.SAV", GainColumns::kTwo, 1, t), c.ok);
    EXPECT_FALSE(v.files.isOpen(7));
    if (!c.ok) continue;
    // Every table that reads is written and read back as itself, to the digits of the rows.
    EXPECT_EQ(FirstRowNotReadBack(t, GainColumns::kTwo), 0);
    WriteCalibrationFile(v.files, 7, "AGAIN.SAV", "TITLE", t, GainColumns::kTwo);
    CalibrationTable again;
    ASSERT_TRUE(ReadCalibrationFile(v.files, 7, "AGAIN.SAV", GainColumns::kTwo, 1, again));
    for (int i = 1; i <= kFieldSteps; ++i) {
      EXPECT_EQ(CalibrationRowLine(again[i], GainColumns::kTwo),
                CalibrationRowLine(t[i], GainColumns::kTwo))
          << i;
    }
  }
  CalibrationTable t;
  // A missing file gives false like a damaged one, not an exception.
  EXPECT_FALSE(ReadCalibrationFile(v.files, 7, "MISSING.SAV", GainColumns::kTwo, 1, t));
}

}  // namespace
}  // namespace core
