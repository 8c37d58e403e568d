// POSIM's specimen chain driven by key scripts against the simulated bridge: a complete series
// (typed values in manual-entry mode, or a specimen of known tensor turned through the fifteen
// positions), F5 " Eval ", the data files, the name, the orientation, the page in the viewer,
// the outputs. The page, the .RAN record, the .ASC page with its form feed and line end and the
// printout are read back and held against a double-precision solution of the readings. Then
// POSIM's own ways with the chain (the series counted as evaluated, keys typed ahead answering
// the questions, files of the rotator program), and the files from outside or taken meanwhile,
// the parameters changed, values that are no numbers, the disk that is full.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "anisotropy/tests/specimen_chain_checks.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "platform/events.h"
#include "posim/posim.h"
#include "posim/specimen.h"
#include "posim/tests/page_reference.h"
#include "posim/tests/posim_rig.h"
#include "posim/tests/position_geometry.h"
#include "session/script/script.h"

namespace posim {
namespace {

// The chain's shared checks, files and key scripts.
using namespace anisotropy::testing;
using testing::kAtMain;
using testing::KeptRun;
using testing::kStartUpCommands;
using testing::Positions;

const std::string kGeologicalFixture =
    std::string(QMB_SOURCE_DIR) + "/anisotropy/tests/data/SITE.GED";

constexpr testing::Tensor kKnownTensor = testing::kSyntheticTensor;
constexpr double kNominalVolume = 10;

// The values typed for the synthetic specimen with its scatter, the holder in them as the
// bridge would have measured it.
std::array<std::string, 15> TypedValues(const simulator::Config& config) {
  std::array<std::string, 15> typed;
  for (int i = 1; i <= 15; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7E", testing::SyntheticReading(i) + config.holderBulk);
    typed[i - 1] = text;
  }
  return typed;
}

std::array<std::string, 15> Same(const std::string& value) {
  std::array<std::string, 15> typed;
  typed.fill(value);
  return typed;
}

// A series and its " Eval ": in manual-entry mode (POSIM.SAV record 6 set) the values typed,
// in bridge mode each position taken with the space bar.
std::string TypedSeries(const std::array<std::string, 15>& values) {
  return "key F1\n" + testing::TypedPositions(values) + "wait \"Confidence angles\"\nkey F5\n";
}
const std::string kMeasuredSeries =
    "key F1\n" + Positions(1, 15) + "wait \"Confidence angles\"\nkey F5\n";

struct ManualRun : KeptRun {
  ManualRun() : KeptRun(testing::HandTurnedSpecimen(kKnownTensor)) {
    rig.putRecord(6, " 1", "MANUAL ENTRY");
  }
  std::string series() const { return TypedSeries(TypedValues(rig.bridge.config())); }
  std::string file(const std::string& name) const { return ReadFile(rig.file(name)); }
};

const std::string kMain = std::string(kAtMain) + "timeout 300\n";

// The page, the .ASC file and the printout: the page's lines with CR LF, then in the .ASC
// file a form feed with a line end of its own, on the printer from column 4 with a form feed
// and a line end.
void ExpectPageCopies(const std::string& page, const std::string& asc, const std::string& printed,
                      const std::string& what) {
  EXPECT_EQ(asc, page + "\f\r\n") << what;
  EXPECT_EQ(Lines(asc).back(), "\f") << what;
  std::string indented;
  for (const std::string& line : Lines(page)) indented += "   " + line + "\r\n";
  EXPECT_EQ(printed, indented + "\f\r\n") << what;
}

// --- The whole road ---

TEST(PosimSpecimenChain, TypedValuesToPageRecordAscAndPrintout) {
  ManualRun r;
  ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("site") +
                  "wait \"Both associated files are empty\"\n" + Specimen("p1") + Source('2') +
                  MemoBook({"Hill", "16.5", "49.25", "GRANITE", "PAL", "L", "BM"}, "0,0",
                           {"F0,40,30,0,0"}) +
                  Output(true, true)),
            "")
      << r.rig.screenText();
  // No bridge command after the start-up: every reading was typed.
  EXPECT_EQ(r.rig.commandsFrom(kStartUpCommands.size()), std::vector<std::string>{});

  const std::string page = r.file("POSIM.TMP");
  const std::vector<std::string> lines = Lines(page);
  ASSERT_GT(lines.size(), 40u) << page;
  EXPECT_EQ(lines[0], "P1               ANISOTROPY OF SUSCEPTIBILITY    Program POSIM ver.1.1");
  EXPECT_EQ(lines[5], "Dip     0      Demag. fac. : YES   Holder -3.00E-06   Act. vol.  8.00");
  EXPECT_EQ(lines[10].substr(0, 27), "F0        40/30       310/0");
  EXPECT_EQ(lines.back(), "01-15-2026");

  const testing::PageReference reference =
      testing::ReferenceOf(r.state.positionReadings, kNominalVolume, r.state.actualVolume, true);
  testing::ExpectPageOf(lines, reference, 300, "typed");
  // Azimuth and dip 0 with P1 = P3 = 6, P2 = P4 = 0: the geographic frame is the specimen's.
  ExpectDirections(lines, "Geograph", reference.axes);
  ExpectPageCopies(page, r.file("SITE.ASC"), r.rig.machine.printed(), "typed");

  const std::string ran = r.file("SITE.RAN");
  ASSERT_EQ(ran.size(), 128u);
  const anisotropy::RanHeaderRecord header = RanHeader(ran);
  EXPECT_EQ(header.nextFreeRecord, 3);
  EXPECT_EQ(anisotropy::EncodeLocalityBlock(header.locality),
            "Hill            16.5   49.25  GRANPAL L   BM  ");
  EXPECT_EQ(ran.substr(48, 12), " 6  0  6  0 ");
  const anisotropy::RanSpecimenRecord record = RanRecord(ran, 2);
  EXPECT_EQ(record.name, "P1          ");
  EXPECT_EQ(record.field, 300);
  EXPECT_NEAR(record.meanAbsolutePrincipalValue, reference.meanAbsolute * 1e6,
              1e-5 * reference.meanAbsolute * 1e6);
  for (std::size_t n = 0; n < 6; ++n) {
    EXPECT_NEAR(record.tensor[n], reference.normedTensor[n], 2e-5) << "component " << n + 1;
  }
  EXPECT_EQ(record.systems[0], (anisotropy::RanTectonicSystem{'F', '0', {40, 30, 310, 0}}));

  // The series counts as evaluated: " Field" again, and a new series before the next " Eval ".
  EXPECT_FALSE(r.state.seriesComplete);
  EXPECT_EQ(r.state.positionCounter, 16);
  EXPECT_EQ(r.rig.pc().screen().keyLabel(5), " Field");
}

TEST(PosimSpecimenChain, AKnownTensorTurnedThroughThePositionsToItsPageAndRecord) {
  KeptRun r(testing::HandTurnedSpecimen(kKnownTensor));
  WriteFile(r.rig.file("SITE.GED"), ReadFile(kGeologicalFixture));
  ASSERT_EQ(r.run(kMain + kMeasuredSeries + SelectFiles("SITE") + Specimen("a12b") + Source('1') +
                  Output(true, false)),
            "")
      << r.rig.screenText();
  EXPECT_EQ(r.bulkCommands(), 15);

  const std::string page = ReadFile(r.rig.file("POSIM.TMP"));
  const std::vector<std::string> lines = Lines(page);
  ASSERT_GT(lines.size(), 40u) << page;
  EXPECT_EQ(lines[3].substr(0, 9), "Azi    45");
  EXPECT_EQ(lines[10].substr(0, 27), "F0       300/20       210/0");

  // Against the double-precision solution of the readings the bridge gave ...
  const testing::PageReference reference =
      testing::ReferenceOf(r.state.positionReadings, kNominalVolume, r.state.actualVolume, true);
  testing::ExpectPageOf(lines, reference, r.rig.bridge.field(), "measured", 2e-3);
  // ... and of the known tensor in the field the bridge set, which they carry to within the
  // converter's units (the weights of a component add up to at most 2.2 readings' worth).
  testing::Tensor truth = kKnownTensor;
  for (double& x : truth) x *= r.rig.bridge.field() / 300;
  const testing::Mat3 k = testing::ToMat3(truth);
  const testing::Vec3 lambda = testing::reference::SymmetricEigenvalues(k);
  const double unit = measurement::BlockScaleOf(r.state.lib.scaleBase, r.state.lastBulk.range) *
                      r.state.lib.bulkGain;
  const double c = kNominalVolume / r.state.actualVolume;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(reference.principalValues[i], lambda[i], 2.2 * 0.5 * unit * c) << "k" << i + 1;
    EXPECT_LE(testing::reference::AxisAngle(reference.axes[i],
                                            testing::reference::Eigenvector(k, lambda[i])),
              1.0)
        << "direction " << i + 1;
  }

  // The record holds the geographic tensor the page shows, and the page's mean 1E6 times.
  const std::string ran = ReadFile(r.rig.file("SITE.RAN"));
  ASSERT_EQ(ran.size(), 128u);
  EXPECT_EQ(RanHeader(ran).locality.name, "BRNO-LISEN      ");
  const anisotropy::RanSpecimenRecord record = RanRecord(ran, 2);
  EXPECT_EQ(record.name, "A12B        ");
  EXPECT_EQ(record.systems[0], (anisotropy::RanTectonicSystem{'F', '0', {300, 20, 210, 0}}));
  const std::vector<float> shown = PageTensor(lines, "Geograph");
  ASSERT_EQ(shown.size(), 6u) << page;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(record.tensor[i], shown[i], 0.5e-4) << "component " << i + 1;
  }
  EXPECT_NEAR(record.meanAbsolutePrincipalValue, reference.meanAbsolute * 1e6,
              1e-5 * reference.meanAbsolute * 1e6);
  EXPECT_EQ(ReadFile(r.rig.file("SITE.ASC")), page + "\f\r\n");
}

// --- POSIM's ways with the chain ---

// F9 while the name is asked starts the entry afresh (the files kept) and the series stays
// counted as evaluated; a Kill from the output questions leaves for the main screen, which
// offers " Field": the series cannot be evaluated twice.
TEST(PosimSpecimenChain, KillsLeaveTheSeriesEvaluated) {
  ManualRun r;
  ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") +
                  "wait \"Specimen name\"\nkey F9\nsleep 1\n" + Specimen("K1") + Source('3') +
                  "wait \"ANISOTROPY\"\nkey Esc\nwait \"Output to file\"\nkey F9\n"
                  "wait \"5 Field\"\nsleep 1\n"),
            "")
      << r.rig.screenText();
  EXPECT_FALSE(r.state.seriesComplete);
  EXPECT_EQ(r.state.positionCounter, 16);
  EXPECT_EQ(r.rig.pc().screen().keyLabel(5), " Field");
  EXPECT_TRUE(r.keyOn(5));
  EXPECT_EQ(r.rig.commands.back(), "S");
  EXPECT_EQ(r.file("SITE.RAN"), "");
}

// Keys typed ahead are not discarded: the two pressed with the Esc that leaves the viewer
// answer both questions.
TEST(PosimSpecimenChain, KeysTypedAheadAnswerBothQuestions) {
  ManualRun r;
  platform::Pc& pc = r.rig.pc();
  WhenScreenShows typedAhead(pc, "ANISOTROPY", [&] {
    pc.pressKey(platform::KeyEvent::Escape());
    pc.pressKey(platform::KeyEvent::Character('n'));
    pc.pressKey(platform::KeyEvent::Character('y'));
  });
  ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") + Specimen("T1") + Source('3') +
                  "wait \"5 Field\"\n"),
            "")
      << r.rig.screenText();
  ASSERT_TRUE(typedAhead.done());
  EXPECT_EQ(r.file("SITE.RAN"), "");
  EXPECT_EQ(r.file("SITE.ASC"), "");
  EXPECT_EQ(Lines(r.rig.machine.printed()).size(), Lines(r.file("POSIM.TMP")).size() + 1);
}

// The page is shown in POSIM's viewer: Esc leaves the colours as they stand (the rotator
// program's viewer sets 7 on 0), so the questions come in the colours that were in use.
TEST(PosimSpecimenChain, ThePageViewerKeepsTheColoursOnEscape) {
  ManualRun r;
  platform::Screen& screen = r.rig.pc().screen();
  WhenScreenShows colours(r.rig.pc(), "ANISOTROPY", [&] { screen.color(14, 1); });
  ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") + Specimen("C1") + Source('3') +
                  "wait \"ANISOTROPY\"\nkey Esc\nwait \"Output to file\"\n"),
            "")
      << r.rig.screenText();
  ASSERT_TRUE(colours.done());
  EXPECT_EQ(screen.image().at(11, 10).attribute, platform::MakeAttribute(14, 1));
}

// A pair the rotator program began takes POSIM's records behind its own; the .ASC file then
// holds a page ended by a form feed alone and one ended by a form feed with its line end.
TEST(PosimSpecimenChain, ThePairOfTheRotatorProgramTakesPosimsRecords) {
  ManualRun r;
  anisotropy::RanSpecimenRecord romis;
  romis.name = "R1          ";
  romis.field = 300;
  romis.meanAbsolutePrincipalValue = 1000;
  romis.tensor = {1.02f, 0.99f, 0.99f, 0.01f, 0, 0};
  romis.systems = {anisotropy::RanTectonicSystem{'0', '0', {0, 0, 0, 0}},
                   anisotropy::RanTectonicSystem{'0', '0', {0, 0, 0, 0}}};
  const std::string ran = RanHeaderBytes(3) + anisotropy::EncodeRanSpecimenRecord(romis);
  const std::string romisPage = "R1               ANISOTROPY OF SUSCEPTIBILITY\r\n01-14-2026\r\n\f";
  WriteFile(r.rig.file("SITE.RAN"), ran);
  WriteFile(r.rig.file("SITE.ASC"), romisPage);
  ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") +
                  "wait \"Each of associated files contains  1  record(s)\"\n" + Specimen("P2") +
                  Source('3') + Output(true, false)),
            "")
      << r.rig.screenText();
  const std::string after = r.file("SITE.RAN");
  ASSERT_EQ(after.size(), 192u);
  EXPECT_EQ(RanHeader(after).nextFreeRecord, 4);
  EXPECT_EQ(after.substr(64, 64), ran.substr(64, 64));
  EXPECT_EQ(RanRecord(after, 3).name, "P2          ");
  EXPECT_EQ(r.file("SITE.ASC"), romisPage + r.file("POSIM.TMP") + "\f\r\n");
}

// --- The faults the shared chain mends, through POSIM ---

// A channel of the pair taken by another job meanwhile: the record still goes to the .RAN file
// of the selected pair, and the next specimen's too.
TEST(PosimSpecimenChain, RecordsGoToTheSelectedPairWhateverHoldsItsChannels) {
  ManualRun r;
  r.rig.write("BULK.TMP", "bulk table\r\n");
  platform::Files& files = r.rig.pc().files();
  WhenScreenShows taken(r.rig.pc(), "Output to file", [&] {
    files.close(anisotropy::kRanChannel);
    files.openAppend(anisotropy::kRanChannel, "BULK.TMP");
    files.close(anisotropy::kAscChannel);
  });
  ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                  Output(true, false) + r.series() + Specimen("A2") + Output(true, false)),
            "")
      << r.rig.screenText();
  ASSERT_TRUE(taken.done());
  EXPECT_EQ(r.file("BULK.TMP"), "bulk table\r\n");
  const std::string ran = r.file("SITE.RAN");
  ASSERT_EQ(ran.size(), 192u);
  EXPECT_EQ(RanHeader(ran).nextFreeRecord, 4);
  EXPECT_EQ(RanRecord(ran, 3).name, "A2          ");
}

// A Kill that comes while the record is written is taken only once record, header and page
// (with its form feed and line end) are all on disk.
TEST(PosimSpecimenChain, KillDuringTheWriteFindsRecordHeaderAndPageComplete) {
  testing::PosimRig rig;
  PosimState state(rig.pc());
  anisotropy::SpecimenChainContext context = SpecimenContext(state);
  EXPECT_EQ(
      AscSeenByKillDuringTheWrite(
          rig.pc(), context, [&](const std::string& name) { return ReadFile(rig.file(name)); }),
      "K1\r\n\r\n01-15-2026\r\n\f\r\n");
}

// A .RAN file whose header cannot be right is refused and the path asked again; an empty file
// name is asked again (no file called only ".RAN").
TEST(PosimSpecimenChain, DamagedRanFileOrEmptyNameAsksAgain) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"next free record 0", RanHeaderBytes(0)},
      {"counts past the end", RanHeaderBytes(9) + std::string(64, ' ')},
      {"header cut", RanHeaderBytes(3).substr(0, 30)},
  };
  for (const Case& c : cases) {
    ManualRun r;
    WriteFile(r.rig.file("SITE.RAN"), c.bytes);
    ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") +
                    "wait \"####  MISSING OR DAMAGED FILE  \"\nexpect \"SITE.RAN\"\n"
                    "wait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\ntype \"\\r\"\n"
                    "sleep 1\ntype \"OTHER\\r\"\nwait \"Both associated files are empty\"\n" +
                    Specimen("A1") + Source('3') + Output(true, false)),
              "")
        << c.what << "\n"
        << r.rig.screenText();
    EXPECT_EQ(r.file("SITE.RAN"), c.bytes) << c.what;
    EXPECT_EQ(RanHeader(r.file("OTHER.RAN")).nextFreeRecord, 3) << c.what;
    EXPECT_FALSE(Exists(r.rig.file(".RAN"))) << c.what;
  }
}

// A geological file from outside that cannot serve: the specimen entry goes on with the
// memo-book, a damaged file stays as it came, only an empty one is deleted.
TEST(PosimSpecimenChain, GeologicalFileThatCannotServe) {
  for (const GeologicalFileCase& c : GeologicalFilesThatCannotServe(ReadFile(kGeologicalFixture))) {
    ManualRun r;
    WriteFile(r.rig.file("SITE.GED"), c.bytes);
    ASSERT_EQ(r.run(kMain + r.series() + GeologicalLookupFallingBack(c)), "") << c.what << "\n"
                                                                              << r.rig.screenText();
    ExpectAfterGeologicalFallback(c, [&](const std::string& name) { return r.rig.file(name); });
  }
}

// Orpar between two specimens: the pair holds records made with P1 = 6, and the parameters are
// compared again before the next one is appended. The pair refuses the result with the reason;
// the result goes to another pair without a reading more, or, declined, stays in POSIM.TMP.
TEST(PosimSpecimenChain, OrientationParametersChangedAfterTheSelectionKeepTheResult) {
  for (const bool otherFiles : {true, false}) {
    SCOPED_TRACE(otherFiles ? "other data files" : "declined");
    ManualRun r;
    std::size_t commandsAtTheWrite = 0;
    WhenScreenShows atTheWrite(r.rig.pc(), "RESULT NOT WRITTEN",
                               [&] { commandsAtTheWrite = r.rig.commands.size(); });
    ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                    Output(true, false) + kChangeP1To3 + "wait \"MAIN\"\n" + r.series() +
                    Specimen("A2") + kToFileOnly + RefusedForOtherParameters(otherFiles) +
                    (otherFiles ? SelectFiles("OTHER") : "") + "wait \"5 Field\"\n"),
              "")
        << r.rig.screenText();
    const std::string ran = r.file("SITE.RAN");
    ASSERT_EQ(ran.size(), 128u);
    EXPECT_EQ(RanHeader(ran).nextFreeRecord, 3);
    ASSERT_TRUE(atTheWrite.done());
    EXPECT_EQ(r.rig.commands.size(), commandsAtTheWrite);
    EXPECT_EQ(r.file("POSIM.TMP").rfind("A2 ", 0), 0u);
    if (otherFiles) {
      const std::string other = r.file("OTHER.RAN");
      ASSERT_EQ(other.size(), 128u);
      EXPECT_EQ(other.substr(48, 12), " 3  0  6  0 ");
      EXPECT_EQ(RanRecord(other, 2).name, "A2          ");
      EXPECT_EQ(r.file("OTHER.ASC"), r.file("POSIM.TMP") + "\f\r\n");
    } else {
      EXPECT_FALSE(Exists(r.rig.file("OTHER.RAN")));
      EXPECT_EQ(r.file("SITE.ASC").find("A2 "), std::string::npos);
    }
  }
}

// The parameter warnings wait for a key without discarding those typed before: a key typed
// ahead of the warning ends the program at once.
TEST(PosimSpecimenChain, AKeyTypedBeforeTheParameterWarningEndsTheProgram) {
  ManualRun r;
  const std::string foreign = RanHeaderBytes(2, " 3  0  6  0 ");
  WriteFile(r.rig.file("SITE.RAN"), foreign);
  platform::Pc& pc = r.rig.pc();
  WhenScreenShows typedAhead(pc, "Name of file", [&] {
    for (char key : std::string("SITE")) pc.pressKey(platform::KeyEvent::Character(key));
    pc.pressKey(platform::KeyEvent::Enter());
    pc.pressKey(platform::KeyEvent::Character(' '));
  });
  std::ostringstream out;
  const session::ScriptOutcome outcome =
      r.rig.play(session::ParseScript(kMain + r.series() +
                                      "wait \"Path ?\"\ntype \"\\r\"\n"
                                      "wait \"Press any key to abort program\"\nsleep 1\n"),
                 out, [&](platform::Pc&) { return RunPosim(r.state); });
  EXPECT_EQ(outcome.kind, session::ScriptOutcome::Kind::kFinished) << outcome.reason;
  EXPECT_TRUE(outcome.ended) << r.rig.screenText();
  const std::string screen = r.rig.screenText();
  EXPECT_NE(screen.find("Orientation parameters in configuration file and in data file are "
                        "different"),
            std::string::npos)
      << screen;
  EXPECT_NE(screen.find("   3   0   6   0"), std::string::npos) << screen;
  EXPECT_EQ(r.file("SITE.RAN"), foreign);
}

// Typed values without scatter leave tests and angles without a number; values near the end
// of single precision, scaled to the nominal volume, leave nothing of the evaluation a number.
// The page says so in words, no NaN or infinity reaches a page or a file, and a result without
// numbers is not written to the data files.
TEST(PosimSpecimenChain, ValuesThatAreNoNumbersNeverReachPageOrFiles) {
  struct Case {
    const char* what;
    std::array<std::string, 15> typed;
    const char* shown;
    bool recorded;
  };
  const Case cases[] = {
      {"equal values", Same("1E-03"), "undefined  undefined  undefined", true},
      {"values beyond a single once scaled", Same("3E+38"), "No valid result: nothing is written",
       false},
  };
  for (const Case& c : cases) {
    ManualRun r;
    const std::string output =
        c.recorded ? Output(true, false)
                   : std::string("wait \"ANISOTROPY\"\nkey Esc\nwait \"") + c.shown +
                         "\"\nwait \"Output to printer\"\nkey N\nwait \"5 Field\"\n";
    ASSERT_EQ(r.run(kMain + TypedSeries(c.typed) + SelectFiles("SITE") + Specimen("N1") +
                    Source('3') + output),
              "")
        << c.what << "\n"
        << r.rig.screenText();
    const std::string page = r.file("POSIM.TMP");
    EXPECT_NE(page.find("undefined"), std::string::npos) << c.what << "\n" << page;
    if (c.recorded) {
      EXPECT_NE(page.find(c.shown), std::string::npos) << c.what << "\n" << page;
    }
    for (const char* bad : {"NaN", "nan", "Inf", "inf "}) {
      EXPECT_EQ(page.find(bad), std::string::npos) << c.what << ": " << bad;
    }
    const std::string ran = r.file("SITE.RAN");
    if (!c.recorded) {
      EXPECT_EQ(ran, "") << c.what;
      EXPECT_EQ(r.file("SITE.ASC"), "") << c.what;
      continue;
    }
    ASSERT_EQ(ran.size(), 128u) << c.what;
    const anisotropy::RanSpecimenRecord record = RanRecord(ran, 2);
    EXPECT_TRUE(std::isfinite(record.meanAbsolutePrincipalValue)) << c.what;
    for (float x : record.tensor) EXPECT_TRUE(std::isfinite(x)) << c.what;
  }
}

// A write that fails is reported and the files stay as they were: the .ASC page on a full disk
// leaves its record uncounted; the page file that cannot be written leaves the last page.
TEST(PosimSpecimenChain, FailedWritesAreReportedWithTheFilesAsTheyWere) {
  {
    ManualRun r;
    std::string outcome;
    {
      const FileSizeLimit limit(2000);  // room for one page in the .ASC file
      outcome = r.run(kMain + r.series() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                      Output(true, false) + r.series() + Specimen("A2") + kToFileOnly +
                      FullDiskReported("SITE.ASC"));
    }
    ASSERT_EQ(outcome, "") << r.rig.screenText();
    EXPECT_EQ(RanHeader(r.file("SITE.RAN")).nextFreeRecord, 3);
    // The refused record is gone with its page.
    EXPECT_EQ(r.file("SITE.RAN").size(), 128u);
  }
  {
    ManualRun r;
    const std::string lastPage = "A0               ANISOTROPY OF SUSCEPTIBILITY\r\n";
    r.rig.write("POSIM.TMP", lastPage);
    r.rig.machine.files().failWrites("POSIM.TMP", platform::ErrorCode::kDiskFull, 5, 10);
    ASSERT_EQ(r.run(kMain + r.series() + SelectFiles("SITE") + Specimen("A1") + Source('3') +
                    FullDiskReported("POSIM.TMP")),
              "")
        << r.rig.screenText();
    EXPECT_EQ(r.file("POSIM.TMP"), lastPage);
    EXPECT_EQ(r.file("SITE.RAN"), "");
  }
}

}  // namespace
}  // namespace posim
