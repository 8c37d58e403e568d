// THERV's and CRYVAL's calibration keys: the tolerances and the rewritten table from tables, and
// the two keys against the simulated bridge with the standard put into its coil.

#include "therv_cryval/calibration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/calibration_file.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/files.h"
#include "therv_cryval/tests/run_recorder.h"
#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval {
namespace {

using testing::Contents;
using testing::CryvalRig;
using testing::TextOn;
using testing::ThervRig;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

float RecordValue(const std::string& path, int n) {
  std::ifstream in(path, std::ios::binary);
  std::string record(50, '\0');
  in.seekg((n - 1) * 50);
  in.read(record.data(), 50);
  return std::stof(record.substr(0, 25));
}

TEST(TemperatureCalibration, TheTableIsRewrittenFromTheGainOfThreeHundred) {
  core::CalibrationTable table;
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    table[i].potentiometer = static_cast<float>(i);
    table[i].field = core::NominalField(i);
    table[i].bulkGain = 7;
    table[i].flag = 'F';
  }
  table[core::kReferenceStep].bulkGain = 1.25f;
  table[core::kReferenceStep].flag = 'U';
  const core::CalibrationTable out = UserCalibratedTable(table);
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    EXPECT_FLOAT_EQ(out[i].bulkGain, 1.25f * 300 / core::NominalField(i)) << i;
    EXPECT_EQ(out[i].flag, 'U');
    EXPECT_EQ(out[i].potentiometer, table[i].potentiometer);
    EXPECT_EQ(out[i].field, table[i].field);
  }
  EXPECT_FLOAT_EQ(out[15].bulkGain, 2 * 1.25f);  // the row of 150 A/m: twice
}

const std::string kAtTheRunScreen = testing::kToTheRunScreen;

// F3 with the standard in the coil for the calibration's "B", then back on the run screen.
const std::string kCalibration =
    "key F3\n"
    "wait \"->  Insert calibration standard\"\n"
    "sleep 1\n"
    "key F9\n"  // "Kill" has no action in these programs
    "sleep 1\n"
    "key Space\n"
    "wait \"--> Press <CR> to save calibration data\"\n"
    "sleep 1\n"
    "key Enter\n";

// The standard sits in the coil from the calibration's "R" until the one that ends it.
void StandardForTheCalibration(testing::TemperatureRig& rig) {
  auto ranges = std::make_shared<int>(0);
  rig.addLogSink([&rig, ranges](const simulator::Bridge::LogEntry& e) {
    if (!e.fromProgram || e.text != "R") return;
    ++*ranges;
    if (*ranges == 2) rig.bridge.setLoad(simulator::Load::kStandard);
    if (*ranges == 3) rig.bridge.setLoad(simulator::Load::kSpecimen);
  });
}

TEST(TemperatureCalibration, AUserCalibrationRewritesTheWholeTableFromThreeHundred) {
  // The bridge's true gain is 1.2 (and so is the table's): the standard read with gain 1 comes
  // out 1.2 times too small, and 300.03 A/m of the potentiometer's 150 make it that much larger.
  simulator::Config config;
  config.bulkGain = 1.2;
  ThervRig rig(config);
  StandardForTheCalibration(rig);
  const std::string script = kAtTheRunScreen + kCalibration +
                             "wait \"** Calibration data saved\"\n"
                             "wait \"5START\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  const double field = (150 + 1.2) / 0.50395;
  const double expected = 1.2 * 300 / field;
  const float gain = RecordValue(rig.file("THERV.SAV"), 3);
  EXPECT_NEAR(gain, expected, 3e-4);
  const std::vector<std::string> lines = Lines(Contents(rig.file("CALQMB4M.SAV")));
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0].substr(0, 43), "HX-3 USER CALIBRATION : 300 A/m  01-15-2026");
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    const std::string& row = lines[static_cast<std::size_t>(i)];
    const float rowField = std::stof(row.substr(5, 7));
    EXPECT_NEAR(std::stof(row.substr(12, 11)), gain * 300 / rowField, 5e-5) << row;
    EXPECT_EQ(row.back(), 'U') << row;
  }
  // The run measures with the new gain of 300 A/m (the table loaded again).
  EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "B"), 1);
  EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "R"), 3);
}

TEST(TemperatureCalibration, AZeroingErrorInTheCalibrationIsMeasuredAgain) {
  // A short run first, so that a block from before exists; then the calibration's first "B" is
  // answered with a zeroing error: the gain comes from the block that follows, not from the
  // standard's value divided by itself.
  simulator::Config config;
  config.bulkGain = 1.2;
  config.faults = {TextOn("B", 4, "E7 ZEROING ERROR")};
  ThervRig rig(config);
  StandardForTheCalibration(rig);
  const std::string script = kAtTheRunScreen +
                             "key F5\n"
                             "timeout 40000\n"
                             "wait \"003: susc\"\n"
                             "key F5\n"
                             "wait \"Enter file name\"\n"
                             "type \"RUN2\\r\"\n"
                             "wait \"or Specimen [F/S] ?\"\n"
                             "key F\n"
                             "wait \"5START\"\n" +
                             kCalibration +
                             "wait \"** Calibration data saved\"\n"
                             "wait \"5START\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "B"), 5);
  EXPECT_NEAR(RecordValue(rig.file("THERV.SAV"), 3), 1.2 * 300 / ((150 + 1.2) / 0.50395), 3e-4);
}

TEST(TemperatureCalibration, TheGainReadAfreshIsCheckedAsAtTheStart) {
  // The gain turns 0 behind the program's back once the run screen stands; the calibration
  // reads it again as its old gain.
  ThervRig rig;
  testing::OnceWhen edit([&] { return rig.screenText().find("5START") != std::string::npos; },
                         [&] { testing::PutSettingValue(rig, "THERV.SAV", 3, "0"); });
  rig.pc().addSource(edit);
  const std::string script = kAtTheRunScreen +
                             "key F3\n"
                             "wait \"->  Insert calibration standard\"\n"
                             "sleep 1\n"
                             "key Space\n"
                             "wait \"####  MISSING OR DAMAGED FILE  THERV.SAV\"\n"
                             "expect \"Record 3  GAIN : 0   allowed range : above 0\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().removeSource(edit);
  EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "B"), 0);
}

TEST(TemperatureCalibration, ASuspiciousCalibrationWritesNothing) {
  // Nothing but the holder in the coil: the lines blink, the old values stay.
  ThervRig rig;
  const std::string table = Contents(rig.file("CALQMB4M.SAV"));
  const std::string settings = Contents(rig.file("THERV.SAV"));
  const std::string script =
      kAtTheRunScreen +
      "key F3\n"
      "wait \"->  Insert calibration standard\"\n"
      "sleep 1\n"
      "key Space\n"
      "wait \"--> Press <ESC> key to abort calibration\"\n"
      "expect \"Calibration data are suspicious, old parameters remain valid !\"\n"
      "key Esc\n"
      "wait \"5START\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().files().closeAll();
  EXPECT_EQ(Contents(rig.file("CALQMB4M.SAV")), table);
  EXPECT_EQ(Contents(rig.file("THERV.SAV")), settings);
}

// Something else than the standard in the coil for the calibration's reading (nothing, the
// empty holder, a specimen): the warning stands, and neither file is written.
TEST(TemperatureCalibration, ACalibrationWithoutTheStandardWritesNothing) {
  for (simulator::Load load :
       {simulator::Load::kNothing, simulator::Load::kHolder, simulator::Load::kSpecimen}) {
    SCOPED_TRACE(static_cast<int>(load));
    simulator::Config config;
    config.load = load;
    ThervRig rig(config);
    const std::string table = Contents(rig.file("CALQMB4M.SAV"));
    const std::string settings = Contents(rig.file("THERV.SAV"));
    const std::string script = kAtTheRunScreen +
                               "key F3\n"
                               "wait \"->  Insert calibration standard\"\n"
                               "sleep 1\n"
                               "key Space\n"
                               "wait \"--> Press <ESC> key to abort calibration\"\n"
                               "expect \"Calibration data are suspicious, old parameters remain "
                               "valid !\"\n"
                               "key Esc\n"
                               "wait \"5START\"\n";
    EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
    rig.pc().files().closeAll();
    EXPECT_EQ(Contents(rig.file("CALQMB4M.SAV")), table);
    EXPECT_EQ(Contents(rig.file("THERV.SAV")), settings);
  }
}

// A table that reads but holds a step whose field is far below its nominal one (0.2 A/m at 2
// A/m): rewritten from the new gain of 300 A/m, that step's gain is about 1500, too wide for its
// column, and every later start would refuse the table. The calibration says so instead of
// asking to save, and both files stay as they were.
TEST(TemperatureCalibration, ATableNoStartCouldReadIsNotWritten) {
  ThervRig rig;
  StandardForTheCalibration(rig);
  core::CalibrationTable t;
  platform::Files files(rig.directory());
  ASSERT_TRUE(core::ReadCalibrationFile(files, 7, "CALQMB4M.SAV", core::GainColumns::kOne, 1, t));
  t[1].field = 0.2f;
  core::WriteCalibrationFile(files, 7, "CALQMB4M.SAV", "HX-3 USER CALIBRATION : 300 A/m", t,
                             core::GainColumns::kOne);
  const std::string table = Contents(rig.file("CALQMB4M.SAV"));
  const std::string settings = Contents(rig.file("THERV.SAV"));
  const std::string script = kAtTheRunScreen +
                             "key F3\n"
                             "wait \"->  Insert calibration standard\"\n"
                             "sleep 1\n"
                             "key Space\n"
                             "wait \"--> Press <ESC> key to abort calibration\"\n"
                             "expect \"Calibration data cannot be saved, old parameters remain "
                             "valid !\"\n"
                             "expect \"Step 1: gain 1\"\n"
                             "expect \"would not fit CALQMB4M.SAV\"\n"
                             "key Enter\n"
                             "sleep 1\n"
                             "key Esc\n"
                             "wait \"5START\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().files().closeAll();
  EXPECT_EQ(Contents(rig.file("CALQMB4M.SAV")), table);
  EXPECT_EQ(Contents(rig.file("THERV.SAV")), settings);
}

TEST(TemperatureCalibration, ANewStandardChangesOnlyItsRecord) {
  CryvalRig rig;
  const std::string table = Contents(rig.file("CALQMB4M.SAV"));
  const std::string before = Contents(rig.file("CRYVAL.SAV"));
  // CRYVAL offers the calibration keys once the cryostat is above 0 degrees.
  const std::string script =
      "timeout 900\nwait \"Select Key\"\nkey F5\nwait \"Output path\"\ntype \"\\r\"\n"
      "wait \"Enter file name\"\ntype \"RUN\\r\"\nwait \"or Specimen [F/S] ?\"\nkey F\n"
      // Built again from its Menu key once the cryostat is warm.
      "timeout 4000\nwait \"Temp:  2\"\nkey F1\nwait \"F1:temp\"\nkey F5\nwait \"2 CStd\"\n"
      "key F2\n"
      "wait \"Any changes [Y/N]\"\n"
      "sleep 1\n"
      "key y\n"
      "wait \"?\"\n"
      "type \"5E-3\\r\"\n"
      "wait \" 5.000E-03\"\n"
      "wait \"Tmax:\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().files().closeAll();
  const std::string after = Contents(rig.file("CRYVAL.SAV"));
  EXPECT_EQ(after.substr(50, 50), measurement::EncodeSettingsRecord(5e-3f, "ETAL"));
  EXPECT_EQ(after.substr(0, 50) + after.substr(100), before.substr(0, 50) + before.substr(100));
  EXPECT_EQ(Contents(rig.file("CALQMB4M.SAV")), table);
}

TEST(TemperatureCalibration, AStandardTheDiskRefusesIsReportedAndTheOldOneKept) {
  ThervRig rig;
  const std::string settings = Contents(rig.file("THERV.SAV"));
  rig.pc().files().failWrites("THERV.SAV", platform::ErrorCode::kDeviceIoError);
  const std::string script = kAtTheRunScreen +
                             "key F2\n"
                             "wait \"Any changes [Y/N]\"\n"
                             "sleep 1\n"
                             "key y\n"
                             "wait \"?\"\n"
                             "type \"5E-3\\r\"\n"
                             "wait \"####  CANNOT WRITE FILE  THERV.SAV\"\n"
                             "expect \"Device I/O error\"\n"
                             "wait \"Press any key to continue\"\n"
                             "sleep 1\n"
                             "key Enter\n"
                             "wait \"5START\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().files().closeAll();
  EXPECT_EQ(Contents(rig.file("THERV.SAV")), settings);
}

TEST(TemperatureCalibration, ATableTheDiskRefusesIsReportedAndKept) {
  ThervRig rig;
  StandardForTheCalibration(rig);
  const std::string table = Contents(rig.file("CALQMB4M.SAV"));
  const std::string settings = Contents(rig.file("THERV.SAV"));
  rig.pc().files().failWrites("CALQMB4M.SAV", platform::ErrorCode::kDiskFull);
  const std::string script = kAtTheRunScreen + kCalibration +
                             "wait \"####  CANNOT WRITE FILE  CALQMB4M.SAV\"\n"
                             "expect \"Disk full\"\n"
                             "wait \"Press any key to continue\"\n"
                             "sleep 1\n"
                             "key Enter\n"
                             "wait \"5START\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().files().closeAll();
  EXPECT_EQ(Contents(rig.file("CALQMB4M.SAV")), table);
  EXPECT_EQ(Contents(rig.file("THERV.SAV")), settings);  // the gain stays with its table
}

TEST(TemperatureCalibration, ACalibrationLeftByTheCoolingTestLeavesTheGainTheFilesHold) {
  // A bad cooling reply to the calibration's "R" or "B" (the gain 1 of the measurement in use)
  // sends the program into the cooling test and on to the run-parameter screen. The run that
  // follows measures with the gain of the table, not with 1, and nothing has been written.
  for (const char* command : {"R", "B"}) {
    SCOPED_TRACE(command);
    simulator::Config config;
    config.bulkGain = 1.2;
    // The start-up sends one "R"; no "B" comes before the calibration's.
    config.faults = {TextOn(command, std::string(command) == "R" ? 2 : 1, "E8 BAD COOLING")};
    ThervRig rig(config);
    testing::RunRecorder recorder(rig);
    const std::string table = Contents(rig.file("CALQMB4M.SAV"));
    const std::string settings = Contents(rig.file("THERV.SAV"));
    const std::string script = kAtTheRunScreen +
                               "key F3\n"
                               "wait \"->  Insert calibration standard\"\n"
                               "sleep 1\n"
                               "key Space\n"
                               "wait \"COOLING IS OK\"\n"
                               "wait \"Select Key\"\n"
                               "key F5\n"
                               "wait \"Output path\"\n"
                               "type \"\\r\"\n"
                               "wait \"Enter file name\"\n"
                               "type \"RUN2\\r\"\n"
                               "wait \"or Specimen [F/S] ?\"\n"
                               "key S\n"
                               "wait \"for later correction\"\n"
                               "type \"\\r\"\n"
                               "wait \"5START\"\n"
                               "key F5\n"
                               "timeout 40000\n"
                               "wait \"005: susc\"\n"
                               "key F5\n"
                               "wait \"Enter file name\"\n";
    EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
    const std::vector<testing::CurveLine> lines =
        testing::ReadCurveLines(Contents(rig.file("RUN2.cur")), nullptr);
    ASSERT_EQ(lines.size(), recorder.points.size());
    ASSERT_GE(lines.size(), 5u);
    const simulator::Config& c = rig.bridge.config();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const double bulk = testing::ExpectedBulk(c, recorder.points[i]);
      EXPECT_NEAR(lines[i].susceptibility * 1e-6, bulk, testing::BulkTolerance(c, bulk) + 0.05e-6)
          << "point " << i + 1;
    }
    rig.pc().files().closeAll();
    EXPECT_EQ(Contents(rig.file("CALQMB4M.SAV")), table);
    EXPECT_EQ(Contents(rig.file("THERV.SAV")), settings);
  }
}

TEST(TemperatureCalibration, AnEndWhileTheSaveIsShownLeavesTheTableAndItsGainRecordTogether) {
  // Ctrl+Q while "** Calibration data saved" stands: the gain record holds the gain of the
  // table's step 18, which the next calibration takes as the old one.
  simulator::Config config;
  config.bulkGain = 1.2;
  ThervRig rig(config);
  StandardForTheCalibration(rig);
  const std::string script = kAtTheRunScreen + kCalibration +
                             "wait \"** Calibration data saved\"\n"
                             "key Ctrl+Q\n"
                             "sleep 5\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  EXPECT_FALSE(rig.pc().serialOpen());  // the program has ended
  rig.pc().files().closeAll();
  const std::vector<std::string> lines = Lines(Contents(rig.file("CALQMB4M.SAV")));
  ASSERT_EQ(lines.size(), 22u);
  const float rowGain = std::stof(lines[core::kReferenceStep].substr(12, 11));
  EXPECT_NEAR(RecordValue(rig.file("THERV.SAV"), 3), rowGain, 5e-5);
  EXPECT_NEAR(rowGain, 1.2 * 300 / ((150 + 1.2) / 0.50395), 3e-4);
}

}  // namespace
}  // namespace therv_cryval
