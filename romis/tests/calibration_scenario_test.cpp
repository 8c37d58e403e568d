// The calibration standard, the user calibration and the holder measurement of the AUX screen,
// driven by key scripts against the simulated bridge with its calibration standard or its empty
// holder in the coil: the bridge's true gains and phase found from deliberately wrong files, the
// tolerances that refuse a calibration, the holder's statistics against a two-pass standard
// deviation, and the Kill key at every wait leaving ROMIS.SAV and CALQMB4.SAV as they were.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/calibration_file.h"
#include "measurement_library/tzani12/settings_records.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/files.h"
#include "romis/holder.h"
#include "romis/screens.h"
#include "romis/seed.h"
#include "romis/startup.h"
#include "romis/state.h"
#include "romis/tests/calibration_files.h"
#include "romis/tests/romis_rig.h"
#include "session/script/script_runner.h"

namespace romis {
namespace {

using testing::At;
using testing::Count;
using testing::Files;
using testing::FilesOf;
using testing::PutRecord;
using testing::Record;
using testing::RomisRig;
using testing::RunWithState;
using testing::Shown;
using testing::Slurp;
using testing::StandardInCoil;
using testing::Table;
using testing::TextOn;
using testing::TitleOf;

constexpr const char* kAtAux = "timeout 200\nwait \"MAIN\"\nkey F10\nwait \" AUX\"\n";

// A fresh directory for an instrument whose files say something else than the bridge is.
void Reseed(const RomisRig& rig, const core::InstrumentConstants& constants) {
  platform::Files files(rig.directory());
  SeedRomisDirectory(files, constants);
}

// The rows of the first page `dump` wrote.
std::vector<std::string> DumpedRows(const RomisRig& rig) {
  std::vector<std::string> rows;
  std::stringstream s(rig.dumps);
  for (std::string line; std::getline(s, line) && rows.size() < 25;) rows.push_back(line);
  rows.resize(25);
  return rows;
}

bool Blinks(RomisRig& rig, int row, int column) {
  return platform::BlinksIn(rig.pc().screen().cell(row, column).attribute);
}

// How closely one measurement of the standard gives a gain of about 1: its reading spans a few
// thousand steps of the converter, and the bridge's noise spreads them.
constexpr double kGainResolution = 3e-4;

constexpr const char* kCalibrateAndSave =
    "key F3\nwait \"Press <CR>\"\ndump\nkey Enter\nwait \"Calibration data saved\"\n"
    "wait \"2 CStd\"\nsleep 1\n";

TEST(RomisUserCalibration, FindsTheBridgesGainsAndPhaseWhereTheFilesAreWrong) {
  simulator::Config config = StandardInCoil();
  config.bulkGain = 0.93;
  config.anisotropyGain = 1.07;
  config.phaseDegrees = -27;
  config.standardMax = 4.2e-3;
  config.standardMin = 3.3e-3;
  RomisRig rig(config);
  core::InstrumentConstants wrong = session::InstrumentConstantsOf(config);
  wrong.bulkGain = 0.93 * 1.06;
  wrong.anisotropyGain = 1.07 * 0.95;
  wrong.phaseDegrees = -22;
  Reseed(rig, wrong);

  ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrateAndSave), "") << rig.screenText();
  const std::vector<std::string> rows = DumpedRows(rig);
  using measurement::FormatEngineering;
  // The old line is the files' calibration; the new one shows the standard as the new gains and
  // phase read it: its maximum, its amplitude on the cosine axis and no sine.
  EXPECT_EQ(At(rows[8], 1, 3), "OLD") << rig.dumps;
  EXPECT_EQ(At(rows[8], 56, 20),
            platform::FormatUsing("#####.####", static_cast<float>(wrong.bulkGain)) +
                platform::FormatUsing("#####.####", static_cast<float>(wrong.anisotropyGain)));
  EXPECT_EQ(At(rows[8], 49, 7), " -22.00");
  EXPECT_EQ(At(rows[12], 1, 3), "NEW");
  EXPECT_EQ(At(rows[12], 9, 10), FormatEngineering(4.2e-3f, 4));
  EXPECT_EQ(At(rows[12], 23, 10), FormatEngineering(0.45e-3f, 4));
  EXPECT_EQ(At(rows[12], 37, 10), FormatEngineering(0.0f, 4));
  EXPECT_NEAR(Shown(rows[12], 49, 7), -27, 0.02);
  EXPECT_EQ(At(rows[4], 1, 26), "CALIBRATION :  300 A/m  01");

  // The gains the bridge has at the field it made for 300 A/m, and its phase, as closely as one
  // measurement of the standard resolves them.
  const double field = rig.bridge.field();
  EXPECT_NEAR(Record(rig, 3), 0.93 * 300 / field, kGainResolution);
  EXPECT_NEAR(Record(rig, 5), 1.07 * 300 / field, kGainResolution);
  EXPECT_NEAR(Record(rig, 6), -27, 0.02);
  // Every step from step 18 in inverse proportion to its field, every flag "U".
  const core::CalibrationTable t = Table(rig);
  EXPECT_EQ(TitleOf(rig).substr(0, 28), "USER CALIBRATION : 300 A/m  ");
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    EXPECT_EQ(t[i].flag, 'U') << i;
    const double bulk = Record(rig, 3) * 300 / t[i].field;
    const double anisotropy = Record(rig, 5) * 300 / t[i].field;
    EXPECT_NEAR(t[i].bulkGain, bulk, 1e-6 * bulk + 1e-5) << i;  // the masks' rounding
    EXPECT_NEAR(t[i].anisotropyGain, anisotropy, 1e-6 * anisotropy + 1e-5) << i;
  }
  // The holder and the standard are as they were; the field back where it was, automatic range.
  EXPECT_FLOAT_EQ(Record(rig, 2), 4.2e-3f);
  EXPECT_EQ(Record(rig, 7), 0);
  const std::vector<std::string> tail(rig.commands.end() - 2, rig.commands.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"F 150", "R"}));
}

// A reply that brings no block (an accepted status text in place of "** BULK" or "** ANISO") is
// stopped and measured again: the calibration is never computed from an earlier block.
TEST(RomisUserCalibration, AReplyWithoutItsBlockIsMeasuredAgain) {
  simulator::Config config = StandardInCoil();
  config.bulkGain = 1.04;
  config.faults.push_back(TextOn("B", 1, "** READY"));
  config.faults.push_back(TextOn("A", 1, "** AUTO RANGE"));
  RomisRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrateAndSave), "") << rig.screenText();
  const double field = rig.bridge.field();
  EXPECT_NEAR(Record(rig, 3), 1.04 * 300 / field, kGainResolution);
  EXPECT_NEAR(Record(rig, 5), 1.0 * 300 / field, kGainResolution);
  const auto first = std::find(rig.commands.begin(), rig.commands.end(), "B");
  ASSERT_NE(first, rig.commands.end());
  EXPECT_EQ(std::vector<std::string>(first, first + 6),
            (std::vector<std::string>{"B", "S", "B", "A", "S", "A"}));
}

// The measured line shows the phase of the settings file as it stands there: -35, -5 and 0
// degrees pass, a hair beyond the window refuses the calibration and writes nothing.
TEST(RomisUserCalibration, ThePhaseWindowOnTheMeasuredLine) {
  struct Case {
    float seeded;
    bool saved;
  } cases[] = {{-35, true}, {-5, true}, {0, true}, {-4.99f, false}, {-35.01f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seeded);
    RomisRig rig(StandardInCoil());
    PutRecord(rig, 6, c.seeded, "DELTA");
    const Files before = FilesOf(rig);
    if (c.saved) {
      ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrateAndSave), "") << rig.screenText();
      EXPECT_NEAR(Record(rig, 6), -20, 0.01);
      continue;
    }
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + "key F3\nwait \"Press <ESC>\"\n"), "")
        << rig.screenText();
    EXPECT_NE(rig.screenText().find("Calibration data are suspicious, old parameters remain "
                                    "valid !"),
              std::string::npos);
    EXPECT_TRUE(Blinks(rig, 11, 52));   // MEAS: the old phase
    EXPECT_FALSE(Blinks(rig, 13, 52));  // NEW: the bridge's -20
    EXPECT_FALSE(Blinks(rig, 11, 10));  // the bulk of the standard
    EXPECT_TRUE(FilesOf(rig) == before);
  }
}

// The step's table gains are rated against 300 A/m (0.75 to 1.25) and its bulk gain may not pass
// 200, whatever the new gains: a bridge whose gains equal the files' is refused when they do not.
TEST(RomisUserCalibration, TheStepRatingOfTheTableGains) {
  struct Case {
    double gain;
    float field;  // of step 18 in the table
    bool saved;
  } cases[] = {
      {0.75, 300, true},
      {1.25, 300, true},
      {0.74, 300, false},
      {1.26, 300, false},
      // Field 1.2 A/m: the normalised gains 0.804 pass, the bulk gain above 200 does not.
      {201, 1.2f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    simulator::Config config = StandardInCoil();
    config.bulkGain = c.gain;
    config.anisotropyGain = c.gain;
    RomisRig rig(config);
    if (c.field != 300) {
      // Only step 18 (and records 3 and 5, which the calibration reads into it) so: the other
      // rows' gains would not fit their mask.
      Reseed(rig, session::InstrumentConstantsOf(StandardInCoil()));
      core::CalibrationTable t = Table(rig);
      t[core::kReferenceStep].field = c.field;
      t[core::kReferenceStep].bulkGain = static_cast<float>(c.gain);
      t[core::kReferenceStep].anisotropyGain = static_cast<float>(c.gain);
      platform::Files files(rig.directory());
      core::WriteCalibrationFile(files, 7, "CALQMB4.SAV", TitleOf(rig), t, core::GainColumns::kTwo);
      PutRecord(rig, 3, static_cast<float>(c.gain), "GAINB");
      PutRecord(rig, 5, static_cast<float>(c.gain), "GAINA");
    }
    const Files before = FilesOf(rig);
    if (c.saved) {
      ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrateAndSave), "") << rig.screenText();
      EXPECT_NEAR(Record(rig, 3), c.gain * 300 / rig.bridge.field(), kGainResolution * c.gain);
      continue;
    }
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + "key F3\nwait \"Press <ESC>\"\n"), "")
        << rig.screenText();
    // Both gain cells blink on the measured and the new line; the measured bulk does not.
    for (int row : {11, 13}) {
      EXPECT_TRUE(Blinks(rig, row, 62)) << row;
      EXPECT_TRUE(Blinks(rig, row, 72)) << row;
      EXPECT_FALSE(Blinks(rig, row, 10)) << row;
    }
    EXPECT_TRUE(FilesOf(rig) == before);
  }
}

// With a specimen in the coil instead of the standard the calibration is suspicious: the warning,
// Esc, nothing written, the field the operator had set before and automatic range again.
TEST(RomisUserCalibration, ASuspiciousCalibrationWritesNothingAndRestoresTheField) {
  simulator::Config config;  // the specimen in the coil
  config.device = simulator::TemperatureDevice::kNone;
  RomisRig rig(config);
  const Files before = FilesOf(rig);
  ASSERT_EQ(rig.runScript("timeout 200\nwait \"MAIN\"\nkey F5\nwait \"Enter Field\"\n"
                          "type \"100\\r\"\nwait \"100 A/m\"\nsleep 2\nkey F10\nwait \" AUX\"\n"
                          "key F3\nwait \"Press <ESC>\"\nkey Enter\nkey y\nsleep 1\n"
                          "expect \"Press <ESC>\"\nkey Esc\nwait \"2 CStd\"\nsleep 1\n"),
            "")
      << rig.screenText();
  EXPECT_TRUE(FilesOf(rig) == before);
  const auto field = std::find(rig.commands.begin(), rig.commands.end(), "F 49");
  ASSERT_NE(field, rig.commands.end());
  EXPECT_EQ(std::vector<std::string>(field + 1, rig.commands.end()),
            (std::vector<std::string>{"F 150", "R", "B", "A", "F 49", "R"}));
  EXPECT_NE(rig.row(1).find("100 A/m"), std::string::npos) << rig.row(1);
}

// Something else than the standard in the coil (nothing, the empty holder, a specimen): the
// gains would be the standard over a reading of something else. The warning stands, and neither
// file is written.
TEST(RomisUserCalibration, ACalibrationWithoutTheStandardWritesNothing) {
  for (simulator::Load load :
       {simulator::Load::kNothing, simulator::Load::kHolder, simulator::Load::kSpecimen}) {
    SCOPED_TRACE(static_cast<int>(load));
    simulator::Config config = StandardInCoil();
    config.load = load;
    config.holderBulk = -3e-6;
    config.holderCosine = 3e-8;
    RomisRig rig(config);
    const Files before = FilesOf(rig);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + "key F3\nwait \"Press <ESC>\"\n"), "")
        << rig.screenText();
    EXPECT_NE(rig.screenText().find("Calibration data are suspicious, old parameters remain "
                                    "valid !"),
              std::string::npos);
    EXPECT_TRUE(FilesOf(rig) == before);
  }
}

TEST(RomisCalibrationStandard, AChangedStandardLeavesNoStepCalibrated) {
  RomisRig rig(StandardInCoil());
  const float gainB = Record(rig, 3), gainA = Record(rig, 5), delta = Record(rig, 6);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                          "key F2\nwait \"Any changes [Y/N]\"\nexpect \"4.000E-03\"\n"
                          "expect \"3.400E-03\"\nkey Y\nsleep 0.5\ntype \"1.25\\r\"\n"
                          "sleep 0.5\ntype \"0.25\\r\"\nwait \"Calibration data saved\"\n"
                          "expect \"1.250E+00\"\nexpect \"250.0E-03\"\nwait \"2 CStd\"\n"
                          "key F4\nwait \"Execute CALIBRATION before measurement\"\n"
                          "wait \"2 CStd\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(Record(rig, 2), 1.25f);
  EXPECT_EQ(Record(rig, 4), 0.25f);
  for (int holder : {7, 8, 9}) EXPECT_EQ(Record(rig, holder), 0) << holder;
  EXPECT_EQ(Record(rig, 3), gainB);
  EXPECT_EQ(Record(rig, 5), gainA);
  EXPECT_NEAR(Record(rig, 6), delta, 1e-5);
  EXPECT_EQ(TitleOf(rig).substr(0, 30), "CALIBRATION STANDARD CHANGED :");
  const core::CalibrationTable t = Table(rig);
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    EXPECT_EQ(t[i].flag, 'N') << i;
    EXPECT_NEAR(t[i].bulkGain, gainB * 300 / t[i].field, 1e-5) << i;
  }
  EXPECT_EQ(Count(rig.commands, "B"), 0u);  // the holder was refused

  // Any answer but Y changes nothing; F9 is such an answer (Kill is off here).
  for (const char* answer : {"N", "F9", "Enter"}) {
    RomisRig again(StandardInCoil());
    const Files before = FilesOf(again);
    ASSERT_EQ(again.runScript(std::string(kAtAux) + "key F2\nwait \"Any changes [Y/N]\"\nkey " +
                              answer + "\nwait \"2 CStd\"\nsleep 1\n"),
              "")
        << answer;
    EXPECT_TRUE(FilesOf(again) == before) << answer;
  }
}

// A changed standard, then a calibration: every step "U" again, gains in inverse proportion to
// the field, and the holder may be measured.
TEST(RomisCalibrationStandard, ACalibrationAfterAChangedStandardCalibratesEveryStep) {
  simulator::Config config = StandardInCoil();
  config.standardMax = 5e-3;
  config.standardMin = 4e-3;
  RomisRig rig(config);
  Reseed(rig, session::InstrumentConstantsOf(simulator::Config()));  // the old standard's values
  ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                          "key F2\nwait \"Any changes [Y/N]\"\nkey Y\nsleep 0.5\n"
                          "type \"5E-3\\r\"\nsleep 0.5\ntype \"4E-3\\r\"\n"
                          "wait \"Calibration data saved\"\nwait \"2 CStd\"\n" +
                          kCalibrateAndSave),
            "")
      << rig.screenText();
  const core::CalibrationTable t = Table(rig);
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    EXPECT_EQ(t[i].flag, 'U') << i;
    EXPECT_NEAR(t[i].bulkGain * t[i].field, t[core::kReferenceStep].bulkGain * 300, 2e-3) << i;
  }
  EXPECT_NEAR(Record(rig, 3), 300 / rig.bridge.field(), kGainResolution);
  EXPECT_NEAR(Record(rig, 5), 300 / rig.bridge.field(), kGainResolution);
}

// A write that fails is reported and leaves both files as they were: the table goes first, so a
// full disk refuses it before any record has changed.
TEST(RomisCalibrationWriteErrors, AFullDiskLeavesBothFiles) {
  struct Case {
    const char* what;
    const char* full;
    simulator::Config config;
    std::string keys;
  } cases[] = {
      {"calibration", "CALQMB4.SAV", StandardInCoil(), "key F3\nwait \"Press <CR>\"\nkey Enter\n"},
      {"standard", "CALQMB4.SAV", StandardInCoil(),
       "key F2\nwait \"Any changes\"\nkey Y\nsleep 0.5\ntype \"1\\r\"\nsleep 0.5\n"
       "type \"0.5\\r\"\n"},
      {"holder", "ROMIS.SAV",
       [] {
         simulator::Config c;
         c.load = simulator::Load::kHolder;
         return c;
       }(),
       "key F4\nwait \"Press <CR>\"\nkey Enter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RomisRig rig(c.config);
    const Files before = FilesOf(rig);
    rig.machine.files().failWrites(c.full);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + c.keys + "wait \"CANNOT WRITE FILE  " + c.full +
                            "\"\nexpect \"Disk full\"\nexpect \"The file has been left as it "
                            "was.\"\nwait \"Press any key to continue\"\nsleep 0.5\n"
                            "key Space\nwait \"MAIN\"\nsleep 1\n"),
              "")
        << rig.screenText();
    EXPECT_TRUE(FilesOf(rig) == before);
    EXPECT_EQ(rig.pc().screen().keyLabel(10), " Aux ");
  }
}

// A calibration table the lab made read-only is not replaced: the write error says why, both
// files stay as they were, and the table keeps its mode (root, who may write anything, included).
TEST(RomisCalibrationWriteErrors, AReadOnlyTableIsLeftAsItWas) {
  struct Case {
    const char* what;
    std::string keys;
  } cases[] = {
      {"calibration", "key F3\nwait \"Press <CR>\"\nkey Enter\n"},
      {"standard",
       "key F2\nwait \"Any changes\"\nkey Y\nsleep 0.5\ntype \"1\\r\"\nsleep 0.5\n"
       "type \"0.5\\r\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RomisRig rig(StandardInCoil());
    const std::filesystem::perms kReadOnly = std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read;
    std::filesystem::permissions(rig.file("CALQMB4.SAV"), kReadOnly);
    const Files before = FilesOf(rig);
    ASSERT_EQ(
        rig.runScript(std::string(kAtAux) + c.keys +
                      "wait \"CANNOT WRITE FILE  CALQMB4.SAV\"\nexpect \"Permission denied\"\n"
                      "expect \"The file has been left as it was.\"\n"
                      "wait \"Press any key to continue\"\nsleep 0.5\nkey Space\n"
                      "wait \"MAIN\"\nsleep 1\n"),
        "")
        << rig.screenText();
    EXPECT_TRUE(FilesOf(rig) == before);
    EXPECT_EQ(std::filesystem::status(rig.file("CALQMB4.SAV")).permissions() &
                  std::filesystem::perms::all,
              kReadOnly);
  }
}

// A table that reads but has a step whose field is far below its nominal one (0.2 A/m at 2 A/m):
// spread from step 18 over it, that step's gains are 1500, too wide for their column ("%" in
// front), and a table written so would end every later start with a damaged file. The user
// calibration says so before it asks to save, the change of standard when it would write; both
// leave the two files as they were, and the table still reads.
TEST(RomisCalibrationWriteErrors, ATableNoStartCouldReadIsNotWritten) {
  struct Case {
    const char* what;
    std::string keys;
  } cases[] = {
      {"calibration",
       "key F3\nwait \"Press <ESC>\"\nexpect \"Calibration data cannot be saved, old parameters "
       "remain valid !\"\nexpect \"Step 1: bulk gain 1499.\"\nexpect \"would not fit "
       "CALQMB4.SAV\"\n"
       "key Enter\nsleep 1\nexpect \"Press <ESC>\"\nkey Esc\nwait \"2 CStd\"\nsleep 1\n"},
      {"standard",
       "key F2\nwait \"Any changes\"\nkey Y\nsleep 0.5\ntype \"1\\r\"\nsleep 0.5\n"
       "type \"0.5\\r\"\nwait \"CANNOT WRITE FILE  CALQMB4.SAV\"\n"
       "expect \"Step 1: bulk gain 1500 would not fit CALQMB4.SAV\"\n"
       "expect \"The file has been left as it was.\"\nwait \"Press any key to continue\"\n"
       "sleep 0.5\nkey Space\nwait \"MAIN\"\nsleep 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RomisRig rig(StandardInCoil());
    core::CalibrationTable t = Table(rig);
    t[1].field = 0.2f;
    platform::Files files(rig.directory());
    core::WriteCalibrationFile(files, 7, "CALQMB4.SAV", TitleOf(rig), t, core::GainColumns::kTwo);
    const Files before = FilesOf(rig);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + c.keys), "") << rig.screenText();
    EXPECT_TRUE(FilesOf(rig) == before);
    core::CalibrationTable again;
    EXPECT_TRUE(
        core::ReadCalibrationFile(files, 7, "CALQMB4.SAV", core::GainColumns::kTwo, 1, again));
  }
}

// --- The holder ------------------------------------------------------------------------------

double Mean(const std::vector<float>& x) {
  double s = 0;
  for (float v : x) s += v;
  return s / static_cast<double>(x.size());
}

double TwoPassDeviation(const std::vector<float>& x) {
  const double mean = Mean(x);
  double squares = 0;
  for (float v : x) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(x.size() - 1));
}

simulator::Config HolderInCoil() {
  simulator::Config c;
  c.load = simulator::Load::kHolder;
  c.noise = 3e-7;  // readings that scatter well above what the screen resolves
  c.device = simulator::TemperatureDevice::kNone;
  return c;
}

TEST(RomisHolder, ThreeReadingsEachTheirMeansAndStandardErrors) {
  RomisRig rig(HolderInCoil());
  RomisState state(rig.pc());
  // Each bulk reading is in the state until the next command goes out; the rotating ones are
  // what the job returns.
  std::vector<float> bulk;
  std::string last;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (!e.fromProgram) return;
    if (last == "B" && state.measuringFlag == 0 && e.text != "S")
      bulk.push_back(state.lastBulk.value);
    last = e.text;
  });
  HolderReadings readings;
  const std::size_t firstCommand = 8;  // after the start-up's
  ASSERT_EQ(RunJobAfterStartUp(rig, state,
                               "timeout 200\nwait \"Press <CR>\"\ndump\nkey Enter\nsleep 30\n",
                               [&] { readings = MeasureHolder(state); }),
            "")
      << rig.screenText();
  const std::vector<float> cosines(readings.cosines.begin(), readings.cosines.end());
  const std::vector<float> sines(readings.sines.begin(), readings.sines.end());
  EXPECT_EQ(std::vector<float>(readings.bulk.begin(), readings.bulk.end()), bulk);
  EXPECT_EQ(rig.commandsFrom(firstCommand),
            (std::vector<std::string>{"F 150", "B", "B", "B", "d", "h", "A", "A", "A", "i", "i",
                                      "F 150"}));
  ASSERT_EQ(bulk.size(), 3u);
  ASSERT_EQ(cosines.size(), 3u);
  const std::vector<std::string> rows = DumpedRows(rig);
  EXPECT_EQ(At(rows[2], 1, 6), "HOLDER");
  EXPECT_EQ(At(rows[12], 1, 10), "New values");
  // The standard errors: the sample standard deviation of the three readings (2 digits shown).
  EXPECT_NEAR(Shown(rows[14], 22, 9), TwoPassDeviation(bulk), 0.05 * TwoPassDeviation(bulk));
  EXPECT_NEAR(Shown(rows[14], 42, 9), TwoPassDeviation(cosines), 0.05 * TwoPassDeviation(cosines));
  EXPECT_NEAR(Shown(rows[14], 60, 9), TwoPassDeviation(sines), 0.05 * TwoPassDeviation(sines));
  EXPECT_EQ(At(rows[20], 1, 58), "--> Press <CR> to save the data and complete this routine");
  // Saved: the means; the holder's rotating pair as the bridge has it.
  EXPECT_NEAR(Record(rig, 7), Mean(bulk), 1e-6 * std::fabs(Mean(bulk)));
  EXPECT_NEAR(Record(rig, 8), Mean(cosines), 1e-6 * std::fabs(Mean(cosines)));
  EXPECT_NEAR(Record(rig, 9), Mean(sines), 1e-6 * std::fabs(Mean(sines)));
  EXPECT_NEAR(Record(rig, 7), -3e-6, 0.2e-6);
  EXPECT_NEAR(Record(rig, 8), 3e-8, 3e-8);
  // The state holds what is stored, and the field is back.
  EXPECT_EQ(state.holder, Record(rig, 7));
  EXPECT_EQ(state.measuringFlag, 0);
  EXPECT_EQ(state.currentField, 300);
}

// A holder beyond its limits blinks and asks: N keeps the old values, which the main screen then
// measures with; Y saves the suspicious ones, and the main screen refuses to measure with them.
TEST(RomisHolder, SuspiciousDataAreSavedOnlyOnY) {
  for (const char* answer : {"n", "Y"}) {
    SCOPED_TRACE(answer);
    simulator::Config config = HolderInCoil();
    config.holderBulk = -25e-6;
    RomisRig rig(config);
    core::InstrumentConstants files = session::InstrumentConstantsOf(config);
    files.holderBulk = -3e-6;
    Reseed(rig, files);
    const Files before = FilesOf(rig);
    const std::string refused = "Execute HOLDER before measurement";
    ASSERT_EQ(
        rig.runScript(std::string(kAtAux) +
                      "key F4\nwait \"[y/n] ?\"\nexpect \"Holder data are suspicious !\"\n"
                      "key Enter\nkey x\nsleep 1\nexpect \"[y/n] ?\"\nkey " +
                      answer + "\nwait \"2 CStd\"\nkey F10\nwait \"MAIN\"\nkey F1\n" +
                      (answer[0] == 'n' ? "wait \"1 *Ax1\"\n" : "wait \"" + refused + "\"\n")),
        "")
        << rig.screenText();
    if (answer[0] == 'n') {
      EXPECT_TRUE(FilesOf(rig) == before);
    } else {
      EXPECT_NEAR(Record(rig, 7), -25e-6, 0.5e-6);
      EXPECT_EQ(Slurp(rig.file("CALQMB4.SAV")), before.table);
    }
  }
}

TEST(RomisHolder, TheSeriesOfThreeLeavesTheMeanReading) {
  RomisRig rig(HolderInCoil());
  RomisState state(rig.pc());
  struct Done {};
  std::vector<float> readings;
  std::string last;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram && last == "B") readings.push_back(state.lastBulk.value);
    if (e.fromProgram) last = e.text;
  });
  try {
    platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
      if (where != Continuation::kStartUp) throw Done{};
      RunStartUp(state);
      MeasureHolderSeries(state);
      throw Done{};
    });
  } catch (const Done&) {
  }
  EXPECT_EQ(rig.commandsFrom(8), (std::vector<std::string>{"B", "B", "B"}));
  // The third reading is still the last block's; the state holds the mean.
  ASSERT_EQ(readings.size(), 2u);
  const float third = 3 * state.lastBulk.value - readings[0] - readings[1];
  EXPECT_NEAR(Shown(rig.row(14), 25, 10), third, 1e-9);
  EXPECT_EQ(At(rig.row(16), 25, 10), measurement::FormatEngineering(state.lastBulk.value, 4));
  readings.push_back(third);
  EXPECT_NEAR(Shown(rig.row(16), 43, 9), TwoPassDeviation(readings),
              0.05 * TwoPassDeviation(readings));
  EXPECT_NEAR(state.lastBulk.value, -3e-6, 0.2e-6);
}

// --- Kill --------------------------------------------------------------------------------------

// Kill at every wait of the three jobs: the bridge stopped, the rotator set in position when it
// was turning, automatic range, the field restored, and both files as they were.
TEST(RomisCalibrationKill, KillAtEveryWaitLeavesBothFiles) {
  struct Case {
    const char* job;
    simulator::Load load;
    const char* keys;     // from the AUX screen
    const char* command;  // killed during this exchange ...
    int occurrence;       // ... its n-th of the run (0: the wait at the end of `keys`)
    double after;         // seconds after it was sent
    bool turning;         // the rotator turned: "Setting position" and one "i" more
  } cases[] = {
      {"Cal", simulator::Load::kStandard, "key F3\n", "F 150", 2, 0.05, false},
      {"Cal", simulator::Load::kStandard, "key F3\n", "R", 2, 0.05, false},
      {"Cal", simulator::Load::kStandard, "key F3\n", "B", 1, 1, false},
      {"Cal", simulator::Load::kStandard, "key F3\n", "A", 1, 3, true},
      {"Cal", simulator::Load::kStandard, "key F3\nwait \"Press <CR>\"\n", "", 0, 0, false},
      {"Cal", simulator::Load::kSpecimen, "key F3\nwait \"Press <ESC>\"\n", "", 0, 0, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "F 150", 2, 0.05, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "B", 1, 1, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "B", 2, 1, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "B", 3, 1, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "d", 1, 0.5, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "h", 1, 0.05, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "A", 1, 3, true},
      {"Hol", simulator::Load::kHolder, "key F4\n", "A", 1, 11.5, true},  // at rest after it
      {"Hol", simulator::Load::kHolder, "key F4\n", "A", 2, 3, true},
      {"Hol", simulator::Load::kHolder, "key F4\n", "A", 3, 3, true},
      {"Hol", simulator::Load::kHolder, "key F4\n", "i", 3, 0.5, false},
      {"Hol", simulator::Load::kHolder, "key F4\n", "i", 4, 0.5, false},
      {"Hol", simulator::Load::kHolder, "key F4\nwait \"Press <CR>\"\n", "", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.job) + " " + c.command + " " + std::to_string(c.occurrence) + " " +
                 c.keys);
    simulator::Config config;
    config.load = c.load;
    config.device = simulator::TemperatureDevice::kNone;
    RomisRig rig(config);
    const Files before = FilesOf(rig);
    int seen = 0;
    bool killed = false;
    rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
      if (e.fromProgram && c.occurrence > 0 && e.text == c.command && ++seen == c.occurrence) {
        rig.keys().at(e.at + c.after, platform::KeyEvent::Function(9));
        killed = true;
      }
    });
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + c.keys + (c.occurrence == 0 ? "key F9\n" : "") +
                            "sleep 120\nexpect \"2 CStd\"\n"),
              "")
        << rig.screenText() << ::testing::PrintToString(rig.commands);
    EXPECT_TRUE(c.occurrence == 0 || killed);
    EXPECT_TRUE(FilesOf(rig) == before);
    // After the Kill's "S": the recovery's own commands and nothing of the job.
    const auto stop = std::find(rig.commands.rbegin(), rig.commands.rend(), "S");
    ASSERT_NE(stop, rig.commands.rend());
    const std::vector<std::string> recovery(stop.base(), rig.commands.end());
    EXPECT_EQ(recovery, c.turning ? (std::vector<std::string>{"i", "R", "i"})
                                  : (std::vector<std::string>{"R", "i"}));
    EXPECT_EQ(rig.pc().screen().keyLabel(3), "  Cal ");
  }
}

// While the Kill's recovery runs, every soft key is off: a key pressed meanwhile starts nothing
// inside the recovery's exchanges.
TEST(RomisCalibrationKill, NoSoftKeyActsDuringTheRecovery) {
  simulator::Config config = StandardInCoil();
  RomisRig rig(config);
  bool done = false;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram && e.text == "B" && !done) {
      done = true;
      rig.keys().at(e.at + 1, platform::KeyEvent::Function(9));
      for (double t : {1.2, 1.5, 2.0, 3.0}) {
        rig.keys().at(e.at + t, platform::KeyEvent::Function(3));
        rig.keys().at(e.at + t + 0.05, platform::KeyEvent::Function(4));
      }
    }
  });
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + "key F3\nsleep 60\nexpect \"2 CStd\"\n"), "")
      << rig.screenText();
  EXPECT_EQ(Count(rig.commands, "B"), 1u);
  EXPECT_EQ(Count(rig.commands, "A"), 0u);
}

// From the key press on, a job holds every soft key but Kill: another job's key pressed while
// the field is set (or later) starts nothing inside the job's exchanges.
TEST(RomisCalibrationKill, NoOtherJobStartsInsideAJob) {
  for (const char* job : {"F3", "F4"}) {
    SCOPED_TRACE(job);
    RomisRig rig(StandardInCoil());
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + "key " + job +
                            "\nkey F4\nkey F3\nkey F2\nkey F8\nsleep 20\nkey F4\nkey F3\n"
                            "sleep 60\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(Count(rig.commands, "B"), std::string(job) == "F3" ? 1u : 3u);
    EXPECT_EQ(Count(rig.commands, "F 150"), 2u);  // the start-up's and the job's
    EXPECT_EQ(Count(rig.commands, "d"), std::string(job) == "F3" ? 0u : 1u);
  }
}

// The standard's dialogue has no Kill: the program's end at either typed value leaves both files.
TEST(RomisCalibrationKill, EndingInTheStandardsDialogueLeavesBothFiles) {
  for (const char* typed : {"", "type \"1.25\\r\"\nsleep 0.5\n"}) {
    RomisRig rig(StandardInCoil());
    const Files before = FilesOf(rig);
    ASSERT_EQ(
        rig.runScript(std::string(kAtAux) + "key F2\nwait \"Any changes\"\nkey Y\nsleep 0.5\n" +
                      typed + "type \"2\"\nkey F9\nkey Ctrl+Q\nsleep 2\n"),
        "")
        << rig.screenText();
    EXPECT_TRUE(FilesOf(rig) == before) << typed;
    EXPECT_FALSE(rig.pc().serialOpen());
  }
}

}  // namespace
}  // namespace romis
