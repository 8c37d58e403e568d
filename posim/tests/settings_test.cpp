// POSIM's settings map and its calibration table as LoadSettings takes them from the files.

#include "posim/settings.h"

#include <gtest/gtest.h>

#include <set>

#include "core/tests/settings_range_checks.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/tests/virtual_pc.h"
#include "posim/seed.h"
#include "session/rig/program_rig.h"

namespace posim {
namespace {

// Seeds POSIM.SAV from known constants, reads it into the state through PosimSettingsMap, then
// reads the raw records again to compare their labels with the map's.
TEST(PosimSettingsMap, AFreshFileReadsBackThroughTheSameTable) {
  platform::testing::VirtualPc v;
  core::InstrumentConstants c = session::InstrumentConstantsOf(simulator::Config());
  c.holderBulk = -2.5e-6;
  c.actualVolume = 9.5;
  SeedPosimDirectory(v.files, c);
  PosimState state(v.pc);
  state.lib.settingsFileName = "POSIM.SAV";
  core::ReadSettings<PosimSettings>(state.lib, PosimSettingsMap(), 1, 7, state);
  EXPECT_EQ(state.portSetting, 1);
  // The constants are narrowed to float before the exact comparison, since a value such as -2.5E-6
  // differs between double and single precision.
  EXPECT_EQ(state.standard, static_cast<float>(c.standardMax));
  EXPECT_EQ(state.gain, static_cast<float>(c.bulkGain));
  EXPECT_EQ(state.holder, -2.5e-6f);
  EXPECT_EQ(state.actualVolume, 9.5f);
  EXPECT_EQ(state.manualEntry, 0);
  EXPECT_EQ(state.scaleBase, static_cast<float>(c.scaleBase));
  std::set<int> records;
  for (const auto& field : PosimSettingsMap()) {
    // insert() returns false in second for a record number already met, so two fields sharing a
    // record fail here; the set compared after the loop would hide the repeat and shows only
    // missing or extra numbers.
    EXPECT_TRUE(records.insert(field.record).second) << field.record;
    float value = 0;
    std::string label;
    measurement::ReadSettingsRecord(state.lib, field.record, value, label);
    EXPECT_EQ(label, field.label) << field.record;
  }
  EXPECT_EQ(records, (std::set<int>{1, 2, 3, 4, 5, 6, 7}));
  // The labels the program writes.
  EXPECT_EQ(core::FieldOf<PosimSettings>(PosimSettingsMap(), &PosimSettings::standard).label,
            "ETAL");
  EXPECT_EQ(core::FieldOf<PosimSettings>(PosimSettingsMap(), &PosimSettings::gain).label, "GAIN");
  EXPECT_EQ(core::FieldOf<PosimSettings>(PosimSettingsMap(), &PosimSettings::actualVolume).label,
            "ACT VOL");
}

TEST(PosimSettingsMap, LoadSettingsTakesTheTableWithOneGainColumn) {
  platform::testing::VirtualPc v;
  SeedPosimDirectory(v.files, session::InstrumentConstantsOf(simulator::Config()));
  PosimState state(v.pc);
  state.lib.settingsFileName = "POSIM.SAV";
  // Replaces the seeded record 6, so it must come after the seeding and before LoadSettings.
  // Cutting off the fraction would give 0, which tells rounding from truncation.
  measurement::WriteSettingsRecord(state.lib, 6, -0.6f, "MANUAL ENTRY");
  // Set before LoadSettings, because the gain in state.lib is expected to come from the table row
  // of this step.
  state.fieldStep = 7;  // 30 A/m
  LoadSettings(state);
  EXPECT_EQ(state.manualEntryFlag, -1);  // -0.6 rounds to -1
  EXPECT_EQ(state.lib.bulkGain, state.table[7].bulkGain);
  EXPECT_EQ(state.lib.scaleBase, state.scaleBase);
  for (int step = 1; step <= core::kFieldSteps; ++step) {
    EXPECT_EQ(state.table[step].flag, 'F') << step;
    EXPECT_EQ(state.table[step].anisotropyGain, 0) << step;
    // The factory reading times the row's gain must give the standard back: a standard of 2 with a
    // gain of 0.5 means a reading of 4. The comparison allows for rounding in the division.
    EXPECT_FLOAT_EQ(state.table[step].factoryBulkReading,
                    state.standard / state.table[step].bulkGain)
        << step;
  }
  EXPECT_EQ(state.table[18].field, 300);
  EXPECT_EQ(state.table[18].potentiometer, 150);
}

TEST(PosimSettingsMap, EachBoundedRecordJustInsideAndJustOutsideItsRange) {
  using core::testing::RangeCase;
  // Each case lists the records to replace with their text, the record expected to be refused (0
  // when the file is accepted) and the range its message names. 1E-30 is still a normal single, so
  // it stays above 0 instead of underflowing.
  const RangeCase cases[] = {
      {{}, 0, ""},  // the file as the seeder writes it
      {{{1, " 1"}}, 0, ""},
      {{{1, " 4"}}, 0, ""},
      {{{1, " 0"}}, 1, "1 to 4"},
      {{{1, " 5"}}, 1, "1 to 4"},
      {{{3, " 1E-30"}}, 0, ""},
      {{{3, " 0"}}, 3, "above 0"},
      {{{5, " 1E-30"}}, 0, ""},
      {{{5, " 0"}}, 5, "above 0"},
      {{{5, "-2"}}, 5, "above 0"},
      {{{6, " 32767"}}, 0, ""},
      {{{6, "-32768"}}, 0, ""},
      {{{6, " 32768"}}, 6, "-32768 to 32767"},
      {{{6, "-32769"}}, 6, "-32768 to 32767"},
      {{{7, " 1E-30"}}, 0, ""},
      {{{7, " 0"}}, 7, "above 0"},
      // The standard and the holder are any number.
      {{{2, "-1E+30"}, {4, " 1E+30"}}, 0, ""},
  };
  core::testing::ExpectRangeCases<PosimSettings>(
      "POSIM.SAV", PosimSettingsMap(),
      [](platform::Files& files) {
        SeedPosimDirectory(files, session::InstrumentConstantsOf(simulator::Config()));
      },
      cases);
}

}  // namespace
}  // namespace posim
