/*
 * Checks reading and writing of numbered 50-byte records, each a value and a label, in the
 * settings file named by the library. The fixture sets the file name and channel that both calls
 * rely on, and reads or replaces the file directly on disk, so the tests see the real bytes.
 * Reading either delivers both outputs or raises FileError and leaves them alone. A failed write
 * leaves the file as it was.
 */
#include "measurement_library/tzani12/settings_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace measurement {
namespace {

class SettingsRecords : public ::testing::Test {
 protected:
  SettingsRecords() : lib(v.pc) {
    lib.settingsFileName = "ROMIS.SAV";
    lib.settingsChannel = 3;
  }
  // Reads through a stream of its own while the library may still hold the file open, so it sees
  // just what has reached the disk.
  std::string fileBytes() const {
    std::ifstream in(v.dir.file("ROMIS.SAV"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Replaces the whole file; earlier records are gone.
  void writeFile(const std::string& bytes) const {
    std::ofstream(v.dir.file("ROMIS.SAV"), std::ios::binary) << bytes;
  }

  platform::testing::VirtualPc v;
  Library lib;
};

// Columns 1 to 25 hold the value, 26 to 47 the label, and a bar with the line end makes 50. A
// positive number starts with a blank where the minus would stand: " 300" and 21 blanks fill the
// value field.
TEST_F(SettingsRecords, WriteLaysOutTheRecordByteForByte) {
  WriteSettingsRecord(lib, 1, 1, "COM PORT");
  // Record 3 is written before record 2, so the file has to grow past a record that does not exist
  // yet.
  WriteSettingsRecord(lib, 3, -1.5e-6f, "GAINB");
  std::string record1 = fileBytes().substr(0, 50);
  WriteSettingsRecord(lib, 2, 300, "ETALB");
  std::string bytes = fileBytes();
  // Stops the test here if the file is short, because substr throws when it starts beyond the end.
  ASSERT_EQ(bytes.size(), 150u);
  EXPECT_EQ(bytes.substr(50, 50),
            " 300" + std::string(21, ' ') + "ETALB" + std::string(17, ' ') + "|\r\n");
  EXPECT_EQ(bytes.substr(0, 50), record1);  // the others untouched
  EXPECT_EQ(bytes.substr(100, 50),
            "-1.5E-06" + std::string(17, ' ') + "GAINB" + std::string(17, ' ') + "|\r\n");
}

// A value and label to write, the text expected at the start of the record, and the label expected
// back.
struct RoundTrip {
  float value;
  const char* label;
  const char* valueText;  // columns 1.. of the record
  const char* labelBack;
};

TEST_F(SettingsRecords, ValuesAndLabelsComeBack) {
  // The blank at the end of each value text shows that the number stops there. The label field has
  // 22 columns, so the label of thirty characters comes back cut to 22.
  const RoundTrip cases[] = {
      {300, "ETALB", " 300 ", "ETALB"},
      {0.5f, "HOLDER", " .5 ", "HOLDER"},
      {-1.5e-6f, "HOLDERC", "-1.5E-06 ", "HOLDERC"},
      {-20, "DELTA", "-20 ", "DELTA"},
      {8.88888f, "ACT VOL", " 8.88888 ", "ACT VOL"},
      {1, "A LABEL OF THIRTY CHARACTERS..", " 1 ", "A LABEL OF THIRTY CHAR"},
  };
  std::int16_t n = 1;
  for (const RoundTrip& c : cases) {
    WriteSettingsRecord(lib, n, c.value, c.label);
    // Records count from 1, so record n starts at byte (n - 1) * 50.
    std::string record = fileBytes().substr((n - 1) * 50, 50);
    EXPECT_EQ(record.substr(0, std::string(c.valueText).size()), c.valueText) << c.label;
    float value = 0;
    std::string label;
    ReadSettingsRecord(lib, n, value, label);
    EXPECT_EQ(value, c.value) << c.label;
    EXPECT_EQ(label, c.labelBack);
    ++n;
  }
}

// Fields need not stand in their columns: a comma or blanks may separate them, a line end may
// follow the label directly, and D is accepted as the exponent letter. Both records are padded to
// 50 bytes (11 + 39 and 14 + 36) so that the second starts where it is looked for.
TEST_F(SettingsRecords, HandEditedRecordsAreRead) {
  writeFile(std::string("300,ETALB\r\n").append(39, ' ') + std::string("3.5D-03  GAINA") +
            std::string(36, ' '));
  float value = 0;
  std::string label;
  ReadSettingsRecord(lib, 1, value, label);
  EXPECT_EQ(value, 300.0f);
  EXPECT_EQ(label, "ETALB");
  ReadSettingsRecord(lib, 2, value, label);
  EXPECT_EQ(value, 3.5e-3f);
  EXPECT_EQ(label, "GAINA");
}

TEST_F(SettingsRecords, BadFilesRaiseTheFileErrorAndReadingCreatesNothing) {
  float value = 7;
  std::string label = "kept";
  EXPECT_THROW(ReadSettingsRecord(lib, 1, value, label), platform::FileError);
  EXPECT_FALSE(std::filesystem::exists(v.dir.file("ROMIS.SAV")));

  writeFile("");  // empty
  EXPECT_THROW(ReadSettingsRecord(lib, 1, value, label), platform::FileError);
  writeFile(" 1   COM");  // short
  EXPECT_THROW(ReadSettingsRecord(lib, 1, value, label), platform::FileError);
  writeFile(EncodeSettingsRecord(1, "COM") + std::string(50, ' '));  // blank record 2
  EXPECT_THROW(ReadSettingsRecord(lib, 2, value, label), platform::FileError);
  writeFile("abc" + std::string(47, ' '));  // no number
  EXPECT_THROW(ReadSettingsRecord(lib, 1, value, label), platform::FileError);
  // Checked once after five failed reads: none of them may have touched the outputs.
  EXPECT_EQ(value, 7);
  EXPECT_EQ(label, "kept");
}

// A value no single can hold is as damaged as no value: the same file error, nothing changed.
TEST_F(SettingsRecords, NumbersNoSingleHoldsAreDamage) {
  const std::string good = EncodeSettingsRecord(1, "COM PORT");
  // A single ends near 3.4028235E+38. The texts go past it narrowly, past the range of a double,
  // on the negative side, and with an exponent of fourteen digits.
  for (const char* text : {" 1E39", "4.4E999", "-3.5D+38", "1E99999999999999"}) {
    std::string bad = text;
    // Pads the number to its 25 columns, so the record is well formed apart from its value.
    bad.resize(25, ' ');
    bad += "GAIN" + std::string(18, ' ') + "|\r\n";
    writeFile(good + bad);
    // Reset in each round, because the read of record 1 below overwrites both.
    float value = 7;
    std::string label = "kept";
    EXPECT_THROW(ReadSettingsRecord(lib, 2, value, label), platform::FileError) << text;
    EXPECT_EQ(value, 7) << text;
    EXPECT_EQ(label, "kept");
    ReadSettingsRecord(lib, 1, value, label);  // the others are still read
    EXPECT_EQ(value, 1);
  }
  // The largest values a single holds are read.
  writeFile(" 3.402823E+38" + std::string(12, ' ') + "BIG" + std::string(19, ' ') + "|\r\n");
  float value = 0;
  std::string label;
  ReadSettingsRecord(lib, 1, value, label);
  EXPECT_EQ(value, 3.402823e38f);
}

// A full disk while a record is written: the FileError comes out and the file is as it was.
TEST_F(SettingsRecords, AFailedWriteKeepsTheFileAsItWas) {
  WriteSettingsRecord(lib, 1, 1, "COM PORT");
  WriteSettingsRecord(lib, 2, 300, "ETALB");
  const std::string before = fileBytes();
  // Covers a write that fails at once and one that stops 20 bytes in, partway through a record.
  for (std::size_t partial : {0u, 20u}) {
    v.files.failWrites("ROMIS.SAV", platform::ErrorCode::kDiskFull, 0, partial);
    // Record 2 exists and would be overwritten; record 3 would extend the file. Neither its
    // contents nor its length may change.
    EXPECT_THROW(WriteSettingsRecord(lib, 2, 310, "ETALB"), platform::FileError);
    EXPECT_THROW(WriteSettingsRecord(lib, 3, 0.9f, "GAINB"), platform::FileError);
    EXPECT_EQ(fileBytes(), before);
    v.files.clearWriteFaults();
  }
  float value = 0;
  std::string label;
  // The old 300 must be read, not the 310 that failed to be written.
  ReadSettingsRecord(lib, 2, value, label);
  EXPECT_EQ(value, 300);

  // A file the write would have created is not left behind empty.
  lib.settingsFileName = "NEW.SAV";
  v.files.failWrites("");
  EXPECT_THROW(WriteSettingsRecord(lib, 1, 1, "COM PORT"), platform::FileError);
  EXPECT_FALSE(std::filesystem::exists(v.dir.file("NEW.SAV")));
}

TEST_F(SettingsRecords, EveryAccessSeesTheFileOnDisk) {
  WriteSettingsRecord(lib, 1, 2, "COM");
  // The channel is still open from the write above, so a reader relying on data kept from then
  // would return 2 instead of 4.
  writeFile(EncodeSettingsRecord(4, "COM"));  // changed behind the program's back
  float value = 0;
  std::string label;
  ReadSettingsRecord(lib, 1, value, label);
  EXPECT_EQ(value, 4.0f);
  EXPECT_TRUE(v.files.isOpen(3));  // left open between accesses
}

}  // namespace
}  // namespace measurement
