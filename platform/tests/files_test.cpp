#include "platform/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/runtime_error.h"
#include "platform/tests/error_code.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using testing::CodeOf;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "files_test_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    files_ = std::make_unique<Files>(root_.string());
  }
  void TearDown() override {
    files_.reset();
    fs::remove_all(root_);
  }

  void Put(const fs::path& relative, std::string_view bytes) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  std::string Get(const fs::path& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<std::string> NamesOnDisk() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  std::unique_ptr<Files> files_;
};

// A settings record as the programs write it: value, label field, "|", CR LF; with CP437 bytes.
const std::string kRecord2 =
    std::string(" 300 ") + std::string(20, ' ') + "ETALB\x81\xB3" + std::string(15, ' ') + "|\r\n";

TEST_F(FilesTest, RecordWrittenIntoAnEmptyFileReadsBackByteExact) {
  ASSERT_EQ(kRecord2.size(), 50u);
  files_->openRandom(3, "ROMIS.SAV", 50, RandomOpen::kCreateIfMissing);
  EXPECT_EQ(files_->length(3), 0);
  files_->putRecord(3, 2, kRecord2);
  EXPECT_EQ(files_->getRecord(3, 2), kRecord2);
  EXPECT_EQ(files_->getRecord(3, 1), std::string(50, '\0'));  // the gap
  EXPECT_EQ(files_->getRecord(3, 3), std::nullopt);           // beyond the end
  EXPECT_EQ(files_->length(3), 100);
  files_->close(3);
  EXPECT_EQ(Get("ROMIS.SAV"), std::string(50, '\0') + kRecord2);
}

TEST_F(FilesTest, PutRecordLeavesTheOtherRecordsAndGrowsOverAGap) {
  const std::string before = std::string(50, 'A') + std::string(50, 'B') + std::string(50, 'C');
  Put("ROMIS.SAV", before);
  files_->openRandom(3, "ROMIS.SAV", 50, RandomOpen::kMustExist);
  files_->putRecord(3, 2, kRecord2);
  files_->putRecord(3, 5, std::string(50, 'E'));
  files_->close(3);
  EXPECT_EQ(Get("ROMIS.SAV"), std::string(50, 'A') + kRecord2 + std::string(50, 'C') +
                                  std::string(50, '\0') + std::string(50, 'E'));
}

// A random file cut back loses what was written past the length, keeps the rest, and a file
// already that short is left alone; only random channels and lengths of 0 or more.
TEST_F(FilesTest, CutBackTakesBackWhatRecordsAddedPastALength) {
  Put("SITE.RAN", std::string(50, 'A') + std::string(20, 'B'));
  files_->openRandom(3, "SITE.RAN", 50, RandomOpen::kMustExist);
  files_->putRecord(3, 3, kRecord2);
  files_->cutBack(3, 70);
  EXPECT_EQ(files_->length(3), 70);
  EXPECT_EQ(files_->getRecord(3, 2), std::string(20, 'B') + std::string(30, '\0'));
  EXPECT_EQ(files_->getRecord(3, 3), std::nullopt);
  files_->cutBack(3, 200);
  EXPECT_EQ(files_->length(3), 70);
  EXPECT_EQ(CodeOf([&] { files_->cutBack(3, -1); }), ErrorCode::kIllegalFunctionCall);
  files_->cutBack(3, 0);
  files_->close(3);
  EXPECT_EQ(Get("SITE.RAN"), "");
  files_->openAppend(4, "SITE.ASC");
  EXPECT_EQ(CodeOf([&] { files_->cutBack(4, 0); }), ErrorCode::kBadFileMode);
}

TEST_F(FilesTest, PartialLastRecordComesBackWithAZeroTail) {
  // An operator's editor may drop the CR LF of the last settings line.
  Put("PAFA.SAV", std::string("       3       0       1"));
  files_->openRandom(2, "PAFA.SAV", 8, RandomOpen::kMustExist);
  EXPECT_EQ(files_->getRecord(2, 3), "       1");
  EXPECT_EQ(files_->getRecord(2, 4), std::nullopt);
  files_->close(2);

  Put("PAFA.SAV", std::string("       3       0    12"));
  files_->openRandom(2, "PAFA.SAV", 8, RandomOpen::kMustExist);
  EXPECT_EQ(files_->getRecord(2, 3), std::string("    12\0\0", 8));
}

TEST_F(FilesTest, MustExistRefusesAMissingFileAndCreatesNothing) {
  EXPECT_EQ(CodeOf([&] { files_->openRandom(3, "ROMIS.SAV", 50, RandomOpen::kMustExist); }),
            ErrorCode::kFileNotFound);
  EXPECT_FALSE(files_->isOpen(3));
  EXPECT_THAT(NamesOnDisk(), ::testing::IsEmpty());

  files_->openRandom(4, "SITE.RAN", 64, RandomOpen::kCreateIfMissing);
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("SITE.RAN"));
  EXPECT_EQ(files_->length(4), 0);
}

TEST_F(FilesTest, OutputWritesCrLfLinesAndReplacesTheFile) {
  Put("ROMIS.TMP", "an older and longer page\r\n");
  files_->openOutput(6, "ROMIS.TMP");
  files_->writeLine(6, "Specimen \x9A\xF8");
  files_->write(6, " 300 ");
  files_->writeLine(6, "A/m");
  files_->writeLine(6);
  files_->write(6, "\f");
  EXPECT_EQ(files_->length(6), 26);  // on disk at once
  files_->close(6);
  EXPECT_EQ(Get("ROMIS.TMP"), "Specimen \x9A\xF8\r\n 300 A/m\r\n\r\n\f");
}

TEST_F(FilesTest, AppendAddsToTheEndAndCreatesAMissingFile) {
  Put("THERV.LOG", "01-02-2024 10:00:00 -> New meas\r\n");
  files_->openAppend(11, "THERV.LOG");
  files_->writeLine(11, "01-02-2024 10:05:00 Execution failed");
  files_->close(11);
  EXPECT_EQ(Get("THERV.LOG"),
            "01-02-2024 10:00:00 -> New meas\r\n01-02-2024 10:05:00 Execution failed\r\n");

  files_->openAppend(7, "SITE.QB4");
  files_->writeLine(7, "note");
  files_->close(7);
  files_->openAppend(7, "SITE.QB4");
  files_->writeLine(7, "next");
  files_->close(7);
  EXPECT_EQ(Get("SITE.QB4"), "note\r\nnext\r\n");
}

// A file that ends in a line cut short (a program killed in the middle of a write) is cut back
// to its last whole line before the next one is appended: the fragment would otherwise be joined
// into a line that reads as other numbers. A page ended by its form feed alone is whole.
TEST_F(FilesTest, AppendCutsALineCutShortBackToTheLastWholeOne) {
  const std::string kLine =
      "  25.3   123.4     0.00 0.000           0        0        0     60"
      "        0\r\n";
  struct Case {
    const char* what;
    std::string before;
    std::string kept;
  } cases[] = {
      {"whole lines", kLine, kLine},
      {"a line cut after its first fields", kLine + "  26.0     12", kLine},
      {"a line without its line feed", kLine + kLine.substr(0, kLine.size() - 1), kLine},
      {"nothing whole at all", "  25.3   12", ""},
      {"a page ended by its form feed", "page\r\n\f", "page\r\n\f"},
      {"a page and half a line of the next", "page\r\n\fA12B      ANISO", "page\r\n\f"},
      {"a DOS end-of-file mark", kLine + "\x1a", kLine},
      {"empty", "", ""},
      {"a last line longer than a read", kLine + std::string(10000, 'x') + "\r\n" + "cut",
       kLine + std::string(10000, 'x') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("A.cur", c.before);
    files_->openAppend(5, "A.cur");
    files_->writeLine(5, "next");
    files_->close(5);
    EXPECT_EQ(Get("A.cur"), c.kept + "next\r\n");
  }
}

TEST_F(FilesTest, ReadLineTakesCrLfLfAndALastLineWithoutEnd) {
  Put("X.TXT", "one\r\n\r\ntwo\nth\xB3ree\rfour");
  files_->openInput(6, "X.TXT");
  std::vector<std::string> lines;
  while (!files_->atEnd(6)) lines.push_back(files_->readLine(6));
  EXPECT_THAT(lines, ::testing::ElementsAre("one", "", "two", "th\xB3ree", "four"));
  EXPECT_EQ(CodeOf([&] { files_->readLine(6); }), ErrorCode::kInputPastEnd);
  EXPECT_EQ(files_->length(6), 22);
}

TEST_F(FilesTest, EndOfFileComesAfterTheLastLineEndAndAtCtrlZ) {
  Put("EMPTY.cur", "");
  files_->openInput(5, "EMPTY.cur");
  EXPECT_TRUE(files_->atEnd(5));
  EXPECT_EQ(CodeOf([&] { files_->readLine(5); }), ErrorCode::kInputPastEnd);
  files_->close(5);

  Put("DOS.TXT", "last\r\n\x1A");  // as editors on the old machines left files
  files_->openInput(5, "DOS.TXT");
  EXPECT_FALSE(files_->atEnd(5));
  EXPECT_EQ(files_->readLine(5), "last");
  EXPECT_TRUE(files_->atEnd(5));
  EXPECT_EQ(files_->length(5), 7);
}

TEST_F(FilesTest, InputItemsReadACalibrationTable) {
  Put("CALQMB4M.SAV",
      "USER CALIBRATION : 300 A/m  01-02-2024  10:00:00\r\n"
      "  1    2.0  %1234.56789 N\r\n"
      "151  300.0    1.00000 U\r\n");
  files_->openInput(7, "calqmb4m.sav");
  EXPECT_EQ(files_->readLine(7), "USER CALIBRATION : 300 A/m  01-02-2024  10:00:00");
  std::vector<std::string> items;
  while (!files_->atEnd(7)) {
    for (int i = 0; i < 3; ++i) items.push_back(files_->readItem(7, ItemKind::kNumber));
    items.push_back(files_->readItem(7, ItemKind::kText));
  }
  EXPECT_THAT(items, ::testing::ElementsAre("1", "2.0", "%1234.56789", "N", "151", "300.0",
                                            "1.00000", "U"));
  EXPECT_EQ(CodeOf([&] { files_->readItem(7, ItemKind::kText); }), ErrorCode::kInputPastEnd);
}

TEST(ScanItem, SplitsNumbersAndTexts) {
  using K = ItemKind;
  struct Case {
    std::string bytes;
    std::vector<K> kinds;
    std::vector<std::optional<std::string>> items;
    bool atEndAfter;
  };
  const Case cases[] = {
      {"1.5,2.5", {K::kNumber, K::kNumber}, {"1.5", "2.5"}, true},
      {"  12   34  \r\n56", {K::kNumber, K::kNumber, K::kNumber}, {"12", "34", "56"}, true},
      {"1,,3", {K::kNumber, K::kNumber, K::kNumber}, {"1", "", "3"}, true},
      {"7 , 8\n", {K::kNumber, K::kNumber}, {"7", "8"}, true},
      {"\r\n\r\n  ", {K::kNumber}, {std::nullopt}, true},
      // A settings record: the value, then the label field with its "|".
      {" 300 " + std::string(20, ' ') + "ETALB" + std::string(17, ' ') + "|\r\n",
       {K::kNumber, K::kText},
       {"300", "ETALB" + std::string(17, ' ') + "|"},
       true},
      {"  ETALB  ,X", {K::kText, K::kText}, {"ETALB  ", "X"}, true},
      {"\"A, B\"  ,C\r\n", {K::kText, K::kText}, {"A, B", "C"}, true},
      {"\"lost quote\r\nNEXT", {K::kText, K::kText}, {"lost quote", "NEXT"}, true},
      {"N\r\n  2", {K::kText}, {"N"}, false},
      {"1E-06 -2.5D+03", {K::kNumber, K::kNumber}, {"1E-06", "-2.5D+03"}, true},
  };
  for (const Case& c : cases) {
    TextCursor cursor(c.bytes);
    for (std::size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(ScanItem(cursor, c.kinds[i]), c.items[i]) << c.bytes << " item " << i;
    }
    EXPECT_EQ(cursor.atEnd(), c.atEndAfter) << c.bytes;
  }
}

TEST_F(FilesTest, NamesAreFoundCaseBlindAndNewOnesKeptAsGiven) {
  Put("romis.sav", "a");
  Put("Data/x.ran", std::string(64, 'r'));
  files_->openInput(3, "ROMIS.SAV");
  EXPECT_EQ(files_->readLine(3), "a");
  files_->openRandom(4, "DATA\\X.RAN", 64, RandomOpen::kMustExist);
  EXPECT_EQ(files_->getRecord(4, 1), std::string(64, 'r'));
  files_->closeAll();

  // Replacing a file reaches the one already there instead of putting a twin beside it.
  files_->openOutput(6, "Romis.Sav");
  files_->writeLine(6, "b");
  files_->openAppend(5, "data\\SITE.ASC");
  files_->closeAll();
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("Data", "romis.sav"));
  EXPECT_EQ(Get("romis.sav"), "b\r\n");
  EXPECT_TRUE(fs::exists(root_ / "Data" / "SITE.ASC"));
}

TEST_F(FilesTest, PathFailuresCarryTheRuntimeErrorNumbers) {
  Put("Data/x.ran", "");
  struct Case {
    std::string what;
    std::function<void()> action;
    ErrorCode code;
  };
  const Case cases[] = {
      {"drive", [&] { files_->openOutput(4, "C:\\DATA\\X.RAN"); }, ErrorCode::kBadFileName},
      {"drive only", [&] { files_->listDirectory("C:"); }, ErrorCode::kBadFileName},
      {"wildcard", [&] { files_->kill("DATA\\*.RAN"); }, ErrorCode::kBadFileName},
      {"missing dir, input", [&] { files_->openInput(4, "NODIR\\X.SAV"); },
       ErrorCode::kPathNotFound},
      {"missing dir, output", [&] { files_->openOutput(4, "NODIR\\X.ASC"); },
       ErrorCode::kPathNotFound},
      {"missing dir, random",
       [&] { files_->openRandom(4, "NODIR\\X.RAN", 64, RandomOpen::kCreateIfMissing); },
       ErrorCode::kPathNotFound},
      {"missing dir, listing", [&] { files_->listDirectory("NODIR\\"); }, ErrorCode::kPathNotFound},
      {"missing file", [&] { files_->openInput(4, "DATA\\Y.RAN"); }, ErrorCode::kFileNotFound},
      {"missing file, kill", [&] { files_->kill("Y.RAN"); }, ErrorCode::kFileNotFound},
      {"directory as file", [&] { files_->openOutput(4, "DATA"); },
       ErrorCode::kPathFileAccessError},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.action), c.code) << c.what;
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("Data"));
  for (int ch = Files::kFirstChannel; ch <= Files::kLastChannel; ++ch)
    EXPECT_FALSE(files_->isOpen(ch));
}

TEST_F(FilesTest, ChannelMisuseCarriesTheRuntimeErrorNumbers) {
  Put("IN.TXT", "x\r\n");
  files_->openRandom(2, "PAFA.SAV", 8, RandomOpen::kCreateIfMissing);
  files_->openInput(6, "IN.TXT");
  files_->openOutput(7, "OUT.TXT");
  struct Case {
    std::string what;
    std::function<void()> action;
    ErrorCode code;
  };
  const Case cases[] = {
      {"channel 0", [&] { files_->openOutput(0, "A.TXT"); }, ErrorCode::kBadFileNameOrNumber},
      {"channel 16", [&] { files_->openOutput(16, "A.TXT"); }, ErrorCode::kBadFileNameOrNumber},
      {"not open", [&] { files_->writeLine(5, "x"); }, ErrorCode::kBadFileNameOrNumber},
      {"already open", [&] { files_->openInput(6, "IN.TXT"); }, ErrorCode::kFileAlreadyOpen},
      {"line from random", [&] { files_->readLine(2); }, ErrorCode::kBadFileMode},
      {"write to input", [&] { files_->write(6, "x"); }, ErrorCode::kBadFileMode},
      {"record from output", [&] { files_->getRecord(7, 1); }, ErrorCode::kBadFileMode},
      {"end test on output", [&] { files_->atEnd(7); }, ErrorCode::kBadFileMode},
      {"record 0", [&] { files_->putRecord(2, 0, "       0"); }, ErrorCode::kBadRecordNumber},
      {"short record", [&] { files_->putRecord(2, 1, "0"); }, ErrorCode::kIllegalFunctionCall},
      {"record length 0", [&] { files_->openRandom(3, "R.SAV", 0, RandomOpen::kCreateIfMissing); },
       ErrorCode::kIllegalFunctionCall},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.action), c.code) << c.what;
  EXPECT_EQ(files_->length(2), 0);
  EXPECT_EQ(files_->readLine(6), "x");  // the refused second open left channel 6 as it was
}

TEST_F(FilesTest, KillDeletesOneClosedFile) {
  Put("dummy", "");
  Put("Data/SITE.GED", "");
  files_->kill("DUMMY");
  files_->kill("data\\site.ged");
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("Data"));
  EXPECT_TRUE(fs::is_empty(root_ / "Data"));

  files_->openAppend(5, "A.cur");
  EXPECT_EQ(CodeOf([&] { files_->kill("A.CUR"); }), ErrorCode::kFileAlreadyOpen);
  files_->close(5);
  files_->kill("A.CUR");
  EXPECT_FALSE(files_->exists("A.cur"));
}

TEST_F(FilesTest, ExistsAnswersForFilesOnly) {
  Put("Data/x.ran", "");
  EXPECT_TRUE(files_->exists("DATA\\X.RAN"));
  EXPECT_FALSE(files_->exists("DATA\\Y.RAN"));
  EXPECT_FALSE(files_->exists("NODIR\\X.RAN"));
  EXPECT_FALSE(files_->exists("DATA"));
  EXPECT_EQ(CodeOf([&] { files_->exists("C:X.RAN"); }), ErrorCode::kBadFileName);
}

TEST_F(FilesTest, ListingShowsNamesAsOnDiskWithSizesAndFreeBytes) {
  Put("ROMIS.SAV", std::string(550, ' '));
  Put("calqmb4.sav", "t\r\n");
  Put(".hidden", "x");
  fs::create_directories(root_ / "DATA");
  const DirectoryListing listing = files_->listDirectory("");
  ASSERT_EQ(listing.entries.size(), 3u);
  EXPECT_EQ(listing.entries[0].name, "DATA");
  EXPECT_TRUE(listing.entries[0].isDirectory);
  EXPECT_EQ(listing.entries[1].name, "ROMIS.SAV");
  EXPECT_EQ(listing.entries[1].size, 550);
  EXPECT_FALSE(listing.entries[1].isDirectory);
  EXPECT_EQ(listing.entries[2].name, "calqmb4.sav");
  EXPECT_EQ(listing.entries[2].size, 3);
  EXPECT_GT(listing.freeBytes, 0u);

  const std::string dosDir = files_->currentDirectory() + "\\data\\";
  EXPECT_THAT(files_->listDirectory(dosDir).entries, ::testing::IsEmpty());
}

TEST_F(FilesTest, CurrentDirectoryInDosFormLeadsBackToItsFiles) {
  Put("PAFA.SAV", "       3");
  const std::string dos = files_->currentDirectory();
  EXPECT_EQ(dos.find('/'), std::string::npos);
  EXPECT_EQ(dos.front(), '\\');
  files_->openRandom(2, dos + "\\PAFA.SAV", 8, RandomOpen::kMustExist);
  EXPECT_EQ(files_->getRecord(2, 1), "       3");

  EXPECT_EQ(CodeOf([&] { Files((root_ / "nodir").string()); }), ErrorCode::kPathNotFound);
}

// A full disk in the middle of a record: the record is not half written, and a file the write
// grew is cut back, whatever part of the record the system took before it failed.
TEST_F(FilesTest, ARecordWriteThatFailsLeavesTheFileAsItWas) {
  const std::string image = std::string(50, 'A') + std::string(50, 'B');
  struct Case {
    const char* name;
    int record;
    std::size_t partialBytes;
    ErrorCode code;
  } cases[] = {
      {"replacing, nothing taken", 2, 0, ErrorCode::kDiskFull},
      {"replacing, half taken", 1, 25, ErrorCode::kDiskFull},
      {"growing, half taken", 3, 30, ErrorCode::kDiskFull},
      {"growing over a gap", 6, 10, ErrorCode::kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("ROMIS.SAV", image);
    files_->openRandom(3, "ROMIS.SAV", 50, RandomOpen::kMustExist);
    files_->failWrites("romis.sav", c.code, 0, c.partialBytes);  // any spelling of its name
    EXPECT_EQ(CodeOf([&] { files_->putRecord(3, c.record, kRecord2); }), c.code);
    EXPECT_EQ(Get("ROMIS.SAV"), image);
    // A disk that is full stays full; once there is room again the record goes in.
    EXPECT_EQ(CodeOf([&] { files_->putRecord(3, 1, kRecord2); }), c.code);
    files_->clearWriteFaults();
    files_->putRecord(3, c.record, kRecord2);
    EXPECT_EQ(files_->getRecord(3, c.record), kRecord2);
    files_->close(3);
  }
}

TEST_F(FilesTest, WriteFaultsStrikeTheNamedFileAfterTheWritesAllowed) {
  files_->openRandom(3, "ROMIS.SAV", 50, RandomOpen::kCreateIfMissing);
  files_->openOutput(6, "ROMIS.TMP");
  files_->failWrites("ROMIS.SAV", ErrorCode::kDiskFull, 2);
  files_->putRecord(3, 1, kRecord2);
  files_->writeLine(6, "another file is not touched");
  files_->putRecord(3, 2, kRecord2);
  EXPECT_EQ(CodeOf([&] { files_->putRecord(3, 3, kRecord2); }), ErrorCode::kDiskFull);
  EXPECT_EQ(files_->length(3), 100);
  files_->writeLine(6, "nor now");

  // Without a name every file fails, one created afterwards too.
  files_->failWrites("");
  files_->openAppend(7, "NEW.QB4");
  EXPECT_EQ(CodeOf([&] { files_->writeLine(7, "x"); }), ErrorCode::kDiskFull);
  EXPECT_EQ(CodeOf([&] { files_->writeLine(6, "x"); }), ErrorCode::kDiskFull);
  files_->closeAll();
  EXPECT_EQ(Get("ROMIS.TMP"), "another file is not touched\r\nnor now\r\n");
  EXPECT_EQ(Get("NEW.QB4"), "");
}

// A full disk in the middle of a line: the file ends with the last whole line, and the lines
// written once there is room again follow it directly.
TEST_F(FilesTest, ALineWriteThatFailsIsTakenBack) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "output");
    Put("BULK.TMP", "old line\r\n");
    if (append) {
      files_->openAppend(4, "BULK.TMP");
    } else {
      files_->openOutput(4, "BULK.TMP");
    }
    files_->writeLine(4, "first");
    files_->failWrites("BULK.TMP", ErrorCode::kDiskFull, 0, 3);
    EXPECT_EQ(CodeOf([&] { files_->writeLine(4, "second"); }), ErrorCode::kDiskFull);
    EXPECT_EQ(CodeOf([&] { files_->write(4, "third"); }), ErrorCode::kDiskFull);
    files_->clearWriteFaults();
    files_->writeLine(4, "fourth");
    files_->close(4);
    EXPECT_EQ(Get("BULK.TMP"), std::string(append ? "old line\r\n" : "") + "first\r\nfourth\r\n");
  }
}

// The same with the system's own short write: a file-size limit lets a write through up to the
// limit and refuses the rest (EFBIG), as a disk that fills up does.
TEST_F(FilesTest, ARealShortWriteIsTakenBackToo) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  if (before.rlim_max != RLIM_INFINITY && before.rlim_max < 120) GTEST_SKIP();
  Put("ROMIS.SAV", std::string(100, 'A'));
  files_->openRandom(3, "ROMIS.SAV", 50, RandomOpen::kMustExist);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 120;  // record 3 (bytes 101-150) only partly fits
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const ErrorCode code = CodeOf([&] { files_->putRecord(3, 3, kRecord2); });
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, previous);
  EXPECT_EQ(code, ErrorCode::kDiskFull);
  EXPECT_EQ(Get("ROMIS.SAV"), std::string(100, 'A'));
}

TEST_F(FilesTest, ClosingTwiceIsNoErrorAndCloseAllFreesEveryChannel) {
  files_->close(4);
  files_->openOutput(4, "BULK.TMP");
  files_->openRandom(2, "PAFA.SAV", 8, RandomOpen::kCreateIfMissing);
  files_->openAppend(Files::kLastChannel, "THERV.LOG");
  files_->writeLine(4, "row");
  files_->close(4);
  files_->close(4);
  EXPECT_FALSE(files_->isOpen(4));
  files_->closeAll();
  files_->closeAll();
  for (int ch = Files::kFirstChannel; ch <= Files::kLastChannel; ++ch)
    EXPECT_FALSE(files_->isOpen(ch));
  files_->openInput(4, "BULK.TMP");
  EXPECT_EQ(files_->readLine(4), "row");
}

// --- Whole-file replacement -------------------------------------------------------------

const std::string kOldTable = "FACTORY CALIBRATION : 300 A/m\r\n  0      2.0  150.00000 F\r\n";

// The name leads to the old file until the commit and to the whole new one after it; the new
// file keeps the old one's permissions, and nothing is left beside it.
TEST_F(FilesTest, AReplacementShowsOnlyAtItsCommit) {
  Put("CALQMB4.SAV", kOldTable);
  fs::permissions(root_ / "CALQMB4.SAV",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  files_->openReplacement(7, "calqmb4.sav");  // any spelling: the file on disk is replaced
  files_->writeLine(7, "USER CALIBRATION : 300 A/m");
  files_->write(7, "  0      2.0");
  EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
  files_->openInput(8, "CALQMB4.SAV");  // a reader meanwhile sees the old file
  EXPECT_EQ(files_->readLine(8), "FACTORY CALIBRATION : 300 A/m");
  files_->close(8);
  // The new file is hidden from the programs' listings and names.
  for (const DirectoryEntry& e : files_->listDirectory("").entries) {
    EXPECT_EQ(e.name, "CALQMB4.SAV");
  }
  EXPECT_EQ(files_->length(7), 40);
  files_->writeLine(7, "  7500.00000 U");
  files_->commitReplacement(7);
  EXPECT_FALSE(files_->isOpen(7));
  EXPECT_EQ(Get("CALQMB4.SAV"), "USER CALIBRATION : 300 A/m\r\n  0      2.0  7500.00000 U\r\n");
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV"));
  EXPECT_EQ(fs::status(root_ / "CALQMB4.SAV").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A name that is a link stays one: the file it leads to is replaced.
  Put("SHARED/CALQMB4M.SAV", kOldTable);
  fs::create_symlink(root_ / "SHARED" / "CALQMB4M.SAV", root_ / "CALQMB4M.SAV");
  files_->replaceWhole(7, "CALQMB4M.SAV", [&] { files_->writeLine(7, "shared"); });
  EXPECT_TRUE(fs::is_symlink(root_ / "CALQMB4M.SAV"));
  EXPECT_EQ(Get("SHARED/CALQMB4M.SAV"), "shared\r\n");
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV", "CALQMB4M.SAV", "SHARED"));
  files_->failWrites("CALQMB4M.SAV");  // by the name of the link
  EXPECT_EQ(CodeOf([&] {
              files_->replaceWhole(7, "CALQMB4M.SAV", [&] { files_->writeLine(7, "lost"); });
            }),
            ErrorCode::kDiskFull);
  EXPECT_EQ(Get("SHARED/CALQMB4M.SAV"), "shared\r\n");
  files_->clearWriteFaults();
  fs::remove(root_ / "CALQMB4M.SAV");
  fs::remove_all(root_ / "SHARED");

  // A file that was not there is created by its commit.
  files_->replaceWhole(7, "NEW.SAV", [&] { files_->writeLine(7, "first"); });
  EXPECT_EQ(Get("NEW.SAV"), "first\r\n");
}

// Everything that ends the channel before its commit leaves the old file as it was and takes
// the new one away: the channel closed, every channel closed at the program's end, the files
// layer gone, the writer leaving by an exception (an abandon, a failed write).
TEST_F(FilesTest, AReplacementThatIsNotCommittedLeavesTheOldFile) {
  struct Case {
    const char* what;
    std::function<void(Files&)> end;
  } cases[] = {
      {"close", [](Files& f) { f.close(7); }},
      {"closeAll", [](Files& f) { f.closeAll(); }},
      {"destroyed", [this](Files&) { files_ = std::make_unique<Files>(root_.string()); }},
      {"the writer throws",
       [](Files& f) {
         f.close(7);
         EXPECT_THROW(f.replaceWhole(7, "CALQMB4.SAV",
                                     [&] {
                                       f.writeLine(7, "half a table");
                                       throw std::runtime_error("abandoned");
                                     }),
                      std::runtime_error);
         EXPECT_FALSE(f.isOpen(7));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CALQMB4.SAV", kOldTable);
    files_->openReplacement(7, "CALQMB4.SAV");
    files_->writeLine(7, "half a table");
    c.end(*files_);
    EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV"));
    files_->openReplacement(7, "CALQMB4.SAV");  // the channel is free again
    files_->close(7);
  }
}

// A full disk or a failing device during a replacement, at any write or at the commit: the old
// file stays whole, and a replacement that lost a write can never be committed.
TEST_F(FilesTest, AReplacementThatFailsLeavesTheOldFile) {
  struct Case {
    const char* what;
    int after;            // writes that still go through
    std::size_t partial;  // bytes of the failing write that reach the disk
    ErrorCode code;
    bool retryAfterRoom;  // the disk has room again before the commit
  } cases[] = {
      {"the first line", 0, 0, ErrorCode::kDiskFull, false},
      {"half of the second line", 1, 4, ErrorCode::kDiskFull, false},
      {"a line lost, then room again", 1, 4, ErrorCode::kDiskFull, true},
      {"the commit", 3, 0, ErrorCode::kDeviceIoError, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CALQMB4.SAV", kOldTable);
    files_->clearWriteFaults();
    files_->failWrites("calqmb4.sav", c.code, c.after, c.partial);
    const ErrorCode code = CodeOf([&] {
      files_->replaceWhole(7, "CALQMB4.SAV", [&] {
        for (const char* line : {"title", "row 1", "row 2"}) {
          try {
            files_->writeLine(7, line);
          } catch (const FileError&) {
            if (!c.retryAfterRoom) throw;
            files_->clearWriteFaults();  // a writer that goes on as if nothing had happened
          }
        }
      });
    });
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(files_->isOpen(7));
    EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV"));
  }
  // Other files are not touched by the fault, nor do their writes count against it.
  files_->clearWriteFaults();
  files_->failWrites("CALQMB4.SAV", ErrorCode::kDiskFull, 1);
  files_->replaceWhole(6, "ROMIS.TMP", [&] { files_->writeLine(6, "page"); });
  EXPECT_EQ(Get("ROMIS.TMP"), "page\r\n");
  EXPECT_EQ(CodeOf([&] {
              files_->replaceWhole(7, "CALQMB4.SAV", [&] {
                files_->writeLine(7, "title");
                files_->writeLine(7, "row 1");
              });
            }),
            ErrorCode::kDiskFull);
  EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
}

// As a file open on a channel may not be deleted, it may not be replaced: the open fails, and so
// does a commit when the file was opened meanwhile; the reader goes on with the old file.
TEST_F(FilesTest, AFileOpenOnAnotherChannelIsNotReplaced) {
  Put("CALQMB4.SAV", kOldTable);
  files_->openInput(8, "CALQMB4.SAV");
  EXPECT_EQ(CodeOf([&] { files_->openReplacement(7, "CALQMB4.SAV"); }),
            ErrorCode::kFileAlreadyOpen);
  EXPECT_FALSE(files_->isOpen(7));
  files_->close(8);

  files_->openReplacement(7, "CALQMB4.SAV");
  files_->writeLine(7, "new table");
  files_->openRandom(3, "CALQMB4.SAV", 10, RandomOpen::kMustExist);
  EXPECT_EQ(CodeOf([&] { files_->commitReplacement(7); }), ErrorCode::kFileAlreadyOpen);
  EXPECT_FALSE(files_->isOpen(7));
  EXPECT_EQ(files_->getRecord(3, 1), kOldTable.substr(0, 10));
  files_->close(3);
  EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV"));

  // Only a replacement is committed; a directory is never replaced.
  files_->openOutput(6, "ROMIS.TMP");
  EXPECT_EQ(CodeOf([&] { files_->commitReplacement(6); }), ErrorCode::kBadFileMode);
  files_->close(6);
  fs::create_directory(root_ / "DATA");
  EXPECT_EQ(CodeOf([&] { files_->openReplacement(7, "DATA"); }), ErrorCode::kPathFileAccessError);
}

// The owner's write permission off is the old read-only attribute: every write refuses the file,
// for root too (a replacement would otherwise rename over it, and root may write anything), and
// the file stays as it was, bytes and mode. Reading it is no write.
TEST_F(FilesTest, AReadOnlyFileIsNeverWritten) {
  const fs::perms kReadOnly =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  struct Case {
    const char* what;
    std::function<void(Files&)> write;
  } cases[] = {
      {"replaced whole",
       [](Files& f) { f.replaceWhole(7, "CALQMB4.SAV", [&] { f.writeLine(7, "new"); }); }},
      {"opened for a replacement", [](Files& f) { f.openReplacement(7, "CALQMB4.SAV"); }},
      {"opened for output", [](Files& f) { f.openOutput(6, "CALQMB4.SAV"); }},
      {"opened for appending", [](Files& f) { f.openAppend(5, "CALQMB4.SAV"); }},
      {"opened as a random file",
       [](Files& f) { f.openRandom(3, "CALQMB4.SAV", 10, RandomOpen::kMustExist); }},
      {"made read-only between the open and the commit",
       [this](Files& f) {
         fs::permissions(root_ / "CALQMB4.SAV", fs::perms::owner_read | fs::perms::owner_write);
         f.openReplacement(7, "CALQMB4.SAV");
         f.writeLine(7, "new");
         fs::permissions(root_ / "CALQMB4.SAV", fs::perms::owner_read);
         f.commitReplacement(7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("CALQMB4.SAV", kOldTable);
    fs::permissions(root_ / "CALQMB4.SAV", kReadOnly);
    EXPECT_EQ(CodeOf([&] { c.write(*files_); }), ErrorCode::kPermissionDenied);
    for (int channel = Files::kFirstChannel; channel <= Files::kLastChannel; ++channel) {
      EXPECT_FALSE(files_->isOpen(channel)) << channel;
    }
    EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
    EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV"));
    fs::permissions(root_ / "CALQMB4.SAV", fs::perms::owner_read | fs::perms::owner_write);
  }
  fs::permissions(root_ / "CALQMB4.SAV", kReadOnly);
  files_->openInput(8, "CALQMB4.SAV");
  EXPECT_EQ(files_->readLine(8), "FACTORY CALIBRATION : 300 A/m");
  files_->close(8);
  // A file from outside read by its records: opened for them only, never written.
  files_->openRandom(10, "CALQMB4.SAV", 10, RandomOpen::kReadOnly);
  EXPECT_EQ(files_->getRecord(10, 1), kOldTable.substr(0, 10));
  EXPECT_EQ(CodeOf([&] { files_->putRecord(10, 1, std::string(10, ' ')); }),
            ErrorCode::kPermissionDenied);
  files_->close(10);
  EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
  EXPECT_EQ(CodeOf([&] { files_->openRandom(10, "SITE.GED", 64, RandomOpen::kReadOnly); }),
            ErrorCode::kFileNotFound);
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV"));
}

// A user who may not write a file (another owner's) in a directory that lets him create and
// rename files: the rename alone would have replaced it. Run as an unprivileged user in a child
// process, since only the system's own checks are at work there.
TEST_F(FilesTest, AFileTheUserMayNotWriteIsNotReplacedThroughItsDirectory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
  constexpr uid_t kNobody = 65534;
  Put("CALQMB4.SAV", kOldTable);  // root's, rw-r--r--
  fs::permissions(root_, fs::perms::all);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    int status = 3;
    try {
      Files files(root_.string());
      files.replaceWhole(7, "CALQMB4.SAV", [&] { files.writeLine(7, "new"); });
      status = 1;  // replaced
    } catch (const FileError& e) {
      status = e.code() == ErrorCode::kPermissionDenied ? 0 : 4;
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: no such user, 4: another error";
  EXPECT_EQ(Get("CALQMB4.SAV"), kOldTable);
  EXPECT_THAT(NamesOnDisk(), ::testing::ElementsAre("CALQMB4.SAV"));
}

// What a replacement killed before its commit leaves (a hidden new file named after its process)
// goes when a program starts again; a new file of a process that still runs stays, and so does
// everything else in the directory.
TEST_F(FilesTest, NewFilesOfKilledReplacementsAreRemovedAtStart) {
  const std::string dead = "999999999";  // beyond any process number the system gives
  const std::string alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {
      ".CALQMB4.SAV." + dead + "-1.new",
      ".ROMIS.TMP." + dead + "-12.new",
      ".mmddhhmm.B34." + dead + "-3.new",
  };
  const std::vector<std::string> kept = {
      ".CALQMB4.SAV." + alive + "-1.new",  // another program at work here
      ".CALQMB4.SAV.new",
      ".x." + dead + ".new",
      "..1-1.new",
      ".profile",
      "CALQMB4.SAV",
      "CALQMB4.SAV." + dead + "-1.new",  // not hidden: no name of ours
  };
  for (const std::string& name : stale) Put(name, "half");
  for (const std::string& name : kept) Put(name, "keep");
  fs::create_directory(root_ / ("." + std::string("DIR.") + dead + "-1.new"));
  Put("DATA/.SITE.QB4." + dead + "-1.new", "half");

  files_->openReplacement(7, "POSIM.TMP");  // this program's own, at work
  files_->removeStaleReplacements();
  std::vector<std::string> expected = kept;
  expected.push_back(".DIR." + dead + "-1.new");
  expected.push_back("DATA");
  for (const auto& e : fs::directory_iterator(root_)) {
    const std::string name = e.path().filename();
    if (name.starts_with(".POSIM.TMP.")) expected.push_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesOnDisk(), expected);
  files_->writeLine(7, "page");
  files_->commitReplacement(7);
  EXPECT_EQ(Get("POSIM.TMP"), "page\r\n");

  // Another directory when it is named.
  files_->removeStaleReplacements("DATA");
  EXPECT_TRUE(fs::is_empty(root_ / "DATA"));
}

}  // namespace
}  // namespace platform
