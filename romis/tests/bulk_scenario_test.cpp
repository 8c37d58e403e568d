// The AUX screen's " Bulk " driven by key scripts against the simulated bridge: a series in the
// current field and a k-H curve appended to one .QB4 file and printed, read back against golden
// files; the calibration checks; the holder measured anew on the way; the Kill key at every wait
// of both branches leaving the files whole and the field restored; a full disk; and the data
// files of the specimen chain still found after a series took their channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "anisotropy/bulk_measurement.h"
#include "anisotropy/bulk_records.h"
#include "anisotropy/screens.h"
#include "anisotropy/tests/kh_curve_checks.h"
#include "core/calibration_file.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/files.h"
#include "platform/tests/golden_file.h"
#include "platform/tests/virtual_pc.h"
#include "romis/bulk.h"
#include "romis/startup.h"
#include "romis/state.h"
#include "romis/tests/calibration_files.h"
#include "romis/tests/romis_files.h"
#include "romis/tests/romis_rig.h"

namespace romis {
namespace {

using testing::Count;
using testing::Exists;
using testing::Lines;
using testing::PutRecord;
using testing::ReadFile;
using testing::Record;
using testing::RomisRig;
using testing::WriteFile;

const std::string kData = std::string(QMB_TEST_DATA_DIR) + "/";

// The last field command the bridge received.
std::string LastFieldCommand(const RomisRig& rig) {
  for (auto c = rig.commands.rbegin(); c != rig.commands.rend(); ++c) {
    if (c->rfind("F ", 0) == 0) return *c;
  }
  return "";
}

// The pages `dump` wrote, 25 rows each.
std::vector<std::vector<std::string>> DumpedPages(const RomisRig& rig) {
  std::vector<std::vector<std::string>> pages;
  std::stringstream s(rig.dumps);
  std::vector<std::string> page;
  for (std::string line; std::getline(s, line);) {
    page.push_back(line);
    if (page.size() == 25) pages.push_back(std::exchange(page, {}));
  }
  return pages;
}

// CALQMB4.SAV with one step's flag changed.
void FlagStep(const RomisRig& rig, int step, char flag) {
  platform::Files files(rig.directory());
  core::CalibrationTable table;
  ASSERT_TRUE(
      core::ReadCalibrationFile(files, 7, "CALQMB4.SAV", core::GainColumns::kTwo, 1, table));
  table[step].flag = flag;
  core::WriteCalibrationFile(files, 7, "CALQMB4.SAV", "CHANGED FOR A TEST", table,
                             core::GainColumns::kTwo);
}

// --- Key scripts ---

constexpr const char* kAtAux = "timeout 400\nwait \"MAIN\"\nkey F10\nwait \" AUX\"\n";
// The AUX screen at 100 A/m (step 14, "F 49"), so that a field set back shows.
constexpr const char* kAtAuxAt100 =
    "timeout 400\nwait \"MAIN\"\nkey F5\nwait \"Enter Field\"\ntype \"100\\r\"\n"
    "wait \"100 A/m\"\nsleep 1\nkey F10\nwait \" AUX\"\n";

std::string Bulk(char branch) {
  return std::string("key F1\nwait \"New measurement of holder\"\nkey N\nwait \"[F/C]\"\nkey ") +
         branch + "\n";
}
// The prompt of specimen n: its number in columns 21 to 23, "?" in column 29.
std::string Prompt(int n) {
  return "wait \"" + platform::FormatUsing("###", n) + "     ?\"\n";
}
std::string Specimen(int n, const std::string& typed) {
  return Prompt(n) + "type \"" + typed + "\\r\"\n";
}
std::string ToFile(const std::string& path, const std::string& name, const std::string& note) {
  return "wait \"Path ?\"\ntype \"" + path + "\\r\"\nwait \"Name of file\"\ntype \"" + name +
         "\\r\"\nwait \"Enter note\"\ntype \"" + note + "\\r\"\n";
}

// A bridge whose readings repeat exactly: no noise, no holder, no temperature device.
simulator::Config QuietBridge() {
  simulator::Config c;
  c.noise = 0;
  c.holderBulk = 0;
  c.holderCosine = 0;
  c.holderSine = 0;
  c.device = simulator::TemperatureDevice::kNone;
  return c;
}

simulator::LoadChange EmptyCoilOn(int bOccurrence) {
  simulator::LoadChange change;
  change.when.command = "B";
  change.when.occurrences = {bOccurrence};
  change.load = simulator::Load::kNothing;
  return change;
}

// --- The whole dialogue against golden files ---

// Two series and a curve between them, into one result file and onto the printer: names as
// typed, cut and upper-cased, the time for no name, q ending the series and QUARTZ not; the
// curve appended under the series' name (an empty answer), with the fields the calibration
// table holds (a bridge whose field law is off its line) and the step that read exactly 0 left
// out; the note printed again without a question after the file output, and asked again after
// the curve emptied it.
// A printer that takes nothing is said after the table has gone to it; the AUX screen follows.
TEST(RomisBulk, APrinterThatTakesNothingIsReported) {
  platform::testing::TempDir elsewhere;
  RomisRig rig(QuietBridge(), testing::PrinterTakingNothing(elsewhere.path));
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('F') + Specimen(1, "A1") + Specimen(2, "Q") +
                          "wait \"Output to file\"\nkey N\nwait \"Output on printer\"\nkey Y\n"
                          "wait \"Enter note\"\ntype \"a note\\r\"\n" +
                          testing::kPrinterTookNothing + "wait \"2 CStd\"\n"),
            "")
      << rig.screenText();
}

// A result file there but read-only is named with the reason, not taken for an illegal path; the
// dialogue asks again and the entry goes into another file.
TEST(RomisBulk, AReadOnlyResultFileIsNamedAndThePathAskedAgain) {
  RomisRig rig(QuietBridge());
  WriteFile(rig.file("RES.QB4"), "kept\r\n");
  std::filesystem::permissions(rig.file("RES.QB4"), std::filesystem::perms::owner_read);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('F') + Specimen(1, "A1") + Specimen(2, "Q") +
                          "wait \"Output to file\"\nkey Y\nwait \"Path ?\"\ntype \"\\r\"\n"
                          "wait \"Name of file\"\ntype \"res\\r\"\n"
                          "wait \"####  CANNOT WRITE FILE  \"\nexpect \"RES.QB4\"\n"
                          "expect \"Permission denied\"\n" +
                          ToFile("", "other", "n") +
                          "wait \"Output on printer\"\nkey N\n"
                          "wait \"2 CStd\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(ReadFile(rig.file("RES.QB4")), "kept\r\n");
  EXPECT_EQ(Lines(ReadFile(rig.file("OTHER.QB4")))[0], "n");
}

TEST(RomisBulk, SeriesAndCurveIntoOneResultFileAndOntoThePrinter) {
  simulator::Config config = QuietBridge();
  config.fieldNonlinearity = 0.02;
  // Series 1 takes "B" 1 to 4, the curve 5 to 25: its third step (6 A/m) finds the coil empty.
  config.loads = {EmptyCoilOn(7)};
  RomisRig rig(config);
  const std::string script =
      std::string(kAtAux) + Bulk('x') + "wait \"[F/C]\"\nsleep 1\ndump\nkey Enter\n" +
      Specimen(1, "A1") + Specimen(2, "averylongspecimenname") + Specimen(3, "") +
      Specimen(4, "quartz") + Specimen(5, "q") + "wait \"Output to file\"\nkey Y\n" +
      ToFile("", "res", "first series") + "wait \"Output on printer\"\nkey Y\n" +
      "wait \"2 CStd\"\n" + Bulk('c') + "wait \"Path ?\"\ndump\n" +
      ToFile("", "", std::string(70, 'k')) + "wait \"2 CStd\"\n" + Bulk('F') + Specimen(1, "B7") +
      Specimen(2, "Q") + "wait \"Output to file\"\nkey N\n" +
      "wait \"Output on printer\"\nkey Y\nwait \"Enter note\"\ntype \"second series\\r\"\n" +
      "wait \"2 CStd\"\n";
  ASSERT_EQ(rig.runScript(script), "") << rig.screenText();

  // What the operator keeps and reads, exact by nature: the series file, the result file's
  // entries and the printout.
  platform::testing::ExpectGoldenFile(kData + "bulk_series.tmp", ReadFile(rig.file("BULK.TMP")));
  platform::testing::ExpectGoldenFile(kData + "bulk_results.qb4", ReadFile(rig.file("RES.QB4")));
  platform::testing::ExpectGoldenFile(kData + "bulk_printout.txt", rig.machine.printed());

  // The golden entries hold what the dialogue was given: the names of series 1, and the curve
  // without its 6 A/m step.
  const std::vector<std::string> entry = Lines(ReadFile(rig.file("RES.QB4")));
  ASSERT_EQ(entry.size(), 13u + 3 + 20 + 3);
  EXPECT_EQ(entry[0], "first series");
  EXPECT_EQ(entry[6].substr(9, 12), "A1          ");
  EXPECT_EQ(entry[7].substr(9, 12), "AVERYLONGSPE");
  EXPECT_EQ(entry[9].substr(9, 12), "QUARTZ      ");
  EXPECT_EQ(entry[13].substr(21), std::string(60, 'k'));
  EXPECT_EQ(entry[16].substr(0, 7), "    2.3");
  EXPECT_EQ(entry[17].substr(0, 7), "    4.3");
  EXPECT_EQ(entry[18].substr(0, 7), "    8.2");
  EXPECT_EQ(entry[35].substr(0, 7), "  455.3");

  const std::vector<std::vector<std::string>> pages = DumpedPages(rig);
  ASSERT_EQ(pages.size(), 2u);
  // Any other key: a beep, the key on its own line, the question again.
  const std::vector<std::string>& asked = pages[0];
  const auto question = [](const std::string& row) {
    return row.rfind("Measurement in current Field or k-H Curve [F/C] ?", 0) == 0;
  };
  const auto first = std::find_if(asked.begin(), asked.end(), question);
  ASSERT_NE(first, asked.end());
  EXPECT_EQ(*(first + 1), "x");
  EXPECT_TRUE(question(*(first + 2)));
  // The curve's screen: the empty step shows its 0, the second column from 150 A/m.
  const std::vector<std::string>& curve = pages[1];
  EXPECT_EQ(curve[6].substr(9, 23), "      6      0.0000E+00");
  EXPECT_EQ(curve[2].substr(43), "  H[A/m]       Bulk(H)");
  // The last step's field as the table holds it (455.3 A/m), not the 450 asked for.
  EXPECT_EQ(curve[10].substr(43, 7), "    455");

  // The curve ran through every step and set the field back.
  const auto curveStart = std::find(rig.commands.begin(), rig.commands.end(), "F 0");
  ASSERT_NE(curveStart, rig.commands.end());
  EXPECT_EQ(Count(rig.commands, "B"), 4u + 21 + 1);
  EXPECT_EQ(LastFieldCommand(rig), "F 150");
  EXPECT_NE(rig.row(1).find(" 300 A/m"), std::string::npos);
}

// The curve's table on the screen shows each step's field as the calibration table holds it,
// rounded: the fields of the file's entry, with a bridge whose field law is off its line.
TEST(RomisBulk, TheCurvesScreenShowsTheFieldsItsFileHolds) {
  simulator::Config config = QuietBridge();
  config.fieldNonlinearity = 0.02;
  RomisRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('C') + "wait \"Path ?\"\ndump\n" +
                          ToFile("", "curve", "") + "wait \"2 CStd\"\n"),
            "")
      << rig.screenText();
  const std::vector<std::string> entry = Lines(ReadFile(rig.file("CURVE.QB4")));
  EXPECT_GT(anisotropy::testing::ExpectCurveScreenShowsTheFileFields(
                anisotropy::testing::FirstDumpedPage(rig.dumps), entry),
            5);
}

// No name with none given before, or a path that does not exist: "Illegal pathname" and the
// dialogue again; a name given is kept even when its file could not be opened. The note of a
// series keeps 68 characters.
TEST(RomisBulk, AResultFileThatCannotBeOpenedIsAskedForAgain) {
  RomisRig rig(QuietBridge());
  const std::string answer =
      "wait \"Path ?\"\ntype \"%P\\r\"\nwait \"Name of file\"\ntype \"%N\\r\"\n";
  const auto dialogue = [&](const std::string& path, const std::string& name) {
    std::string s = answer;
    s.replace(s.find("%P"), 2, path);
    s.replace(s.find("%N"), 2, name);
    return s + "wait \"Illegal pathname\"\n";
  };
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('F') + Specimen(1, "A1") + Specimen(2, "q") +
                          "wait \"Output to file\"\nkey Y\n" + dialogue("", "") +
                          dialogue("nosuchdir", "res") + ToFile("", "", std::string(80, 'n')) +
                          "wait \"Output on printer\"\nkey N\nwait \"2 CStd\"\n"),
            "")
      << rig.screenText();
  EXPECT_FALSE(Exists(rig.file("nosuchdir")));
  const std::vector<std::string> entry = Lines(ReadFile(rig.file("RES.QB4")));
  ASSERT_EQ(entry.size(), 2u + 5 + 3);
  EXPECT_EQ(entry[0], std::string(68, 'n'));
}

// Q at the first prompt: no "B", and the table of no specimen still goes to the file and the
// printer.
TEST(RomisBulk, AnEmptySeriesStillOffersItsTable) {
  RomisRig rig(QuietBridge());
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('F') + Specimen(1, "Q") +
                          "wait \"Output to file\"\nkey Y\n" + ToFile("", "empty", "none") +
                          "wait \"Output on printer\"\nkey Y\nwait \"2 CStd\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(Count(rig.commands, "B"), 0u);
  const std::string table = ReadFile(rig.file("BULK.TMP"));
  EXPECT_EQ(Lines(table).size(), 4u);
  EXPECT_EQ(ReadFile(rig.file("EMPTY.QB4")), "none\r\n\r\n" + table + "\r\n\r\n\r\n");
  EXPECT_EQ(rig.machine.printed(), "none\r\n\r\n" + table + "\f\r\n");
}

// --- The checks before measuring ---

TEST(RomisBulk, AnUncalibratedStepRefusesTheSeriesOrTheCurve) {
  // The current step: the warning, and the AUX screen from its entry.
  {
    RomisRig rig;
    FlagStep(rig, 18, 'N');
    // Another job's key pressed during the warning starts nothing.
    ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                            "key F1\nwait \"Execute CALIBRATION before measurement\"\nkey F3\n"
                            "wait \"2 CStd\"\nsleep 5\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(Count(rig.commands, "B"), 0u);
    EXPECT_EQ(Count(rig.commands, "F 150"), 1u);  // the start-up's
    EXPECT_FALSE(Exists(rig.file("BULK.TMP")));
  }
  // Another step: the series goes on, the curve is refused with the text left standing and the
  // keys back.
  RomisRig rig;
  FlagStep(rig, 3, 'N');
  ASSERT_EQ(
      rig.runScript(std::string(kAtAux) + Bulk('C') +
                    "wait \"Warning : Instrument is not calibrated for all the Fields\"\n"
                    "wait \"2 CStd\"\n"
                    "expect \"-->       Check the file CALQMB4.SAV and Execute "
                    "CALIBRATION\"\n" +
                    Bulk('F') + Specimen(1, "A1") + Specimen(2, "q") + "wait \"Output to file\"\n"),
      "")
      << rig.screenText();
  EXPECT_EQ(Count(rig.commands, "B"), 1u);
  EXPECT_EQ(Count(rig.commands, "F 0"), 0u);
}

// --- The holder on the way ---

// Y to the holder question: three readings at 300 A/m, saved on the carriage return, the field
// set back twice; the series then takes the new holder off.
TEST(RomisBulk, TheHolderMeasuredAnewOnTheWayToTheSeries) {
  simulator::Config config = QuietBridge();
  config.holderBulk = -2e-6;
  config.load = simulator::Load::kHolder;
  simulator::LoadChange specimen;
  specimen.when.command = "B";
  specimen.when.occurrences = {4};
  specimen.load = simulator::Load::kSpecimen;
  config.loads = {specimen};
  RomisRig rig(config);
  PutRecord(rig, 7, -9e-6f, "HOLDER");
  ASSERT_EQ(rig.runScript(std::string(kAtAuxAt100) +
                          "key F1\nwait \"New measurement of holder\"\nkey Y\n"
                          "wait \"Press <CR>\"\nsleep 1\nkey Enter\nwait \"[F/C]\"\nkey F\n" +
                          Specimen(1, "A1") + Specimen(2, "q") + "wait \"Output to file\"\n"),
            "")
      << rig.screenText();
  const auto f49 = std::find(rig.commands.begin(), rig.commands.end(), "F 49");
  ASSERT_NE(f49, rig.commands.end());
  EXPECT_EQ(std::vector<std::string>(f49 + 1, rig.commands.end()),
            (std::vector<std::string>{"F 150", "B", "B", "B", "F 49", "F 49", "B"}));
  EXPECT_NEAR(Record(rig, 7), -2e-6, 0.05e-6);
  EXPECT_NE(rig.screenText().find("The current holder susceptibility : -2.000E-06"),
            std::string::npos);
  // The specimen's reading less the new holder: the specimen's own bulk.
  const std::vector<std::string> table = Lines(ReadFile(rig.file("BULK.TMP")));
  ASSERT_EQ(table.size(), 5u);
  EXPECT_NEAR(std::stod(table[4].substr(22)), config.tensor.k11, 0.002e-3);
  EXPECT_NE(rig.row(1).find(" 100 A/m"), std::string::npos);
}

// --- What may not be kept ---

// In ROMIS a block whose range word the bridge sent negative is a failed block: stopped and
// measured again, so the specimen keeps its number.
TEST(RomisBulk, ANegativeRangeWordIsMeasuredAgain) {
  simulator::Config config = QuietBridge();
  simulator::Fault negative = testing::FaultOn("B", simulator::FaultKind::kRangeWord, 1);
  negative.word = 0xFFFF;
  config.faults = {negative};
  RomisRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('F') + Specimen(1, "A1") + Specimen(2, "q") +
                          "wait \"Output to file\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(Count(rig.commands, "B"), 2u);
  const std::vector<std::string> table = Lines(ReadFile(rig.file("BULK.TMP")));
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[4].substr(0, 11), "  1      A1");
}

// The shared series with a measurement that says when its reading may not be used (the
// manual-position program's failed exchange) or that gives no number: "Error" on the screen,
// nothing in BULK.TMP, the progress row blanked, and the number used up.
TEST(RomisBulk, AReadingThatMayNotBeUsedShowsErrorAndUsesUpItsNumber) {
  RomisRig rig(QuietBridge());
  RomisState state(rig.pc());
  platform::Screen& screen = rig.pc().screen();
  const std::vector<anisotropy::BulkSample> readings = {
      {1.5e-3f, true},
      {1.5e-3f, false},
      {std::numeric_limits<float>::quiet_NaN(), true},
      {2.5e-3f, true}};
  std::vector<std::vector<std::string>> seen;  // the rows at each measurement
  anisotropy::BulkContext context = BulkContextOf(state);
  context.measure = [&] {
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) rows.push_back(screen.rowText(r));
    seen.push_back(rows);
    // Something of the exchange stands on the progress row.
    screen.locate(23, 1);
    screen.print("progress");
    return readings.at(seen.size() - 1);
  };
  struct Done {};
  try {
    platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
      if (where != Continuation::kStartUp) throw Done{};
      RunStartUp(state);
      anisotropy::LoadOrientationAndFactors(state, state.orientation, state.factors);
      for (const char* typed : {"A1\r", "A2\r", "A3\r", "A4\r", "q\r"}) {
        rig.keys().thenText(typed);
      }
      rig.keys().then(platform::KeyEvent::Character('N'), 5);
      rig.keys().then(platform::KeyEvent::Character('N'), 5);
      anisotropy::MeasureBulkSeries(context);
    });
  } catch (const Done&) {
  }
  ASSERT_EQ(seen.size(), 4u);
  const auto at = [](const std::string& row, int column, std::size_t width) {
    return row.substr(static_cast<std::size_t>(column - 1), width);
  };
  // At A3's measurement: A1's value, A2's "Error", the progress row blanked.
  EXPECT_EQ(at(seen[2][12], 21, 13), "  1       A1 ");
  EXPECT_EQ(at(seen[2][12], 44, 10), " 1.500E-03");
  EXPECT_EQ(at(seen[2][13], 44, 6), "Error ");
  EXPECT_EQ(seen[2][22], std::string(80, ' '));
  // At A4's: A3 (no number) is an "Error" too, and A4 keeps its own number.
  EXPECT_EQ(at(seen[3][14], 44, 6), "Error ");
  EXPECT_EQ(at(seen[3][15], 21, 13), "  4       A4 ");
  const std::vector<std::string> table = Lines(ReadFile(rig.file("BULK.TMP")));
  ASSERT_EQ(table.size(), 6u);
  EXPECT_EQ(table[4], "  1      A1            1.500E-03");
  EXPECT_EQ(table[5], "  4      A4            2.500E-03");
}

// --- Kill ----------------------------------------------------------------------------------

// What Kill may leave: the settings and the calibration table as they were, BULK.TMP as a whole
// table of the specimens measured before it, the result file as it was or with one whole entry
// more, the field of before the key press, and the AUX screen.
TEST(RomisBulkKill, KillAtEveryWaitLeavesTheFilesWholeAndTheFieldRestored) {
  const std::string series = Bulk('F');
  const std::string oneSpecimen = series + Specimen(1, "A1");
  const std::string ended = oneSpecimen + Specimen(2, "q") + "wait \"Output to file\"\n";
  const std::string curve = Bulk('C');
  const std::string holder = "key F1\nwait \"New measurement of holder\"\nkey Y\n";
  struct Case {
    std::string keys;     // from the AUX screen at 100 A/m
    const char* command;  // killed during this exchange ...
    int occurrence;       // ... its n-th of the run (0: the wait at the end of `keys`)
    double after;         // seconds after it was sent
    int tableLines;       // BULK.TMP's specimens afterwards (-1: no file)
    bool entryWritten;    // the result file has its new entry
    bool fieldMoved;      // the Kill sets the field back
  } cases[] = {
      {"key F1\nwait \"New measurement of holder\"\n", "", 0, 0, -1, false, false},
      {holder, "F 150", 2, 0.05, -1, false, true},
      {holder, "B", 1, 1, -1, false, true},
      {holder, "B", 3, 1, -1, false, true},
      {holder + "wait \"[y/n] ?\"\n", "", 0, 0, -1, false, true},
      {"key F1\nwait \"New measurement of holder\"\nkey N\nwait \"[F/C]\"\n", "", 0, 0, -1, false,
       false},
      {series + Prompt(1), "", 0, 0, 0, false, false},
      {series + Specimen(1, "A1"), "B", 1, 1, 0, false, false},
      {oneSpecimen + Prompt(2), "", 0, 0, 1, false, false},
      {ended, "", 0, 0, 1, false, false},
      {ended + "key Y\nwait \"Path ?\"\n", "", 0, 0, 1, false, false},
      {ended + "key Y\nwait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\n", "", 0, 0, 1, false,
       false},
      // The result file is open here: the Kill's reload of the calibration table must not find
      // its channel taken.
      {ended + "key Y\nwait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\ntype \"res\\r\"\n"
               "wait \"Enter note\"\ntype \"half a no\"\n",
       "", 0, 0, 1, false, false},
      {ended + "key Y\n" + ToFile("", "res", "note") + "wait \"Output on printer\"\n", "", 0, 0, 1,
       true, false},
      {ended + "key N\nwait \"Output on printer\"\nkey Y\nwait \"Enter note\"\n", "", 0, 0, 1,
       false, false},
      {curve, "F 0", 1, 0.05, -1, false, true},
      {curve, "B", 1, 1, -1, false, true},
      {curve, "F 74", 1, 0.05, -1, false, true},
      {curve, "B", 21, 1, -1, false, true},
      {curve, "F 49", 2, 0.05, -1, false, false},
      {curve + "wait \"Path ?\"\n", "", 0, 0, -1, false, false},
      {curve + "wait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\ntype \"res\\r\"\n"
               "wait \"Enter note\"\n",
       "", 0, 0, -1, false, false},
  };
  const std::string earlier = "an earlier entry\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.occurrence) + " " + c.keys);
    RomisRig rig(QuietBridge());
    WriteFile(rig.file("RES.QB4"), earlier);
    const std::string settings = ReadFile(rig.file("ROMIS.SAV"));
    const std::string table = ReadFile(rig.file("CALQMB4.SAV"));
    const std::shared_ptr<bool> killed = testing::PressAfterCommand(
        rig, c.command, c.occurrence, c.after, platform::KeyEvent::Function(9));
    ASSERT_EQ(rig.runScript(std::string(kAtAuxAt100) + c.keys +
                            (c.occurrence == 0 ? "key F9\n" : "") + "wait \"2 CStd\"\n"),
              "")
        << rig.screenText();
    EXPECT_TRUE(c.occurrence == 0 || *killed);
    EXPECT_EQ(ReadFile(rig.file("ROMIS.SAV")), settings);
    EXPECT_EQ(ReadFile(rig.file("CALQMB4.SAV")), table);
    if (c.tableLines < 0) {
      EXPECT_FALSE(Exists(rig.file("BULK.TMP")));
    } else {
      const std::string bulk = ReadFile(rig.file("BULK.TMP"));
      EXPECT_EQ(Lines(bulk).size(), 4u + static_cast<std::size_t>(c.tableLines));
      EXPECT_EQ(bulk.substr(bulk.size() - 2), "\r\n");
    }
    const std::string result = ReadFile(rig.file("RES.QB4"));
    if (c.entryWritten) {
      EXPECT_EQ(result, earlier + anisotropy::BulkResultEntry(
                                      "note", Lines(ReadFile(rig.file("BULK.TMP")))));
    } else {
      EXPECT_EQ(result, earlier);
    }
    // After the Kill's "S": the recovery's own commands, the field set back when it was moved.
    const auto stop = std::find(rig.commands.rbegin(), rig.commands.rend(), "S");
    ASSERT_NE(stop, rig.commands.rend());
    const std::vector<std::string> recovery(stop.base(), rig.commands.end());
    EXPECT_EQ(recovery, c.fieldMoved ? (std::vector<std::string>{"R", "i", "F 49"})
                                     : (std::vector<std::string>{"R", "i"}));
    EXPECT_EQ(LastFieldCommand(rig), "F 49");
    EXPECT_NE(rig.row(1).find(" 100 A/m"), std::string::npos);
  }
}

// A Kill in the note of the result file's dialogue, then the whole dialogue again: the result
// file was closed by the Kill, so the calibration table loads and the next entry is appended.
TEST(RomisBulkKill, AKillInTheResultFilesDialogueLeavesNothingOpen) {
  RomisRig rig(QuietBridge());
  const std::string series =
      Bulk('F') + Specimen(1, "A1") + Specimen(2, "q") + "wait \"Output to file\"\nkey Y\n";
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + series +
                          "wait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\ntype \"res\\r\"\n"
                          "wait \"Enter note\"\nkey F9\nwait \"2 CStd\"\n" +
                          series + ToFile("", "", "second") +
                          "wait \"Output on printer\"\nkey N\nwait \"2 CStd\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.screenText().find("MISSING OR DAMAGED"), std::string::npos);
  EXPECT_EQ(ReadFile(rig.file("RES.QB4")),
            anisotropy::BulkResultEntry("second", Lines(ReadFile(rig.file("BULK.TMP")))));
}

// An abandon out of the result file's dialogue closes the file it holds open before the
// continuation starts, whatever that continuation opens first.
TEST(RomisBulkKill, AnAbandonOutOfTheResultFilesDialogueClosesItsFile) {
  RomisRig rig(QuietBridge());
  RomisState state(rig.pc());
  anisotropy::BulkContext context = BulkContextOf(state);
  state.bulk.table = {"a table"};
  platform::Events& events = rig.pc().events();
  events.bind(platform::Events::FunctionKey(9),
              [] { platform::Abandon(Continuation::kAuxScreen); });
  struct Done {};
  bool openAfterwards = true;
  try {
    platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
      if (where != Continuation::kStartUp) {
        openAfterwards = rig.pc().files().isOpen(anisotropy::kResultFileChannel);
        throw Done{};
      }
      RunStartUp(state);
      events.setState(platform::Events::FunctionKey(9), platform::TrapState::kOn);
      rig.keys().thenText("\r");
      rig.keys().thenText("res\r", 1);
      rig.keys().then(platform::KeyEvent::Function(9), 1);
      anisotropy::SaveBulkResults(context);
    });
  } catch (const Done&) {
  }
  EXPECT_NE(rig.screenText().find("Enter note"), std::string::npos);
  EXPECT_FALSE(openAfterwards);
  EXPECT_EQ(ReadFile(rig.file("RES.QB4")), "");
}

// The bulk job holds every soft key but Kill, and the Kill's recovery holds them all: a key
// pressed meanwhile starts nothing inside their exchanges.
TEST(RomisBulkKill, NoOtherJobStartsInsideTheBulkJobOrItsRecovery) {
  RomisRig rig(QuietBridge());
  bool pressed = false;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (!e.fromProgram || pressed) return;
    if (e.text == "F 9") {  // the curve's step 6 (20 A/m)
      pressed = true;
      for (int key : {3, 4, 2, 8}) rig.keys().at(e.at + 0.02, platform::KeyEvent::Function(key));
      rig.keys().at(e.at + 0.3, platform::KeyEvent::Function(9));
      for (double t : {0.35, 0.6, 1.0, 1.5, 2.5}) {
        rig.keys().at(e.at + t, platform::KeyEvent::Function(1));
        rig.keys().at(e.at + t + 0.01, platform::KeyEvent::Function(4));
      }
    }
  });
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('C') + "sleep 60\nexpect \"2 CStd\"\n"), "")
      << rig.screenText();
  ASSERT_TRUE(pressed);
  const auto stop = std::find(rig.commands.begin(), rig.commands.end(), "S");
  ASSERT_NE(stop, rig.commands.end());
  EXPECT_EQ(std::vector<std::string>(stop + 1, rig.commands.end()),
            (std::vector<std::string>{"R", "i", "F 150"}));
  EXPECT_EQ(Count(rig.commands, "A"), 0u);
  EXPECT_EQ(Count(rig.commands, "d"), 0u);
  EXPECT_EQ(rig.screenText().find("New measurement of holder"), std::string::npos);
}

// --- Writes that fail ---

TEST(RomisBulkWriteErrors, AFullDiskLeavesTheTableAndTheResultFileAsTheyWere) {
  const std::string series = Bulk('F') + Specimen(1, "A1") + Specimen(2, "q") +
                             "wait \"Output to file\"\nkey Y\n" + ToFile("", "res", "note");
  struct Case {
    const char* file;
    int after;            // writes to it that still succeed
    std::size_t partial;  // bytes of the failing one that reach the disk
    const std::string keys;
    std::size_t tableLines;  // BULK.TMP's lines afterwards
  } cases[] = {
      // The table's head at the series' start.
      {"BULK.TMP", 0, 5, Bulk('F'), 1},
      // The first specimen's line (the head's write and its commit passed): the head stays.
      {"BULK.TMP", 2, 40, Bulk('F') + Specimen(1, "A1"), 4},
      // The series' entry, with part of it on the disk before the failure.
      {"RES.QB4", 0, 30, series, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.after));
    RomisRig rig(QuietBridge());
    WriteFile(rig.file("BULK.TMP"), "an earlier table\r\n");
    WriteFile(rig.file("RES.QB4"), "an earlier entry\r\n");
    rig.pc().files().failWrites(c.file, platform::ErrorCode::kDiskFull, c.after, c.partial);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + c.keys +
                            "wait \"####  CANNOT WRITE FILE\"\nexpect \"Disk full\"\n"
                            "expect \"The file has been left as it was.\"\n"
                            "wait \"Press any key to continue\"\nsleep 1\nkey x\n"
                            "wait \"MAIN\"\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(ReadFile(rig.file("RES.QB4")), "an earlier entry\r\n");
    const std::vector<std::string> table = Lines(ReadFile(rig.file("BULK.TMP")));
    EXPECT_EQ(table.size(), c.tableLines);
    if (c.tableLines == 1) {
      EXPECT_EQ(table[0], "an earlier table");
    }
  }
}

// --- The data files of the specimen chain ---

std::string MeasureAndEvaluate() {
  return "wait \"5 Field\"\nkey F1\nwait \"1 *Ax1\"\nkey F2\nwait \"2 *Ax2\"\nkey F3\n"
         "wait \"3 *Ax3\"\nkey F4\nwait \"4*TSus3\"\nkey F5\n";
}
// The specimen named, its orientation source asked the first time only.
std::string EvaluateSpecimen(const std::string& name, bool firstOfTheFiles) {
  return "wait \"Specimen name\"\ntype \"" + name + "\\r\"\n" +
         (firstOfTheFiles ? "wait \"Select :\"\nkey 3\n" : "") +
         "wait \"ANISOTROPY\"\nkey Esc\nwait \"Output to file\"\nkey Y\n"
         "wait \"Output to printer\"\nkey N\nwait \"5 Field\"\n";
}

// A series between two specimens takes channel 4 from the selected .RAN file and writes its
// result file in another directory: the second specimen still goes to the pair selected before.
TEST(RomisBulk, ASpecimenAfterASeriesStillGoesToItsDataFiles) {
  RomisRig rig;
  std::filesystem::create_directory(rig.file("sub"));
  ASSERT_EQ(rig.runScript("timeout 400\n" + MeasureAndEvaluate() +
                          "wait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\n"
                          "type \"SITE\\r\"\n" +
                          EvaluateSpecimen("A1", true) + "key F10\nwait \" AUX\"\n" + Bulk('F') +
                          Specimen(1, "X1") + Specimen(2, "q") +
                          "wait \"Output to file\"\nkey Y\n" + ToFile("sub", "res", "elsewhere") +
                          "wait \"Output on printer\"\nkey N\nwait \"2 CStd\"\nkey F10\n" +
                          MeasureAndEvaluate() + EvaluateSpecimen("A2", false)),
            "")
      << rig.screenText();
  const std::string ran = ReadFile(rig.file("SITE.RAN"));
  ASSERT_EQ(ran.size(), 3u * 64);
  EXPECT_EQ(ran.substr(2 * 64, 2), "A2");
  const std::string asc = ReadFile(rig.file("SITE.ASC"));
  EXPECT_EQ(std::count(asc.begin(), asc.end(), '\f'), 2);
  EXPECT_FALSE(Exists(rig.file("sub/SITE.RAN")));
  EXPECT_EQ(Lines(ReadFile(rig.file("sub/RES.QB4")))[0], "elsewhere");
}

}  // namespace
}  // namespace romis
