// ROMIS's settings map and calibration table: what LoadSettings takes from the two files and
// what WriteCalibrationTable leaves in them.

#include "romis/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/tests/settings_range_checks.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/tests/virtual_pc.h"
#include "romis/seed.h"
#include "session/rig/program_rig.h"

namespace romis {
namespace {

// Gives each test its own seeded directory on a virtual PC. Nothing is loaded here, so a test can
// alter the files or records first and must call LoadSettings itself before it relies on the
// table.
class RomisSettingsFiles : public ::testing::Test {
 protected:
  RomisSettingsFiles() : state(v.pc) {
    SeedRomisDirectory(v.files, session::InstrumentConstantsOf(simulator::Config()));
    // Name and channel are set by hand because a test may write or read records through state.lib
    // before LoadSettings has run.
    state.lib.settingsFileName = "ROMIS.SAV";
    state.lib.settingsChannel = 3;
  }
  std::string file(const char* name) {
    // Binary mode keeps the carriage returns, which the row comparisons include. A file that can't
    // be opened gives an empty string.
    std::ifstream in(v.dir.file(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> calibrationRows() {
    std::vector<std::string> rows;
    std::stringstream s(file("CALQMB4.SAV"));
    // getline drops only the line feed, so each row still ends in "\r". Row 0 is the heading,
    // which makes rows[i] the line of field step i.
    for (std::string line; std::getline(s, line);) rows.push_back(line);
    return rows;
  }

  // Must stay declared before state: members are built in this order, and state is constructed
  // from v.pc.
  platform::testing::VirtualPc v;
  RomisState state;
};

TEST_F(RomisSettingsFiles, TheCalibrationFilesStepEighteenWinsOverRecordsThreeAndFive) {
  // 7.5 and 8.5 differ from the table's 1.0, so the checks on step 18 show which source won.
  measurement::WriteSettingsRecord(state.lib, 3, 7.5f, "GAINB");
  measurement::WriteSettingsRecord(state.lib, 5, 8.5f, "GAINA");
  measurement::WriteSettingsRecord(state.lib, 6, -20, "DELTA");
  LoadSettings(state);
  EXPECT_EQ(state.table[18].bulkGain, 1.0f);
  EXPECT_EQ(state.table[18].anisotropyGain, 1.0f);
  // Record 6 holds degrees and memory holds radians: -20 / 57.29578 = -0.349066.
  EXPECT_NEAR(state.delta, -0.349066, 1e-6);
  EXPECT_EQ(state.lib.bulkGain, state.table[state.fieldStep].bulkGain);
  EXPECT_EQ(state.standardAmplitude, (state.etalb - state.etala) / 2);
  EXPECT_EQ(state.table[18].factoryBulkReading, state.etalb / 1.0f);
}

// Only step 18 is edited as the source. Each written gain is that step's gain times 300 / field,
// and its flag replaces the others, including the 'F' put on step 3.
TEST_F(RomisSettingsFiles, AUserCalibrationScalesEveryRowFromStepEighteen) {
  LoadSettings(state);
  const float heldGain = state.table[5].bulkGain;
  state.table[18].bulkGain = 1.2f;
  state.table[18].anisotropyGain = 0.9f;
  state.table[18].flag = 'U';
  state.table[3].flag = 'F';
  WriteCalibrationTable(state, "USER CALIBRATION", state.delta);

  std::vector<std::string> rows = calibrationRows();
  // An assertion that ends the test here, because the lines below index into rows.
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[0].substr(0, 27), "USER CALIBRATION : 300 A/m ");
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    // Works on a copy, so the expected gains don't disturb the table whose held gains are checked
    // afterwards.
    core::CalibrationRow expected = state.table[i];
    // A step at 150 A/m, for example, would be written with 1.2 * 300 / 150 = 2.4.
    expected.bulkGain = 1.2f * 300 / state.table[i].field;
    expected.anisotropyGain = 0.9f * 300 / state.table[i].field;
    expected.flag = 'U';
    EXPECT_EQ(rows[i], core::CalibrationRowLine(expected, core::GainColumns::kTwo) + "\r") << i;
    EXPECT_EQ(state.table[i].flag, 'U') << i;  // in memory too
  }
  EXPECT_EQ(state.table[5].bulkGain, heldGain);  // the gains in memory stay
  float gainB = 0, delta = 0;
  std::string label;
  measurement::ReadSettingsRecord(state.lib, 3, gainB, label);
  EXPECT_EQ(gainB, 1.2f);
  EXPECT_EQ(label, "GAINB");
  measurement::ReadSettingsRecord(state.lib, 6, delta, label);
  // The call was given delta in radians, yet the record reads exactly -20 degrees.
  EXPECT_EQ(delta, -20.0f);
  EXPECT_NE(v.pc.screen().rowText(22).find("** Calibration data saved"), std::string::npos);
}

TEST_F(RomisSettingsFiles, AChangedStandardFlagsEveryRowUncalibrated) {
  LoadSettings(state);
  state.table[18].flag = 'N';
  WriteCalibrationTable(state, "CALIBRATION STANDARD CHANGED", state.delta);
  std::vector<std::string> rows = calibrationRows();
  // Compares everything from column 34 to the end of the row, so nothing may follow the flag but
  // the carriage return.
  for (int i = 1; i <= core::kFieldSteps; ++i) EXPECT_EQ(rows[i].substr(34), " N\r") << i;
}

// With factoryMode at -1 the bulk gain and flag are written row by row, while the anisotropy gain
// is still scaled from step 18.
TEST_F(RomisSettingsFiles, TheFactoryCalibrationKeepsEachRowsBulkGainAndFlag) {
  LoadSettings(state);
  state.factoryMode = -1;
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    // Gives every step its own gain, 1.5 for step 1 and 18.5 for step 18, so a value spread from
    // step 18 would show. Flags alternate for the same reason.
    state.table[i].bulkGain = 0.5f + static_cast<float>(i);
    state.table[i].flag = i % 2 ? 'F' : 'N';
  }
  state.table[18].anisotropyGain = 2.0f;
  WriteCalibrationTable(state, "FACTORY CALIBRATION", state.delta);
  std::vector<std::string> rows = calibrationRows();
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    core::CalibrationRow expected = state.table[i];
    expected.anisotropyGain = 2.0f * 300 / state.table[i].field;
    EXPECT_EQ(rows[i], core::CalibrationRowLine(expected, core::GainColumns::kTwo) + "\r") << i;
  }
}

}  // namespace
}  // namespace romis

namespace romis {
namespace {

TEST(RomisSettingsMap, AFreshFileReadsBackThroughTheSameTable) {
  platform::testing::VirtualPc v;
  core::InstrumentConstants c = session::InstrumentConstantsOf(simulator::Config());
  c.phaseDegrees = -20;
  c.holderBulk = -2.5e-6;
  c.actualVolume = 9.5;
  SeedRomisDirectory(v.files, c);
  RomisState state(v.pc);
  state.lib.settingsFileName = "ROMIS.SAV";
  // Reads through the map directly instead of LoadSettings, so the calibration table can't
  // override the gains. 1 and 11 are the map's lowest and highest records.
  core::ReadSettings<RomisSettings>(state.lib, RomisSettingsMap(), 1, 11, state);
  EXPECT_EQ(state.portSetting, 1);
  EXPECT_NEAR(state.delta, -20 / core::kDegreesPerRadian, 1e-7);  // radians in memory
  EXPECT_EQ(state.holder, -2.5e-6f);
  EXPECT_EQ(state.actualVolume, 9.5f);
  EXPECT_EQ(state.etalb, static_cast<float>(c.standardMax));
  // Every record carries the label of its row in the table, and only one row names a record.
  std::set<int> records;
  for (const auto& field : RomisSettingsMap()) {
    // insert reports false in second when the record number is already in the set, which catches
    // two rows naming one record.
    EXPECT_TRUE(records.insert(field.record).second) << field.record;
    float value = 0;
    std::string label;
    measurement::ReadSettingsRecord(state.lib, field.record, value, label);
    EXPECT_EQ(label, field.label) << field.record;
  }
  // Catches gaps and strays, which the duplicate check above can't see.
  EXPECT_EQ(records, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

}  // namespace
}  // namespace romis

namespace romis {
namespace {

TEST(RomisSettingsMap, EachBoundedRecordJustInsideAndJustOutsideItsRange) {
  using core::testing::RangeCase;
  // Each case lists the records to replace with their text, then the record expected to be refused
  // (0 for none) and the wording of its range. 1E-30 still fits a float as a nonzero value, so it
  // tests that the limit is strictly above 0.
  const RangeCase cases[] = {
      {{}, 0, ""},  // the file as the seeder writes it
      {{{1, " 1"}}, 0, ""},
      {{{1, " 4"}}, 0, ""},
      {{{1, " 4.5"}}, 0, ""},  // rounds to 4
      {{{1, " 0"}}, 1, "1 to 4"},
      {{{1, " 5"}}, 1, "1 to 4"},
      {{{1, " .5"}}, 1, "1 to 4"},  // rounds to 0
      {{{3, " 1E-30"}}, 0, ""},
      {{{3, " 0"}}, 3, "above 0"},
      {{{3, "-1E-30"}}, 3, "above 0"},
      {{{5, " 1E-30"}}, 0, ""},
      {{{5, " 0"}}, 5, "above 0"},
      {{{10, " 1E-30"}}, 0, ""},
      {{{10, " 0"}}, 10, "above 0"},
      {{{10, "-10"}}, 10, "above 0"},
      {{{11, " 1E-30"}}, 0, ""},
      {{{11, " 0"}}, 11, "above 0"},
      // The standard, the phase and the holder terms are any number.
      {{{2, "-1E+30"}, {4, " 1E+30"}, {6, " 720"}, {7, "-1"}, {8, " 1E+30"}, {9, "-1E+30"}}, 0, ""},
  };
  // The seeder goes in as a function, and the cases give only the records that differ from what it
  // writes.
  core::testing::ExpectRangeCases<RomisSettings>(
      "ROMIS.SAV", RomisSettingsMap(),
      [](platform::Files& files) {
        SeedRomisDirectory(files, session::InstrumentConstantsOf(simulator::Config()));
      },
      cases);
}

}  // namespace
}  // namespace romis
