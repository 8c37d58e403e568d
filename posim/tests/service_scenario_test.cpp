// POSIM's service screen through key scripts against the simulated bridge: the range keys, the
// bridge bulk test (its report against the readings and a two-pass computation, failed readings
// measured again, answers that cannot be used asked again, a full disk, Kill at every wait, no
// other job inside it) and the factory calibration (the fields written are the readings against
// the one at 300 A/m with a field that is not linear in the potentiometer value, a failed step
// measured again, a zero reading at 300 A/m written nowhere, Kill at every wait, every way out
// ending the factory mode).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/field.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/tests/virtual_pc.h"
#include "posim/bulk_test.h"
#include "posim/calibration.h"
#include "posim/tests/posim_files.h"
#include "posim/tests/posim_rig.h"
#include "simulator/physics.h"

namespace posim {
namespace {

using measurement::FormatEngineering;
using testing::At;
using testing::Count;
using testing::FailedReadingsOn;
using testing::Files;
using testing::FilesOf;
using testing::KeptRun;
using testing::kStartUpCommands;
using testing::Lines;
using testing::ReadFile;
using testing::Record;
using testing::StandardInCoil;
using testing::Table;
using testing::TextOn;
using testing::TitleOf;

const std::size_t kStart = kStartUpCommands.size();

constexpr const char* kAtService =
    "timeout 400\nwait \"Press any key to continue\"\nkey Space\nwait \"MAIN\"\n"
    "key Alt+Shift+J\nwait \"SERV\"\n";

bool ServiceScreenShown(testing::PosimRig& rig) {
  return rig.row(1).find("SERV") != std::string::npos && rig.pc().screen().keyLabel(3) == " Tbulk";
}

// --- Range ---------------------------------------------------------------------------------

TEST(PosimServiceRange, TheRangeKeysAndTheirLabels) {
  KeptRun r;
  ASSERT_EQ(r.run(std::string(kAtService) +
                  "key F1\nwait \"RANGE1\"\nkey F1\nwait \"RANGE2\"\nkey F1\nwait \"RANGE3\"\n"
                  "expect \"2 Auto \"\nkey F2\nwait \"1Range \"\nexpect \"2 AUTO \"\n"
                  "key F1\nwait \"RANGE1\"\nkey F1\nwait \"RANGE2\"\n"
                  // Kill leaves the range as it was; only Main returns to automatic range.
                  "key F9\nsleep 2\nwait \"SERV\"\nexpect \"RANGE2\"\nkey F10\nwait \"MAIN\"\n"),
            "")
      << r.rig.screenText();
  EXPECT_EQ(r.rig.commandsFrom(kStart),
            (std::vector<std::string>{"1", "2", "3", "R", "1", "2", "S", "R"}));
  EXPECT_EQ(r.state.manualRange, 0);
}

// --- Bulk test -------------------------------------------------------------------------------

struct BulkTestAnswers {
  std::string serial = "1234";
  char print = 'n';
  char all = 'n';
  std::string tests = "2";
  std::string measurements = "10";
};

// The bulk test's questions answered; the script then waits for its end and leaves it.
std::string BulkTest(const BulkTestAnswers& a) {
  std::string s = "key F3\nwait \"serial number\"\ntype \"" + a.serial +
                  "\\r\"\nwait \"Print data\"\nkey " + a.print + "\n";
  if (a.print == 'y') s += "wait \"Print ALL\"\nkey " + std::string(1, a.all) + "\n";
  s += "wait \"Remark\"\ntype \"basalt 7\\r\"\nwait \"Number of tests\"\ntype \"" + a.tests +
       "\\r\"\nwait \"Number of measurements\"\ntype \"" + a.measurements + "\\r\"\n";
  return s;
}
constexpr const char* kBulkTestEnd =
    "wait \"exit this routine\"\nkey Space\nsleep 1\nwait \"3 Tbulk\"\n";

// The report's name: the only file of the directory named *.B<two characters>.
std::string ReportOf(const testing::PosimRig& rig) {
  for (const auto& entry : std::filesystem::directory_iterator(rig.directory())) {
    const std::string name = entry.path().filename().string();
    if (name.size() >= 11 && name[8] == '.' && name[9] == 'B') return name;
  }
  return "";
}

// Lines per test in the report: two heads, N + 1 measurements, the result, a blank.
std::size_t LinesPerTest(int n) {
  return static_cast<std::size_t>(n) + 5;
}

TEST(PosimBulkTest, TheReportHoldsEveryReadingAndTheirStatistics) {
  KeptRun r(StandardInCoil());
  ASSERT_EQ(r.run(std::string(kAtService) + BulkTest({}) + "wait \"exit this routine\"\ndump\n" +
                  kBulkTestEnd),
            "")
      << r.rig.screenText();
  EXPECT_EQ(r.rig.commandsFrom(kStart), std::vector<std::string>(22, "B"));
  const std::string name = ReportOf(r.rig);
  ASSERT_EQ(name.substr(0, 4), "0115");
  EXPECT_EQ(name.substr(8), ".B34");
  const std::vector<std::string> report = Lines(ReadFile(r.rig.file(name)));
  ASSERT_EQ(report.size(), 2 * LinesPerTest(10));

  // The second test as the state keeps it: every measurement line from its reading, with the
  // range of a valid block.
  const BulkTestRecord& kept = r.state.bulkTest;
  ASSERT_EQ(kept.readings.size(), 11u);
  const std::size_t first = LinesPerTest(10);
  EXPECT_EQ(report[first].substr(0, 15), "BULK TEST QMB-4");
  EXPECT_EQ(At(report[first], 24, 8), "basalt 7");
  for (int m = 0; m <= 10; ++m) {
    const std::string& line = report[first + 2 + static_cast<std::size_t>(m)];
    EXPECT_EQ(std::stoi(line.substr(0, 3)), m);
    EXPECT_GT(std::stoi(line.substr(8, 3)), 0) << m;
    EXPECT_EQ(At(line, 20, 10), FormatEngineering(kept.readings[static_cast<std::size_t>(m)], 4));
    // The standard, read with the table's gain at 300 A/m.
    EXPECT_NEAR(kept.readings[static_cast<std::size_t>(m)], 4e-3, 2e-3 * 4e-3) << m;
  }

  // Against a two-pass computation of measurements 1 to 10.
  double mean = 0;
  for (int m = 1; m <= 10; ++m) mean += kept.readings[static_cast<std::size_t>(m)];
  mean /= 10;
  double squares = 0;
  for (int m = 1; m <= 10; ++m) {
    const double d = kept.readings[static_cast<std::size_t>(m)] - mean;
    squares += d * d;
  }
  const double error = std::sqrt(squares / 9);
  ASSERT_GT(error, 0);  // the noise spreads the readings
  EXPECT_NEAR(kept.statistics.mean, mean, 1e-7 * mean);
  EXPECT_NEAR(kept.statistics.standardError, error, 1e-4 * error);
  const std::string& result = report[first + 13];
  EXPECT_EQ(result.substr(0, 17), "SN: 031234 N= 10 ");
  EXPECT_EQ(At(result, 20, 10), FormatEngineering(static_cast<float>(mean), 4));
  EXPECT_EQ(At(result, 32, 8), FormatEngineering(static_cast<float>(error), 2));
  EXPECT_EQ(report[first + 14], " ");

  // The screen's result of the last test; the range untouched; the working window cleared.
  EXPECT_NE(r.rig.dumps.find("Resulting" + std::string(12, ' ') +
                             FormatEngineering(static_cast<float>(mean), 4)),
            std::string::npos)
      << r.rig.dumps;
  EXPECT_NE(r.rig.dumps.find(FormatEngineering(static_cast<float>(error), 2)), std::string::npos);
  EXPECT_EQ(r.state.manualRange, 0);
  EXPECT_TRUE(ServiceScreenShown(r.rig));
}

// A failed reading is measured again: every measurement line of the report holds a reading of
// its own block, none the value a failed exchange left behind, and each failed attempt stands
// before it on a line of its own (range 0, what failed, no value), in the report and in the
// printout of the results alone, so a bridge that failed reads as one.
TEST(PosimBulkTest, AFailedReadingIsMeasuredAgainAndReported) {
  simulator::Config config = StandardInCoil();
  for (const testing::FailedReading& failed : FailedReadingsOn(2))
    config.faults.push_back(failed.fault);
  config.faults[1].when.occurrences = {5};
  config.faults[2].when.occurrences = {8};
  KeptRun r(config);
  BulkTestAnswers answers;
  answers.tests = "1";
  answers.print = 'y';
  ASSERT_EQ(r.run(std::string(kAtService) + BulkTest(answers) + kBulkTestEnd), "")
      << r.rig.screenText();
  EXPECT_EQ(Count(r.rig.commands, "B"), 14u);
  const std::vector<std::string> report = Lines(ReadFile(r.rig.file(ReportOf(r.rig))));
  ASSERT_EQ(report.size(), LinesPerTest(10) + 3);
  // "B" 2 is measurement 1's first attempt, "B" 5 measurement 3's, "B" 8 measurement 5's.
  const std::vector<std::string> failures = {
      "  1       0        FAILED, MEASURED AGAIN: E7 ZEROING ERROR",
      "  3       0        FAILED, MEASURED AGAIN: ** READY",
      "  5       0        FAILED, MEASURED AGAIN: NO VALID BLOCK",
  };
  std::vector<std::string> failed;
  int m = 0;
  for (std::size_t i = 2; i + 2 < report.size(); ++i) {
    const std::string& line = report[i];
    ASSERT_EQ(std::stoi(line.substr(0, 3)), m) << line;
    if (line.find("FAILED") != std::string::npos) {
      failed.push_back(line);
      continue;
    }
    EXPECT_GT(std::stoi(line.substr(8, 3)), 0) << line;
    EXPECT_NEAR(std::stod(At(line, 20, 10)), 4e-3, 2e-3 * 4e-3) << line;
    ++m;
  }
  EXPECT_EQ(m, 11);
  EXPECT_EQ(failed, failures);
  // The statistics are those of the eleven valid readings.
  EXPECT_EQ(report[report.size() - 2].substr(0, 17), "SN: 031234 N= 10 ");
  EXPECT_EQ(r.state.bulkTest.readings.size(), 11u);
  // The printout of the results alone shows the failures before the result.
  std::vector<std::string> printed = failures;
  printed.push_back(report[report.size() - 2]);
  printed.push_back("");
  EXPECT_EQ(Lines(r.rig.machine.printed()), printed);
}

// A serial number that cannot name the report, fewer than one test and fewer than two
// measurements (the error divides by N - 1) are asked again.
TEST(PosimBulkTest, AnswersThatCannotBeUsedAreAskedAgain) {
  testing::PosimRig rig(StandardInCoil());
  ASSERT_EQ(rig.runScript(
                std::string(kAtService) +
                "key F3\nwait \"serial number\"\ntype \"../34\\r\"\nsleep 1\n"
                "type \"100\\r\"\nsleep 1\ntype \"12345\\r\"\nsleep 1\nexpect \"serial number\"\n"
                "type \"12a\\r\"\nwait \"Print data\"\nkey n\nwait \"Remark\"\n"
                "type \"a remark much longer than twenty-five\\r\"\n"
                "wait \"Number of tests\"\ntype \"0\\r\"\nsleep 1\ntype \"1\\r\"\n"
                "wait \"Number of measurements\"\ntype \"1\\r\"\nsleep 1\ntype \"0\\r\"\n"
                "sleep 1\nexpect \"Number of measurements\"\ntype \"2\\r\"\n" +
                kBulkTestEnd),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>(3, "B"));
  const std::string name = ReportOf(rig);
  EXPECT_EQ(name.substr(8), ".B2a");
  const std::vector<std::string> report = Lines(ReadFile(rig.file(name)));
  ASSERT_EQ(report.size(), LinesPerTest(2));
  EXPECT_EQ(At(report[0], 24, 32), "a remark much longer than" + std::string(7, ' '));
  EXPECT_EQ(report[5].substr(0, 16), "SN: 0312a N= 2  ");
}

TEST(PosimBulkTest, ThePrinterGetsWhatTheOperatorChose) {
  struct Case {
    char print, all;
    std::size_t lines;  // printed, besides the form feed
  } cases[] = {{'y', 'n', 2 * 2}, {'y', 'y', 2 * LinesPerTest(3)}, {'n', ' ', 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.print) + c.all);
    testing::PosimRig rig(StandardInCoil());
    BulkTestAnswers answers;
    answers.print = c.print;
    answers.all = c.all;
    answers.measurements = "3";
    ASSERT_EQ(rig.runScript(std::string(kAtService) + BulkTest(answers) + kBulkTestEnd), "")
        << rig.screenText();
    const std::string printed = rig.machine.printed();
    const std::vector<std::string> report = Lines(ReadFile(rig.file(ReportOf(rig))));
    std::vector<std::string> expected;
    for (std::size_t t = 0; t < 2; ++t) {
      const auto test = report.begin() + static_cast<std::ptrdiff_t>(t * LinesPerTest(3));
      if (c.all == 'y') expected.insert(expected.end(), test, test + LinesPerTest(3) - 1);
      if (c.all == 'n') expected.push_back(*(test + LinesPerTest(3) - 2));
      if (c.print == 'y') expected.push_back("");
    }
    EXPECT_EQ(Lines(printed), expected);
    EXPECT_EQ(expected.size(), c.lines);
    EXPECT_EQ(printed.empty() ? ' ' : printed.back(), c.print == 'y' ? '\f' : ' ');
  }
}

// A printer that takes nothing is said below the results, which stay on the screen.
TEST(PosimBulkTest, APrinterThatTakesNothingIsReportedBelowTheResults) {
  platform::testing::TempDir elsewhere;
  session::RigOptions options;
  options.printerFile = elsewhere.path + "/no such directory/LPT1";
  testing::PosimRig rig(StandardInCoil(), options);
  BulkTestAnswers answers;
  answers.print = 'y';
  answers.tests = "1";
  answers.measurements = "3";
  ASSERT_EQ(rig.runScript(std::string(kAtService) + BulkTest(answers) +
                          "wait \"####  CANNOT PRINT  LPT1  Path not found\"\n"
                          "expect \"Zero level\"\n" +
                          kBulkTestEnd),
            "")
      << rig.screenText();
}

// A disk that refuses the report after the first test: reported, the report left with the test
// it held, the main screen.
TEST(PosimBulkTest, AReportTheDiskRefusesKeepsItsWholeTests) {
  testing::PosimRig rig(StandardInCoil());
  // The empty report's commit and the first test's 15 lines and commit go through.
  rig.machine.files().failWrites("", platform::ErrorCode::kDiskFull, 17);
  BulkTestAnswers answers;
  ASSERT_EQ(rig.runScript(std::string(kAtService) + BulkTest(answers) +
                          "wait \"CANNOT WRITE FILE  0115\"\nsleep 4\nkey Space\nwait \"MAIN\"\n"),
            "")
      << rig.screenText();
  rig.machine.files().clearWriteFaults();
  const std::vector<std::string> report = Lines(ReadFile(rig.file(ReportOf(rig))));
  ASSERT_EQ(report.size(), LinesPerTest(10));
  EXPECT_EQ(report.back(), " ");
  EXPECT_EQ(rig.pc().screen().windowTop(), 3);
  EXPECT_EQ(rig.pc().screen().windowBottom(), 24);
}

// Kill at every wait of the bulk test: the service screen from its entry with the whole working
// window, the settings and the table as they were, the report with the whole tests measured.
TEST(PosimBulkTest, KillAtEveryWaitLeavesWholeTests) {
  struct Case {
    const char* what;
    const char* wait;
    int bOccurrence;
    std::size_t tests;  // in the report
  } cases[] = {
      {"a reading of the first test", "", 3, 0},
      {"the pause between the tests", "Tests to go", 0, 1},
      {"a reading of the second test", "", 14, 1},
      {"the last key", "exit this routine", 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptRun r(StandardInCoil());
    const Files before = FilesOf(r.rig);
    const std::shared_ptr<bool> pressed =
        session::PressAfterCommand(r.rig, "B", c.bOccurrence, 2, platform::KeyEvent::Function(9));
    BulkTestAnswers answers;
    answers.measurements = "10";
    std::string script = std::string(kAtService) + BulkTest(answers);
    if (*c.wait != 0) script += "wait \"" + std::string(c.wait) + "\"\nkey F9\n";
    ASSERT_EQ(r.run(script + "sleep 200\nwait \"3 Tbulk\"\n"), "") << r.rig.screenText();
    EXPECT_TRUE(*c.wait != 0 || *pressed);
    EXPECT_TRUE(FilesOf(r.rig) == before);
    EXPECT_EQ(Lines(ReadFile(r.rig.file(ReportOf(r.rig)))).size(), c.tests * LinesPerTest(10));
    EXPECT_EQ(r.state.factoryMode, 0);
    EXPECT_TRUE(ServiceScreenShown(r.rig));
    EXPECT_EQ(r.rig.pc().screen().windowTop(), 3);
    EXPECT_EQ(r.rig.pc().screen().windowBottom(), 24);
    EXPECT_FALSE(r.rig.shows("Range         Bulk")) << r.rig.screenText();
  }
}

// While the bulk test runs only Kill acts: the range keys, the terminal, Main and the factory
// calibration start nothing inside it.
TEST(PosimBulkTest, NoOtherJobStartsInsideIt) {
  testing::PosimRig rig(StandardInCoil());
  int bulk = 0;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (!e.fromProgram || e.text != "B") return;
    if (++bulk == 2 || bulk == 9) {
      for (int key : {1, 2, 3, 5, 6, 10, 11}) {
        rig.keys().at(e.at + 0.5 + 0.1 * key, platform::KeyEvent::Function(key));
      }
    }
  });
  BulkTestAnswers answers;
  answers.tests = "1";
  ASSERT_EQ(rig.runScript(std::string(kAtService) + BulkTest(answers) + kBulkTestEnd), "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>(11, "B"));
  EXPECT_EQ(Lines(ReadFile(rig.file(ReportOf(rig)))).size(), LinesPerTest(10));
  EXPECT_TRUE(ServiceScreenShown(rig));
}

// --- Factory calibration -------------------------------------------------------------------

constexpr double kNonlinearity = 0.05;

// The standard in the coil of a bridge whose gain the files do not know exactly and whose field
// grows faster than the potentiometer value; the files hold the straight line.
simulator::Config FactoryBridge() {
  simulator::Config c = StandardInCoil();
  c.bulkGain = 0.97;
  c.fieldNonlinearity = kNonlinearity;
  // At 2 A/m the standard reads 150 times less than at 300: the bridge's usual noise, so that
  // one reading gives that step's gain to a few parts in 10,000.
  c.noise = 5e-8;
  return c;
}
void SeedStraightLine(const testing::PosimRig& rig, simulator::Config config) {
  config.fieldNonlinearity = 0;
  config.bulkGain = 1;
  testing::Reseed(rig, session::InstrumentConstantsOf(config));
}

int Pot(int step) {
  return static_cast<int>(core::PotentiometerValue(core::NominalField(step)));
}

// The field the bridge makes for a step, as the simulator's field law says.
double BridgeField(int step) {
  return simulator::FieldFromPot(Pot(step), kNonlinearity);
}

// The commands of a whole run from its "R": per step its field and one "B"; then 300 A/m.
std::vector<std::string> RunCommands() {
  std::vector<std::string> c{"R"};
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    c.push_back("F " + std::to_string(Pot(k)));
    c.push_back("B");
  }
  c.push_back("F 150");
  return c;
}

constexpr const char* kStartRun =
    "key F11\nwait \"Are you sure to continue [Y/N] ?\"\nkey Y\nwait \"Press <SPACE>\"\n"
    "key Space\n";
const std::string kRunToItsEnd = std::string(kStartRun) + "sleep 300\nwait \"3 Tbulk\"\n";

// The fields, gains and flags a run leaves, against the bridge's field law and gain.
void ExpectTheBridgesFields(const testing::PosimRig& rig, const core::CalibrationTable& before) {
  const core::CalibrationTable t = Table(rig);
  const double reference = BridgeField(core::kReferenceStep);
  EXPECT_EQ(t[core::kReferenceStep].field, 300);
  const std::vector<std::string> report = Lines(ReadFile(rig.file("CALQMB4M.gnb")));
  ASSERT_EQ(report.size(), 21u);
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t[k].potentiometer, Pot(k));
    // reading_k / reading_18 x 300, with one decimal; the gain the standard over the reading.
    const double field = BridgeField(k) / reference * 300;
    EXPECT_NEAR(t[k].field, field, 0.05 + 1e-3 * field);
    const double gain = 0.97 * 300 / BridgeField(k);
    EXPECT_NEAR(t[k].bulkGain, gain, 2e-3 * gain + 1e-5);
    EXPECT_EQ(t[k].flag, 'F');
    // The report: potentiometer value, approximate field, new field, the ratio of the old field
    // and the new gain, the flag.
    const std::string& line = report[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(std::stoi(line.substr(0, 3)), Pot(k));
    EXPECT_NEAR(std::stod(line.substr(5, 6)), (Pot(k) + 1.2) / 0.50395, 0.05);
    EXPECT_NEAR(std::stod(line.substr(13, 6)), t[k].field, 1e-3);
    EXPECT_NEAR(std::stod(line.substr(21, 9)), before[k].field * t[k].bulkGain / 300, 2e-5);
    EXPECT_EQ(line.substr(30), " F");
  }
  EXPECT_NEAR(Record(rig, 3), t[core::kReferenceStep].bulkGain, 1e-5);
}

TEST(PosimFactoryCalibration, TheFieldsAreTheReadingsAgainstTheOneAt300) {
  const simulator::Config config = FactoryBridge();
  KeptRun r(config);
  SeedStraightLine(r.rig, config);
  const core::CalibrationTable before = Table(r.rig);
  ASSERT_EQ(r.run(std::string(kAtService) + kRunToItsEnd), "") << r.rig.screenText();
  EXPECT_EQ(r.rig.commandsFrom(kStart), RunCommands());
  EXPECT_EQ(TitleOf(r.rig).substr(0, 31), "FACTORY CALIBRATION : 300 A/m  ");
  ExpectTheBridgesFields(r.rig, before);
  // Step 18's line among the high fields: number, potentiometer value, approximate and actual
  // fields.
  EXPECT_EQ(At(r.rig.row(10), 43, 22), "18  150  300.0   300.0");
  EXPECT_EQ(r.state.factoryMode, 0);
  EXPECT_EQ(r.state.table[core::kReferenceStep].field, 300);
  EXPECT_EQ(r.state.currentField, 300);
  EXPECT_TRUE(ServiceScreenShown(r.rig));
}

// A step whose reading failed is measured again: neither the step nor, at 300 A/m, every field
// is computed from the reading of the step before.
TEST(PosimFactoryCalibration, AFailedReadingAtAnyStepIsMeasuredAgain) {
  for (int occurrence : {1, 12, 18}) {
    for (const testing::FailedReading& failed : FailedReadingsOn(occurrence)) {
      SCOPED_TRACE(std::string(failed.what) + " at step " + std::to_string(occurrence));
      simulator::Config config = FactoryBridge();
      config.faults = {failed.fault};
      testing::PosimRig rig(config);
      SeedStraightLine(rig, config);
      const core::CalibrationTable before = Table(rig);
      ASSERT_EQ(rig.runScript(std::string(kAtService) + kRunToItsEnd), "") << rig.screenText();
      EXPECT_EQ(Count(rig.commands, "B"), 22u);
      ExpectTheBridgesFields(rig, before);
    }
  }
}

// Nothing in the coil at 300 A/m: a reading of exactly 0, which every field divides by. Nothing
// is written, and the run says so.
TEST(PosimFactoryCalibration, AZeroReadingAt300WritesNothing) {
  simulator::Config config = StandardInCoil();
  config.noise = 0;
  config.loads = {{{"B", {18}}, simulator::Load::kNothing}};
  KeptRun r(config);
  const Files before = FilesOf(r.rig);
  ASSERT_EQ(r.run(std::string(kAtService) + kStartRun +
                  "wait \"** Calibration data not saved: no reading of the standard at 300 "
                  "A/m\"\nsleep 10\nwait \"3 Tbulk\"\n"),
            "")
      << r.rig.screenText();
  EXPECT_TRUE(FilesOf(r.rig) == before);
  EXPECT_EQ(r.state.factoryMode, 0);
}

// A run with something else than the standard in the coil, the whole run or one step (the
// operator inserts it by hand 21 times): the gains are the standard over a reading of something
// else. The empty coil's reading at 300 A/m gave a gain of 1191488, written "%1191488.37500",
// and every later start ended with a damaged CALQMB4M.SAV. None is written: the run says why,
// and the three files stay as they were.
TEST(PosimFactoryCalibration, ARunWithoutTheStandardInTheCoilWritesNothing) {
  struct Case {
    const char* what;
    simulator::Load load;
    std::vector<simulator::LoadChange> loads;
    const char* says;
  } cases[] = {
      {"nothing", simulator::Load::kNothing, {}, "Gain at 300 A/m 1"},
      {"the empty holder", simulator::Load::kHolder, {}, "Gain at 300 A/m -"},
      {"a specimen", simulator::Load::kSpecimen, {}, "Gain at 300 A/m 3.8"},
      // Its reading is the bridge's noise: the step's field about 0, its gain huge.
      {"nothing at 6 A/m",
       simulator::Load::kStandard,
       {{{"B", {3}}, simulator::Load::kNothing}},
       "step 3: field "},
      {"the empty holder at 20 A/m",
       simulator::Load::kStandard,
       {{{"B", {6}}, simulator::Load::kHolder}},
       "step 6: field -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config = FactoryBridge();
    config.load = c.load;
    config.loads = c.loads;
    config.holderBulk = -3e-6;
    KeptRun r(config);
    const Files before = FilesOf(r.rig);
    ASSERT_EQ(r.run(std::string(kAtService) + kStartRun +
                    "wait \"** Calibration data not saved: " + c.says +
                    "\"\nsleep 10\n"
                    "wait \"3 Tbulk\"\n"),
              "")
        << r.rig.screenText();
    EXPECT_EQ(Count(r.rig.commandsFrom(kStart), "B"), 21u);
    EXPECT_TRUE(FilesOf(r.rig) == before);
    EXPECT_EQ(r.state.factoryMode, 0);
  }
}

TEST(PosimFactoryCalibration, AnyAnswerButYLeavesTheFiles) {
  for (const char* answer : {"N", "Enter", "Esc"}) {
    SCOPED_TRACE(answer);
    testing::PosimRig rig(StandardInCoil());
    const Files before = FilesOf(rig);
    ASSERT_EQ(rig.runScript(std::string(kAtService) + "key F11\nwait \"Are you sure\"\nkey " +
                            answer + "\nsleep 5\nwait \"3 Tbulk\"\n"),
              "")
        << rig.screenText();
    EXPECT_TRUE(FilesOf(rig) == before);
    EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>{});
  }
}

// Kill at every kind of wait of the run: the bridge stopped, the field restored when the run had
// moved it, the three files as they were, the factory mode off (the potentiometer check on).
TEST(PosimFactoryCalibration, KillAtEveryWaitLeavesTheFilesAndEndsTheFactoryMode) {
  struct Case {
    const char* wait;     // killed once this shows ...
    const char* command;  // ... or during this exchange, its n-th of the program
    int occurrence;
    double after;
    std::vector<std::string> recovery;  // after the Kill's "S"
  } cases[] = {
      {"Are you sure to continue", "", 0, 0, {}},
      {"Press <SPACE>", "", 0, 0, {}},
      {"", "R", 3, 0.05, {}},  // the run's automatic range
      {"", "F 0", 1, 0.05, {"F 150"}},
      {"", "B", 1, 1, {"F 150"}},
      {"", "B", 12, 1, {"F 150"}},
      {"", "F 150", 2, 0.05, {}},  // step 18
      {"", "F 226", 1, 0.05, {"F 150"}},
      {"", "F 150", 3, 0.05, {}},  // the reference field set again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wait) + c.command + " " + std::to_string(c.occurrence));
    KeptRun r(FactoryBridge());
    const Files before = FilesOf(r.rig);
    const std::shared_ptr<bool> pressed = session::PressAfterCommand(
        r.rig, c.command, c.occurrence, c.after, platform::KeyEvent::Function(9));
    std::string script = std::string(kAtService);
    if (std::string(c.wait).rfind("Are you", 0) == 0) {
      script += "key F11\nwait \"Are you sure\"\nkey F9\n";
    } else if (*c.wait != 0) {
      script += "key F11\nwait \"Are you sure\"\nkey Y\nwait \"Press <SPACE>\"\nkey F9\n";
    } else {
      script += kStartRun;
    }
    ASSERT_EQ(r.run(script + "sleep 300\nwait \"3 Tbulk\"\n"), "")
        << r.rig.screenText() << ::testing::PrintToString(r.rig.commands);
    EXPECT_TRUE(*c.wait != 0 || *pressed);
    EXPECT_TRUE(FilesOf(r.rig) == before);
    EXPECT_EQ(r.state.factoryMode, 0);
    const auto stop = std::find(r.rig.commands.rbegin(), r.rig.commands.rend(), "S");
    ASSERT_NE(stop, r.rig.commands.rend());
    EXPECT_EQ(std::vector<std::string>(stop.base(), r.rig.commands.end()), c.recovery);
    EXPECT_TRUE(ServiceScreenShown(r.rig));
  }
}

// While the run runs only Kill acts: F11 does not start it again inside itself, Main, the
// terminal, the listing, the range keys and the bulk test wait, whenever they are pressed.
TEST(PosimFactoryCalibration, OnlyKillActsWhileTheRunRuns) {
  const simulator::Config config = FactoryBridge();
  testing::PosimRig rig(config);
  SeedStraightLine(rig, config);
  int bulk = 0;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (!e.fromProgram || e.text != "B") return;
    if (++bulk == 1 || bulk == 10 || bulk == 18) {
      for (int key : {11, 10, 5, 6, 1, 2, 3}) {
        rig.keys().at(e.at + 0.5 + 0.1 * key, platform::KeyEvent::Function(key));
      }
    }
  });
  ASSERT_EQ(rig.runScript(std::string(kAtService) + kRunToItsEnd), "") << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStart), RunCommands());
  EXPECT_EQ(TitleOf(rig).substr(0, 19), "FACTORY CALIBRATION");
  EXPECT_TRUE(ServiceScreenShown(rig));
}

// However the run is left, the factory mode ends and nothing (or only the table, when the gain
// report is what the disk refuses) is written: the service combination, a reply the program does
// not know, a disk that refuses the table or the report.
TEST(PosimFactoryCalibration, EveryWayOutEndsTheFactoryMode) {
  struct Case {
    const char* what;
    std::vector<simulator::Fault> faults;
    const char* fullDisk;
    const char* then;
    bool tableWritten;
  } cases[] = {
      {"the service combination", {}, "", "sleep 60\nwait \"3 Tbulk\"\n", false},
      {"an unknown reply",
       {TextOn("B", 5, "** ANISO")},
       "",
       "wait \"Press any key to return to AUX menu\"\nkey Space\nwait \"4  Hol\"\n",
       false},
      {"a full disk for the table",
       {},
       "CALQMB4M.SAV",
       "wait \"CANNOT WRITE FILE  CALQMB4M.SAV\"\nsleep 4\nkey Space\nwait \"MAIN\"\n",
       false},
      {"a full disk for the report",
       {},
       "CALQMB4M.gnb",
       "wait \"CANNOT WRITE FILE  CALQMB4M.gnb\"\nsleep 4\nkey Space\nwait \"MAIN\"\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config = FactoryBridge();
    config.faults = c.faults;
    KeptRun r(config);
    const Files before = FilesOf(r.rig);
    if (*c.fullDisk != 0) r.rig.machine.files().failWrites(c.fullDisk);
    if (std::string(c.what) == "the service combination") {
      platform::KeyEvent service = platform::KeyEvent::AltShift('j');
      service.numLock = true;
      session::PressAfterCommand(r.rig, "B", 5, 1, service);
    }
    ASSERT_EQ(r.run(std::string(kAtService) + kStartRun + c.then), "") << r.rig.screenText();
    r.rig.machine.files().clearWriteFaults();
    EXPECT_EQ(r.state.factoryMode, 0);
    const Files after = FilesOf(r.rig);
    EXPECT_EQ(after.settings == before.settings, !c.tableWritten);
    EXPECT_EQ(after.table == before.table, !c.tableWritten);
    EXPECT_EQ(after.gainReport, before.gainReport);
  }
}

}  // namespace
}  // namespace posim
