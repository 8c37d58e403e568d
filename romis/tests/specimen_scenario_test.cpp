// The specimen chain of ROMIS driven by key scripts against the simulated bridge: F1 to F4
// measured, F5 " Eval ", the data files, the name, the orientation from the geological file
// (a committed fixture), the memo-book or none, the page in the viewer, the outputs. The files
// the run leaves are read back byte by byte: the .RAN record holds what the page shows, the
// .ASC file holds the page, the printer got it indented. Then the files that are damaged or
// taken by another job, the orientation parameters changed meanwhile, the disk that is full.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anisotropy/data_files.h"
#include "anisotropy/specimen_records.h"
#include "anisotropy/tests/specimen_chain_checks.h"
#include "platform/control.h"
#include "platform/tests/virtual_pc.h"
#include "romis/specimen.h"
#include "romis/tests/romis_rig.h"

namespace romis {
namespace {

// The chain's shared checks, files and key scripts.
using namespace anisotropy::testing;
using testing::RomisRig;

const std::string kGeologicalFixture =
    std::string(QMB_SOURCE_DIR) + "/anisotropy/tests/data/SITE.GED";

// --- Key scripts ---

std::string Measure() {
  return "wait \"5 Field\"\nkey F1\nwait \"1 *Ax1\"\nkey F2\nwait \"2 *Ax2\"\nkey F3\n"
         "wait \"3 *Ax3\"\nkey F4\nwait \"4*TSus3\"\nkey F5\n";
}

constexpr const char* kStart = "timeout 300\n";

// --- The whole road ---

TEST(RomisSpecimenChain, GeologicalFileToRecordPageAndPrintout) {
  RomisRig rig;
  WriteFile(rig.file("SITE.GED"), ReadFile(kGeologicalFixture));
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("site") +
                          "wait \"Both associated files are empty\"\n" + Specimen("a12b") +
                          Source('1') + Output(true, true)),
            "")
      << rig.screenText();

  const std::string page = ReadFile(rig.file("ROMIS.TMP"));
  const std::vector<std::string> lines = Lines(page);
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0], "A12B             ANISOTROPY OF SUSCEPTIBILITY    Program ROMIS ver.1.2");
  EXPECT_EQ(lines[3].substr(0, 9), "Azi    45");
  EXPECT_EQ(lines[5].substr(0, 9), "Dip    30");
  EXPECT_EQ(lines[10].substr(0, 27), "F0       300/20       210/0");
  EXPECT_EQ(lines.back(), "01-15-2026");

  // The .ASC file is the page and its form feed; the printer got it from column 4.
  EXPECT_EQ(ReadFile(rig.file("SITE.ASC")), page + "\f");
  std::string printed;
  for (const std::string& line : lines) printed += "   " + line + "\r\n";
  EXPECT_EQ(rig.machine.printed(), printed + "\f\r\n");

  // The .RAN file: the header with the geological file's locality and the parameters, one
  // record with what the page shows.
  const std::string ran = ReadFile(rig.file("SITE.RAN"));
  ASSERT_EQ(ran.size(), 128u);
  const anisotropy::RanHeaderRecord header = RanHeader(ran);
  EXPECT_EQ(header.nextFreeRecord, 3);
  EXPECT_EQ(header.locality.name, "BRNO-LISEN      ");
  EXPECT_EQ(header.locality.latitude, "49.2000");
  EXPECT_EQ(header.locality.regionalPosition, "BOHE");
  EXPECT_EQ(ran.substr(48, 12), " 6  0  6  0 ");
  const anisotropy::RanSpecimenRecord record = RanRecord(ran, 2);
  EXPECT_EQ(record.name, "A12B        ");
  EXPECT_EQ(record.field, 300);
  EXPECT_EQ(record.systems[0], (anisotropy::RanTectonicSystem{'F', '0', {300, 20, 210, 0}}));
  EXPECT_EQ(record.systems[1], (anisotropy::RanTectonicSystem{'0', '0', {0, 0, 0, 0}}));
  const std::vector<float> shown = PageTensor(lines, "Geograph");
  ASSERT_EQ(shown.size(), 6u) << page;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(record.tensor[i], shown[i], 0.5e-4) << "component " << i + 1;
  }
  // The mean susceptibility of the page in engineering notation, 1E6 times in the record.
  const std::string mean = lines[17].substr(13, 10);
  EXPECT_NEAR(record.meanAbsolutePrincipalValue, std::stof(mean) * 1e6,
              0.01 * std::stof(mean) * 1e6)
      << lines[17];
}

// The geological file comes from outside and is only read: one kept read-only serves as well.
TEST(RomisSpecimenChain, AReadOnlyGeologicalFileServes) {
  RomisRig rig;
  WriteFile(rig.file("SITE.GED"), ReadFile(kGeologicalFixture));
  std::filesystem::permissions(rig.file("SITE.GED"), std::filesystem::perms::owner_read);
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("a12b") +
                          Source('1') + Output(false, false)),
            "")
      << rig.screenText();
  const std::vector<std::string> lines = Lines(ReadFile(rig.file("ROMIS.TMP")));
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[3].substr(0, 9), "Azi    45");
  EXPECT_EQ(lines[10].substr(0, 27), "F0       300/20       210/0");
  EXPECT_EQ(ReadFile(rig.file("SITE.GED")), ReadFile(kGeologicalFixture));
}

TEST(RomisSpecimenChain, OnlyTheSecondTectonicSystemAndNonOrientedPages) {
  RomisRig rig;
  WriteFile(rig.file("SITE.GED"), ReadFile(kGeologicalFixture));
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("C3X") + Source('1') +
                          Output(false, false)),
            "")
      << rig.screenText();
  const std::string page = ReadFile(rig.file("ROMIS.TMP"));
  EXPECT_EQ(page.find("Paleo 1"), std::string::npos);
  EXPECT_NE(page.find("Paleo 2   D"), std::string::npos);
  EXPECT_NE(page.find("Tecto 2   D"), std::string::npos);
  EXPECT_NE(page.find("00         0/0         0/0                GF        80/35      150/12"),
            std::string::npos)
      << page;

  RomisRig none;
  ASSERT_EQ(none.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("X") + Source('3') +
                           Output(false, false)),
            "");
  const std::string plain = ReadFile(none.file("ROMIS.TMP"));
  EXPECT_NE(plain.find("Specimen  D"), std::string::npos);
  EXPECT_EQ(plain.find("Geograph"), std::string::npos);
  EXPECT_NE(plain.find("00         0/0         0/0                00         0/0         0/0"),
            std::string::npos);
}

TEST(RomisSpecimenChain, ANewPairCountsItsRecordsAndSeparatesItsPages) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("PAIR") + Specimen("S1") + Source('3') +
                          Output(true, false) + Measure() + Specimen("#") + SelectFiles("PAIR") +
                          "wait \"Each of associated files contains  1  record(s)\"\n" +
                          Specimen("S2") + Source('3') + Output(true, false)),
            "")
      << rig.screenText();
  const std::string ran = ReadFile(rig.file("PAIR.RAN"));
  ASSERT_EQ(ran.size(), 192u);
  EXPECT_EQ(RanHeader(ran).nextFreeRecord, 4);
  EXPECT_EQ(RanRecord(ran, 2).name, "S1          ");
  EXPECT_EQ(RanRecord(ran, 3).name, "S2          ");
  // Nothing went through a locality question: the header has none.
  EXPECT_EQ(RanHeader(ran).locality.name, std::string(16, ' '));
  // The second page follows the form feed directly.
  const std::string asc = ReadFile(rig.file("PAIR.ASC"));
  const std::size_t feed = asc.find('\f');
  ASSERT_NE(feed, std::string::npos);
  EXPECT_EQ(asc.substr(feed + 1, 3), "S2 ");
  EXPECT_EQ(asc.back(), '\f');
}

TEST(RomisSpecimenChain, NoOutputToFileLeavesThePairEmptyAndAsksTheLocalityAgain) {
  RomisRig rig;
  // An empty file name is asked again: no file called only ".RAN".
  ASSERT_EQ(rig.runScript(kStart + Measure() +
                          "wait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\n"
                          "type \"\\r\"\nsleep 1\ntype \"MEMO\\r\"\n" +
                          Specimen("M1") + Source('2') + MemoBook({""}, "10,20", {}) +
                          Output(false, false) + Measure() + Specimen("M2") +
                          MemoBook({"Hill", "16.5", "49.25", "GRANITE", "PAL", "L", "BM"}, "45,30",
                                   {"F,300,20,0,0", "f0,100,10,0,0"}) +
                          Output(true, false)),
            "")
      << rig.screenText();
  EXPECT_FALSE(Exists(rig.file(".RAN")));
  const std::string ran = ReadFile(rig.file("MEMO.RAN"));
  ASSERT_EQ(ran.size(), 128u);
  const anisotropy::RanHeaderRecord header = RanHeader(ran);
  EXPECT_EQ(anisotropy::EncodeLocalityBlock(header.locality),
            "Hill            16.5   49.25  GRANPAL L   BM  ");
  const anisotropy::RanSpecimenRecord record = RanRecord(ran, 2);
  EXPECT_EQ(record.systems[0], (anisotropy::RanTectonicSystem{'F', 'F', {300, 20, 0, 0}}));
  EXPECT_EQ(record.systems[1], (anisotropy::RanTectonicSystem{'F', '0', {100, 10, 10, 0}}));
}

TEST(RomisSpecimenChain, FileOutputRefusedLeavesBothFilesEmpty) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("EMPTY") + Specimen("E1") + Source('3') +
                          Output(false, false)),
            "");
  EXPECT_TRUE(Exists(rig.file("EMPTY.RAN")));
  EXPECT_EQ(ReadFile(rig.file("EMPTY.RAN")), "");
  EXPECT_EQ(ReadFile(rig.file("EMPTY.ASC")), "");
}

// --- The geological file from outside ---

TEST(RomisSpecimenChain, GeologicalFileThatCannotServe) {
  for (const GeologicalFileCase& c : GeologicalFilesThatCannotServe(ReadFile(kGeologicalFixture))) {
    RomisRig rig;
    WriteFile(rig.file("SITE.GED"), c.bytes);
    ASSERT_EQ(rig.runScript(kStart + Measure() + GeologicalLookupFallingBack(c)), "")
        << c.what << "\n"
        << rig.screenText();
    ExpectAfterGeologicalFallback(c, [&](const std::string& name) { return rig.file(name); });
  }
}

TEST(RomisSpecimenChain, GeologicalFileOfOtherParametersEndsTheProgram) {
  RomisRig rig;
  WriteFile(rig.file("SITE.GED"), GedHeader("  3  0  6  0"));
  ASSERT_EQ(
      rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A12B") + Source('1') +
                    "wait \"Orientation parameters in geological file and configuration "
                    "file are different\"\nwait \"SITE.GED :\"\n"
                    "wait \"Press any key to abort program\"\nkey Space\nsleep 1\n"),
      "")
      << rig.screenText();
  const std::string screen = rig.screenText();
  EXPECT_NE(screen.find("   3   0   6   0"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\\PAFA.SAV :"), std::string::npos);
  EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), "");
}

// --- The data files from outside ---

TEST(RomisSpecimenChain, DamagedRanFileAsksForThePathAgain) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"next free record 1", RanHeaderBytes(1)},
      {"next free record 0", RanHeaderBytes(0)},
      {"counts past the end", RanHeaderBytes(9) + std::string(64, ' ')},
      {"counted record cut", RanHeaderBytes(3) + std::string(20, ' ')},
      {"header cut", RanHeaderBytes(3).substr(0, 30)},
      {"counts all it can hold, past its end", RanHeaderBytes(32767) + std::string(64, ' ')},
  };
  for (const Case& c : cases) {
    RomisRig rig;
    WriteFile(rig.file("SITE.RAN"), c.bytes);
    ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") +
                            "wait \"####  MISSING OR DAMAGED FILE  \"\nexpect \"SITE.RAN\"\n" +
                            SelectFiles("OTHER") + "wait \"Both associated files are empty\"\n" +
                            Specimen("A1") + Source('3') + Output(true, false)),
              "")
        << c.what << "\n"
        << rig.screenText();
    EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), c.bytes) << c.what;
    EXPECT_EQ(RanHeader(ReadFile(rig.file("OTHER.RAN"))).nextFreeRecord, 3) << c.what;
  }
}

// A data file of the pair that is there but read-only is named with the reason, not taken for an
// illegal path; another pair can be chosen and is written.
TEST(RomisSpecimenChain, AReadOnlyDataFileIsNamedAndThePathAskedAgain) {
  for (const char* name : {"SITE.RAN", "SITE.ASC"}) {
    SCOPED_TRACE(name);
    RomisRig rig;
    WriteFile(rig.file("SITE.RAN"), RanHeaderBytes(2));
    WriteFile(rig.file("SITE.ASC"), "");
    std::filesystem::permissions(rig.file(name), std::filesystem::perms::owner_read);
    ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") +
                            "wait \"####  CANNOT WRITE FILE  \"\nexpect \"" + name +
                            "\"\nexpect \"Permission denied\"\n" + SelectFiles("OTHER") +
                            "wait \"Both associated files are empty\"\n" + Specimen("A1") +
                            Source('3') + Output(true, false)),
              "")
        << rig.screenText();
    EXPECT_EQ(rig.screenText().find("Illegal pathname"), std::string::npos);
    EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), RanHeaderBytes(2));
    EXPECT_EQ(RanHeader(ReadFile(rig.file("OTHER.RAN"))).nextFreeRecord, 3);
  }
}

// A file of the pair made read-only after its selection is named at the write, with the reason,
// and the result goes to the pair chosen next; the read-only file is left as it was.
TEST(RomisSpecimenChain, ADataFileMadeReadOnlyAfterTheSelectionIsNamedAtTheWrite) {
  for (const char* name : {"SITE.RAN", "SITE.ASC"}) {
    SCOPED_TRACE(name);
    RomisRig rig;
    WriteFile(rig.file("SITE.RAN"), RanHeaderBytes(2));
    WriteFile(rig.file("SITE.ASC"), "");
    WhenScreenShows protect(rig.pc(), "Output to file", [&] {
      std::filesystem::permissions(rig.file(name), std::filesystem::perms::owner_read);
    });
    ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") +
                            Source('3') + kToFileOnly + "wait \"####  CANNOT WRITE FILE  \"\n" +
                            "expect \"" + name + "\"\nexpect \"Permission denied\"\n" +
                            SelectFiles("OTHER") + "wait \"5 Field\"\n"),
              "")
        << rig.screenText();
    ASSERT_TRUE(protect.done());
    EXPECT_EQ(rig.screenText().find("Illegal pathname"), std::string::npos);
    EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), RanHeaderBytes(2));
    EXPECT_EQ(ReadFile(rig.file("SITE.ASC")), "");
    EXPECT_EQ(RanRecord(ReadFile(rig.file("OTHER.RAN")), 2).name, "A1          ");
  }
}

// A page cut short by a killed run is cut back to its last whole line before the next page
// follows it.
TEST(RomisSpecimenChain, AnAscFileEndingInAPageCutShortGetsTheNextPageOnAWholeLine) {
  RomisRig rig;
  const std::string before = "A0               ANISOTROPY OF SUSCEPTIBILITY\r\n\fA1      ";
  WriteFile(rig.file("SITE.ASC"), before);
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A2") + Source('3') +
                          Output(true, false)),
            "")
      << rig.screenText();
  const std::string page = ReadFile(rig.file("ROMIS.TMP"));
  EXPECT_EQ(ReadFile(rig.file("SITE.ASC")),
            "A0               ANISOTROPY OF SUSCEPTIBILITY\r\n\f" + page + "\f");
}

TEST(RomisSpecimenChain, RanFileDamagedBeforeTheAppendAsksForThePath) {
  RomisRig rig;
  WriteFile(rig.file("SITE.RAN"), RanHeaderBytes(2));
  WhenScreenShows damage(rig.pc(), "Output to file",
                         [&] { WriteFile(rig.file("SITE.RAN"), RanHeaderBytes(7)); });
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") +
                          "wait \"contains  0  record(s)\"\n" + Specimen("A1") + Source('3') +
                          "wait \"ANISOTROPY\"\nkey Esc\nwait \"Output to file\"\nkey Y\n"
                          "wait \"Output to printer\"\nkey N\n"
                          "wait \"####  MISSING OR DAMAGED FILE\"\n" +
                          SelectFiles("GOOD") + "wait \"5 Field\"\n"),
            "")
      << rig.screenText();
  ASSERT_TRUE(damage.done());
  EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), RanHeaderBytes(7));
  const std::string good = ReadFile(rig.file("GOOD.RAN"));
  ASSERT_EQ(good.size(), 128u);
  EXPECT_EQ(RanRecord(good, 2).name, "A1          ");
}

// A .RAN file that holds all the records it can (records 2 to 32766) is whole, not damaged:
// the message says it is full, at the selection and at the write, and the path is asked again.
TEST(RomisSpecimenChain, FullRanFileSaysSoAndAsksForThePathAgain) {
  const std::string full = RanHeaderBytes(32767) + std::string(64 * 32765, ' ');
  const std::string said =
      "wait \"####  DATA FILE FULL  \"\nexpect \"SITE.RAN\"\n"
      "expect \"The file holds all the records it can take.\"\ndump\n";
  for (const bool atTheWrite : {false, true}) {
    SCOPED_TRACE(atTheWrite ? "at the write" : "at the selection");
    RomisRig rig;
    WriteFile(rig.file("SITE.RAN"), atTheWrite ? RanHeaderBytes(2) : full);
    WhenScreenShows filled(rig.pc(), "Output to printer", [&] {
      if (atTheWrite) WriteFile(rig.file("SITE.RAN"), full);
    });
    const std::string script = atTheWrite ? SelectFiles("SITE") + Specimen("A1") + Source('3') +
                                                kToFileOnly + said + SelectFiles("OTHER")
                                          : SelectFiles("SITE") + said + SelectFiles("OTHER") +
                                                Specimen("A1") + Source('3') + kToFileOnly;
    ASSERT_EQ(rig.runScript(kStart + Measure() + script + "wait \"5 Field\"\n"), "")
        << rig.screenText();
    EXPECT_EQ(rig.dumps.find("DAMAGED"), std::string::npos) << rig.dumps;
    EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), full);
    const std::string other = ReadFile(rig.file("OTHER.RAN"));
    ASSERT_EQ(other.size(), 128u);
    EXPECT_EQ(RanRecord(other, 2).name, "A1          ");
  }
}

TEST(RomisSpecimenChain, RanFileOfOtherParametersEndsTheProgram) {
  RomisRig rig;
  WriteFile(rig.file("SITE.RAN"), RanHeaderBytes(2, " 3  0  6  0 "));
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") +
                          "wait \"Orientation parameters in configuration file and in data file "
                          "are different\"\nwait \"Press any key to abort program\"\n"
                          "key Space\nsleep 1\n"),
            "")
      << rig.screenText();
  const std::string screen = rig.screenText();
  // PAFA.SAV first, then the data file.
  const std::size_t pafa = screen.find("\\PAFA.SAV :");
  const std::size_t data = screen.find("SITE.RAN :");
  ASSERT_NE(pafa, std::string::npos) << screen;
  ASSERT_NE(data, std::string::npos) << screen;
  EXPECT_LT(pafa, data);
  EXPECT_NE(screen.find("   3   0   6   0"), std::string::npos) << screen;
  EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), RanHeaderBytes(2, " 3  0  6  0 "));
}

TEST(RomisSpecimenChain, OrientationParametersChangedAfterTheSelection) {
  // A file with records: the next record would mix conventions under one header. The result is
  // refused there with the reason and goes to another pair, measured once.
  RomisRig rig;
  std::size_t commandsAtTheWrite = 0;
  WhenScreenShows atTheWrite(rig.pc(), "RESULT NOT WRITTEN",
                             [&] { commandsAtTheWrite = rig.commands.size(); });
  ASSERT_EQ(
      rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                    Output(true, false) + kChangeP1To3 + Measure() + Specimen("A2") + kToFileOnly +
                    RefusedForOtherParameters(true) + SelectFiles("OTHER") + "wait \"5 Field\"\n"),
      "")
      << rig.screenText();
  const std::string ran = ReadFile(rig.file("SITE.RAN"));
  ASSERT_EQ(ran.size(), 128u);
  EXPECT_EQ(RanHeader(ran).nextFreeRecord, 3);
  const std::string other = ReadFile(rig.file("OTHER.RAN"));
  ASSERT_EQ(other.size(), 128u);
  EXPECT_EQ(other.substr(48, 12), " 3  0  6  0 ");
  EXPECT_EQ(RanRecord(other, 2).name, "A2          ");
  EXPECT_EQ(ReadFile(rig.file("OTHER.ASC")), ReadFile(rig.file("ROMIS.TMP")) + "\f");
  // Nothing was measured again on the way.
  ASSERT_TRUE(atTheWrite.done());
  EXPECT_EQ(std::vector<std::string>(
                rig.commands.begin() + static_cast<std::ptrdiff_t>(commandsAtTheWrite),
                rig.commands.end()),
            std::vector<std::string>{});

  // Another pair of the old parameters is refused as well; declined, the page stays in
  // ROMIS.TMP alone and the program goes on.
  RomisRig declined;
  ASSERT_EQ(
      declined.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                         Output(true, false) + kChangeP1To3 + Measure() + Specimen("A2") +
                         kToFileOnly + RefusedForOtherParameters(true) + SelectFiles("SITE") +
                         RefusedForOtherParameters(false) + "wait \"5 Field\"\n"),
      "")
      << declined.screenText();
  EXPECT_EQ(ReadFile(declined.file("SITE.RAN")).size(), 128u);
  EXPECT_EQ(ReadFile(declined.file("SITE.ASC")).find("A2 "), std::string::npos);
  EXPECT_EQ(ReadFile(declined.file("ROMIS.TMP")).rfind("A2 ", 0), 0u);

  // An empty file: its header takes the parameters the first record was made with.
  RomisRig empty;
  ASSERT_EQ(empty.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") +
                            Source('3') + Output(false, false) + kChangeP1To3 + Measure() +
                            Specimen("A2") + Output(true, false)),
            "")
      << empty.screenText();
  const std::string fresh = ReadFile(empty.file("SITE.RAN"));
  ASSERT_EQ(fresh.size(), 128u);
  EXPECT_EQ(fresh.substr(48, 12), " 3  0  6  0 ");
}

// Another program gave the empty pair a header of other parameters while the result waited:
// the new pair chosen for it gets the locality its memo-book questions gave.
TEST(RomisSpecimenChain, AResultRefusedByItsPairKeepsItsLocality) {
  RomisRig rig;
  WhenScreenShows meanwhile(rig.pc(), "Output to printer", [&] {
    WriteFile(rig.file("SITE.RAN"), RanHeaderBytes(2, " 3  0  6  0 "));
  });
  ASSERT_EQ(
      rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("M1") + Source('2') +
                    MemoBook({"Hill", "16.5", "49.25", "GRAN", "PAL", "L", "BM"}, "45,30", {}) +
                    kToFileOnly + RefusedForOtherParameters(true) + SelectFiles("OTHER") +
                    "wait \"5 Field\"\n"),
      "")
      << rig.screenText();
  ASSERT_TRUE(meanwhile.done());
  EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), RanHeaderBytes(2, " 3  0  6  0 "));
  const std::string other = ReadFile(rig.file("OTHER.RAN"));
  ASSERT_EQ(other.size(), 128u);
  EXPECT_EQ(anisotropy::EncodeLocalityBlock(RanHeader(other).locality),
            "Hill            16.5   49.25  GRANPAL L   BM  ");
  EXPECT_EQ(other.substr(48, 12), " 6  0  6  0 ");
  EXPECT_EQ(RanRecord(other, 2).name, "M1          ");
}

// --- Channels taken by other jobs ---

TEST(RomisSpecimenChain, AuxKillBetweenSpecimensKeepsTheSelectedPair) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                          Output(true, false) +
                          // The AUX Kill closes channel 4, the .RAN file's.
                          "key F10\nwait \" AUX\"\nkey F9\nsleep 5\nkey F10\n" + Measure() +
                          Specimen("A2") + Output(true, false)),
            "")
      << rig.screenText();
  const std::string ran = ReadFile(rig.file("SITE.RAN"));
  ASSERT_EQ(ran.size(), 192u);
  EXPECT_EQ(RanHeader(ran).nextFreeRecord, 4);
  EXPECT_EQ(RanRecord(ran, 3).name, "A2          ");
}

TEST(RomisSpecimenChain, RecordGoesToTheRanFileWhateverHoldsChannel4) {
  RomisRig rig;
  WriteFile(rig.file("BULK.TMP"), "bulk table\r\n");
  WhenScreenShows taken(rig.pc(), "Output to file", [&] {
    platform::Files& files = rig.pc().files();
    files.close(anisotropy::kRanChannel);
    files.openAppend(anisotropy::kRanChannel, "BULK.TMP");
    files.close(anisotropy::kAscChannel);
  });
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                          Output(true, false)),
            "")
      << rig.screenText();
  ASSERT_TRUE(taken.done());
  EXPECT_EQ(ReadFile(rig.file("BULK.TMP")), "bulk table\r\n");
  EXPECT_EQ(RanHeader(ReadFile(rig.file("SITE.RAN"))).nextFreeRecord, 3);
  EXPECT_EQ(ReadFile(rig.file("SITE.ASC")), ReadFile(rig.file("ROMIS.TMP")) + "\f");
}

// --- Kill and the write ---

// A Kill that comes while the record is written is taken only once record, header and page
// are all on disk.
TEST(RomisSpecimenChain, KillDuringTheWriteFindsRecordHeaderAndPageComplete) {
  RomisRig rig;
  RomisState state(rig.pc());
  anisotropy::SpecimenChainContext context = SpecimenContext(state);
  EXPECT_EQ(
      AscSeenByKillDuringTheWrite(
          rig.pc(), context, [&](const std::string& name) { return ReadFile(rig.file(name)); }),
      "K1\r\n\r\n01-15-2026\r\n\f");
}

// --- A full disk ---

TEST(RomisSpecimenChain, FullDiskAtTheAscPageLeavesTheRecordUncounted) {
  RomisRig rig;
  std::string outcome;
  {
    const FileSizeLimit limit(2000);  // room for one page in the .ASC file
    outcome = rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") +
                            Source('3') + Output(true, false) + Measure() + Specimen("A2") +
                            kToFileOnly + FullDiskReported("SITE.ASC"));
  }
  ASSERT_EQ(outcome, "") << rig.screenText();
  const std::string ran = ReadFile(rig.file("SITE.RAN"));
  EXPECT_EQ(RanHeader(ran).nextFreeRecord, 3);
  // The refused record is gone with its page.
  EXPECT_EQ(ran.size(), 128u);
}

TEST(RomisSpecimenChain, FullDiskAtTheRecordLeavesTheFilesAsTheyWere) {
  RomisRig rig;
  std::string full = RanHeaderBytes(42);
  for (int i = 2; i <= 41; ++i) {
    anisotropy::RanSpecimenRecord r;
    r.name = "OLD" + std::to_string(i);
    r.name.resize(12, ' ');
    full += anisotropy::EncodeRanSpecimenRecord(r);
  }
  WriteFile(rig.file("SITE.RAN"), full);
  std::string outcome;
  {
    const FileSizeLimit limit(full.size());  // no room for record 42
    outcome = rig.runScript(kStart + Measure() + SelectFiles("SITE") +
                            "wait \"contains  40  record(s)\"\n" + Specimen("A1") + Source('3') +
                            kToFileOnly + FullDiskReported("SITE.RAN"));
  }
  ASSERT_EQ(outcome, "") << rig.screenText();
  EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), full);
  EXPECT_EQ(ReadFile(rig.file("SITE.ASC")), "");
}

// A write of the pair that fails, of the page or of the header behind the record, leaves the
// .RAN file byte for byte as it was: the header's count, the record's place (which may hold a
// record past the count) and the file's length.
TEST(RomisSpecimenChain, AFailedWriteLeavesTheRanFileAsItWas) {
  std::string counted = RanHeaderBytes(3);
  anisotropy::RanSpecimenRecord old;
  old.name = "OLD2        ";
  counted += anisotropy::EncodeRanSpecimenRecord(old);
  old.name = "STALE3      ";
  const std::string stale =
      counted + anisotropy::EncodeRanSpecimenRecord(old) + std::string(10, 'x');
  struct Case {
    const char* what;
    std::string before;  // SITE.RAN
    const char* failing;
    int writesBefore;  // writes to the failing file that still succeed
  };
  const Case cases[] = {
      {"empty pair, the page refused", "", "SITE.ASC", 0},
      {"a record past the count, the page refused", stale, "SITE.ASC", 0},
      {"the header refused behind the record", counted, "SITE.RAN", 1},
      {"empty pair, the header refused behind the record", "", "SITE.RAN", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RomisRig rig;
    WriteFile(rig.file("SITE.RAN"), c.before);
    rig.machine.files().failWrites(c.failing, platform::ErrorCode::kDiskFull, c.writesBefore);
    ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") +
                            Source('3') + kToFileOnly + FullDiskReported(c.failing)),
              "")
        << rig.screenText();
    EXPECT_EQ(ReadFile(rig.file("SITE.RAN")), c.before);
    EXPECT_EQ(ReadFile(rig.file("SITE.ASC")), "");
  }
}

// The page is replaced whole: a full disk while it is written leaves the last page as it was.
TEST(RomisSpecimenChain, FullDiskAtThePageLeavesTheLastPage) {
  RomisRig rig;
  const std::string lastPage = "A0               ANISOTROPY OF SUSCEPTIBILITY\r\n";
  WriteFile(rig.file("ROMIS.TMP"), lastPage);
  rig.machine.files().failWrites("ROMIS.TMP", platform::ErrorCode::kDiskFull, 5, 10);
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                          FullDiskReported("ROMIS.TMP")),
            "")
      << rig.screenText();
  EXPECT_EQ(ReadFile(rig.file("ROMIS.TMP")), lastPage);
}

// A printer that takes nothing is said, not lost without a word; the main screen follows its key.
TEST(RomisSpecimenChain, APrinterThatTakesNothingIsReported) {
  platform::testing::TempDir elsewhere;
  RomisRig rig({}, testing::PrinterTakingNothing(elsewhere.path));
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                          "wait \"ANISOTROPY\"\nkey Esc\nwait \"Output to file\"\nkey N\n"
                          "wait \"Output to printer\"\nkey Y\n" +
                          testing::kPrinterTookNothing + "wait \"5 Field\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.pc().screen().keyLabel(10), " Aux ");
}

// A page file made read-only keeps its last page; the write error says why.
TEST(RomisSpecimenChain, AReadOnlyPageFileKeepsTheLastPage) {
  RomisRig rig;
  const std::string lastPage = "A0               ANISOTROPY OF SUSCEPTIBILITY\r\n";
  WriteFile(rig.file("ROMIS.TMP"), lastPage);
  std::filesystem::permissions(rig.file("ROMIS.TMP"), std::filesystem::perms::owner_read);
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                          "wait \"CANNOT WRITE FILE  ROMIS.TMP\"\nexpect \"Permission denied\"\n"
                          "expect \"The file has been left as it was.\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(ReadFile(rig.file("ROMIS.TMP")), lastPage);
}

// --- The entry's own keys ---

TEST(RomisSpecimenChain, KillRestartsTheEntryWithItsChoicesKept) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(kStart + Measure() + SelectFiles("SITE") + Specimen("A1") + Source('2') +
                          "wait \"Name of locality\"\ntype \"\\r\"\n"
                          "wait \"2 sampling angles\"\nkey F9\n" +
                          // the files and the source stay: the name, then the memo-book
                          Specimen("A2") + MemoBook({""}, "5,5", {}) + Output(true, false)),
            "")
      << rig.screenText();
  const std::string ran = ReadFile(rig.file("SITE.RAN"));
  ASSERT_EQ(ran.size(), 128u);
  EXPECT_EQ(RanRecord(ran, 2).name, "A2          ");

  // A Kill before the files were chosen asks for them again.
  RomisRig early;
  ASSERT_EQ(
      early.runScript(kStart + Measure() + "wait \"Path ?\"\nkey F9\nsleep 1\n" +
                      SelectFiles("LATE") + Specimen("B1") + Source('3') + Output(true, false)),
      "")
      << early.screenText();
  EXPECT_EQ(ReadFile(early.file("LATE.RAN")).size(), 128u);
}

// What the AUX screen measures between the four jobs and the evaluation (a bulk series of
// another specimen, here an empty coil) is not the specimen's total susceptibility: the
// evaluation its direct-command menu starts takes job 4's own reading, and its record is the
// one the same specimen gives without the detour.
TEST(RomisSpecimenChain, AnAuxReadingAfterTheFourJobsIsNotTheSpecimensTotalSusceptibility) {
  const std::string measured =
      "wait \"5 Field\"\nkey F1\nwait \"1 *Ax1\"\nkey F2\nwait \"2 *Ax2\"\nkey F3\n"
      "wait \"3 *Ax3\"\nkey F4\nwait \"4*TSus3\"\n";
  const std::string evaluated =
      SelectFiles("SITE") + Specimen("A1") + Source('3') + Output(true, false);
  const auto recordOf = [](RomisRig& rig) { return RanRecord(ReadFile(rig.file("SITE.RAN")), 2); };

  RomisRig direct;
  ASSERT_EQ(direct.runScript(kStart + measured + "key F5\n" + evaluated), "")
      << direct.screenText();

  simulator::Config emptyCoilInAux;
  simulator::LoadChange change;
  change.when.command = "B";
  change.when.occurrences = {2};  // the AUX series' reading; job 4's is the first
  change.load = simulator::Load::kNothing;
  emptyCoilInAux.loads.push_back(change);
  RomisRig detour(emptyCoilInAux);
  ASSERT_EQ(
      detour.runScript(kStart + measured +
                       "key F10\nwait \" AUX\"\nkey F1\nwait \"New measurement of holder\"\nkey N\n"
                       "wait \"[F/C]\"\nkey F\nwait \"  1     ?\"\ntype \"EMPTY\\r\"\n"
                       "wait \"  2     ?\"\ntype \"Q\\r\"\nwait \"Output to file\"\nkey N\n"
                       "wait \"Output on printer\"\nkey N\nwait \"2 CStd\"\n"
                       "key F8\nwait \"Enter Command:\"\nkey F\n" +
                       evaluated),
      "")
      << detour.screenText();
  EXPECT_EQ(recordOf(detour).meanAbsolutePrincipalValue,
            recordOf(direct).meanAbsolutePrincipalValue);
  EXPECT_EQ(recordOf(detour).tensor, recordOf(direct).tensor);
}

}  // namespace
}  // namespace romis
