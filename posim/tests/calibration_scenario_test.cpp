// POSIM's standard, user calibration and holder driven by key scripts against the simulated
// bridge with the standard or the empty holder in its coil: the bridge's true gain found from
// deliberately wrong files at the field step in use (and only that step changed), a failed
// reading measured again rather than taken over, the tolerances that refuse, the holder's mean,
// and the Kill key at every wait leaving POSIM.SAV and CALQMB4M.SAV as they were and nothing of
// the job in memory.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "posim/tests/posim_files.h"
#include "posim/tests/posim_rig.h"

namespace posim {
namespace {

using measurement::FormatEngineering;
using testing::At;
using testing::Count;
using testing::FailedReadingsOn;
using testing::Files;
using testing::FilesOf;
using testing::kAtAux;
using testing::kAtMain;
using testing::KeptRun;
using testing::kStartUpCommands;
using testing::Lines;
using testing::ReadFile;
using testing::Record;
using testing::StandardInCoil;
using testing::Table;
using testing::TitleOf;

const std::size_t kStart = kStartUpCommands.size();

// How closely one measurement of the standard gives a gain of about 1: its reading spans a few
// thousand steps of the converter, and the bridge's noise spreads them.
constexpr double kGainResolution = 3e-4;

constexpr const char* kCalibrate = "key F3\nwait \"Press <SPACE>\"\nkey Space\n";
constexpr const char* kCalibrateAndSave =
    "key F3\nwait \"Press <SPACE>\"\nkey Space\nwait \"Press <CR>\"\ndump\nkey Enter\n"
    "wait \"1 Bulk\"\nsleep 1\n";

std::string AtField(const char* field) {
  return std::string(kAtMain) + "key F5\nwait \"Enter Field\"\ntype \"" + field +
         "\\r\"\nwait \" " + field + " A/m\"\nsleep 1\nkey F10\nwait \" AUX\"\n";
}

// The rows of the first page `dump` wrote.
std::vector<std::string> DumpedRows(const std::string& dumps) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  while (rows.size() < 25 && start <= dumps.size()) {
    const std::size_t end = dumps.find('\n', start);
    rows.push_back(dumps.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  rows.resize(25);
  return rows;
}

// --- Standard ------------------------------------------------------------------------------

TEST(PosimStandard, ANewStandardZeroesTheHolderAndKeepsEveryGainAndFlag) {
  testing::PosimRig rig;
  const std::vector<std::string> rowsBefore = Lines(ReadFile(rig.file("CALQMB4M.SAV")));
  const float gain = Record(rig, 3);
  ASSERT_NE(Record(rig, 4), 0);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                          "key F2\nwait \"Any changes [Y/N]\"\nexpect \"ETAL\"\nkey y\n"
                          "type \"3.5e-3\\r\"\nwait \"3.500E-03\"\nsleep 3\nwait \"2 Etal\"\n"),
            "")
      << rig.screenText();
  EXPECT_FLOAT_EQ(Record(rig, 2), 3.5e-3f);
  EXPECT_EQ(Record(rig, 3), gain);
  EXPECT_EQ(Record(rig, 4), 0);
  const std::vector<std::string> rows = Lines(ReadFile(rig.file("CALQMB4M.SAV")));
  ASSERT_EQ(rows.size(), 22u);
  EXPECT_EQ(rows[0].substr(0, 39), "CALIBRATION STANDARD CHANGED : 300 A/m ");
  EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.end()),
            std::vector<std::string>(rowsBefore.begin() + 1, rowsBefore.end()));
  EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>{});

  testing::PosimRig no;
  const Files before = FilesOf(no);
  ASSERT_EQ(no.runScript(std::string(kAtAux) + "key F2\nwait \"Any changes [Y/N]\"\nkey n\n"
                                               "sleep 1\nwait \"2 Etal\"\n"),
            "");
  EXPECT_TRUE(FilesOf(no) == before);
}

// --- User calibration ----------------------------------------------------------------------

// The bridge's gain at the field it made, found from files that hold another; only the step in
// use changes, and "GAIN" (step 18's gain) only when that step is 300 A/m.
TEST(PosimUserCalibration, FindsTheBridgesGainAtTheStepInUseWhereTheFilesAreWrong) {
  struct Case {
    const char* field;
    int step;
  } cases[] = {{"300", 18}, {"100", 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    simulator::Config config = StandardInCoil();
    config.bulkGain = 0.93;
    testing::PosimRig rig(config);
    core::InstrumentConstants wrong = session::InstrumentConstantsOf(config);
    wrong.bulkGain = 0.93 * 1.06;
    testing::Reseed(rig, wrong);
    const std::vector<std::string> rowsBefore = Lines(ReadFile(rig.file("CALQMB4M.SAV")));
    const core::CalibrationTable before = Table(rig);
    const float gainRecord = Record(rig, 3);

    const std::string start =
        std::string(c.field) == "300" ? std::string(kAtAux) : AtField(c.field);
    ASSERT_EQ(rig.runScript(start + kCalibrateAndSave), "") << rig.screenText();
    const double field = rig.bridge.field();
    const core::CalibrationTable t = Table(rig);
    EXPECT_NEAR(t[c.step].bulkGain, 0.93 * 300 / field, kGainResolution);
    EXPECT_EQ(t[c.step].flag, 'U');
    EXPECT_EQ(t[c.step].field, before[c.step].field);
    EXPECT_EQ(t[c.step].potentiometer, before[c.step].potentiometer);
    const std::vector<std::string> rows = Lines(ReadFile(rig.file("CALQMB4M.SAV")));
    ASSERT_EQ(rows.size(), 22u);
    for (int k = 1; k <= core::kFieldSteps; ++k) {
      if (k != c.step) {
        EXPECT_EQ(rows[k], rowsBefore[k]) << k;
      }
    }
    EXPECT_EQ(TitleOf(rig).substr(0, 28),
              "USER CALIBRATION :" + platform::PrintedNumber(std::stof(c.field)) + "A/m  ");
    if (c.step == core::kReferenceStep) {
      EXPECT_NEAR(Record(rig, 3), t[c.step].bulkGain, 1e-5);
    } else {
      EXPECT_EQ(Record(rig, 3), gainRecord);
    }

    // OLD: the standard with the table's gain; NEW: the standard as the new gain reads it.
    const std::vector<std::string> shown = DumpedRows(rig.dumps);
    const float standard = Record(rig, 2);
    EXPECT_EQ(At(shown[9], 20, 3), "OLD");
    EXPECT_EQ(At(shown[9], 29, 10), FormatEngineering(standard, 4));
    EXPECT_EQ(At(shown[9], 44, 10), platform::FormatUsing("#####.####", before[c.step].bulkGain));
    EXPECT_EQ(At(shown[11], 20, 4), "MEAS");
    EXPECT_EQ(At(shown[13], 20, 3), "NEW");
    EXPECT_NEAR(std::stod(At(shown[13], 29, 10)), standard, 2e-3 * standard);
    EXPECT_NEAR(std::stod(At(shown[13], 44, 10)), t[c.step].bulkGain, 1e-4);
    // The field never changes; automatic range before the standard and after the job.
    const std::vector<std::string> job(rig.commands.end() - 3, rig.commands.end());
    EXPECT_EQ(job, (std::vector<std::string>{"R", "B", "R"}));
  }
}

// A reading that failed is measured again: the gain comes from the standard's own reading, not
// from the standard's value left where the reading should be (which would give a gain of 1).
TEST(PosimUserCalibration, AFailedReadingIsMeasuredAgain) {
  for (const testing::FailedReading& failed : FailedReadingsOn(1)) {
    SCOPED_TRACE(failed.what);
    simulator::Config config = StandardInCoil();
    config.bulkGain = 1.04;
    config.faults = {failed.fault};
    testing::PosimRig rig(config);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrateAndSave), "") << rig.screenText();
    EXPECT_NEAR(Record(rig, 3), 1.04 * 300 / rig.bridge.field(), kGainResolution);
    EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"R", "B", "B", "R"}));
  }
}

// The step's table gain is rated against 300 A/m (0.75 to 1.25, field x gain / 300) whatever the
// new reading: a bridge whose gain equals the files' is refused when the files' is out.
TEST(PosimUserCalibration, TheStepRatingOfTheTableGain) {
  struct Case {
    double gain;
    bool saved;
  } cases[] = {{0.75, true}, {1.25, true}, {0.74, false}, {1.26, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain);
    simulator::Config config = StandardInCoil();
    config.bulkGain = c.gain;
    testing::PosimRig rig(config);
    testing::Reseed(rig, session::InstrumentConstantsOf(config));
    const Files before = FilesOf(rig);
    if (c.saved) {
      ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrateAndSave), "") << rig.screenText();
      EXPECT_EQ(Table(rig)[core::kReferenceStep].flag, 'U');
      continue;
    }
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrate + "wait \"Press <ESC>\"\n"), "")
        << rig.screenText();
    EXPECT_TRUE(rig.shows("Calibration data are suspicious, old parameters remain valid !"));
    // The gain blinks on every line; the bulk of the standard does not.
    for (int row : {10, 12, 14}) {
      EXPECT_TRUE(platform::BlinksIn(rig.pc().screen().cell(row, 50).attribute)) << row;
      EXPECT_FALSE(platform::BlinksIn(rig.pc().screen().cell(row, 31).attribute)) << row;
    }
    EXPECT_TRUE(FilesOf(rig) == before);
  }
}

// Something else than the standard in the coil (nothing, the empty holder, a specimen): the
// gain would be the standard over a reading of something else. The lines blink, the warning
// stands, and neither file is written.
TEST(PosimUserCalibration, ACalibrationWithoutTheStandardWritesNothing) {
  for (simulator::Load load :
       {simulator::Load::kNothing, simulator::Load::kHolder, simulator::Load::kSpecimen}) {
    SCOPED_TRACE(static_cast<int>(load));
    simulator::Config config = StandardInCoil();
    config.load = load;
    config.holderBulk = -3e-6;
    testing::PosimRig rig(config);
    const Files before = FilesOf(rig);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + kCalibrate + "wait \"Press <ESC>\"\n"), "")
        << rig.screenText();
    EXPECT_TRUE(rig.shows("Calibration data are suspicious, old parameters remain valid !"));
    EXPECT_TRUE(FilesOf(rig) == before);
  }
}

// Kill at every wait of the calibration: the files as they were, and nothing of the job left in
// memory (the holder 0, the gain 1 and the rated flag replaced by what the files hold).
TEST(PosimUserCalibration, KillAtEveryWaitLeavesTheFilesAndReloadsTheSettings) {
  struct Case {
    const char* what;
    const char* wait;     // Kill once this shows ...
    const char* command;  // ... or this long after this command
    int occurrence;
    double after;
    bool suspicious;
  } cases[] = {
      {"the insertion prompt", "Press <SPACE>", "", 0, 0, false},
      {"automatic range", "", "R", 3, 0.05, false},
      {"the standard's reading", "", "B", 1, 2, false},
      {"the save confirmation", "Press <CR>", "", 0, 0, false},
      {"the warning", "Press <ESC>", "", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config = StandardInCoil();
    config.holderBulk = -3e-6;  // a holder the settings know, so that its reload shows
    if (c.suspicious) config.bulkGain = 1.3;
    KeptRun r(config);
    if (c.suspicious) testing::Reseed(r.rig, session::InstrumentConstantsOf(config));
    const Files before = FilesOf(r.rig);
    const std::shared_ptr<bool> pressed = session::PressAfterCommand(
        r.rig, c.command, c.occurrence, c.after, platform::KeyEvent::Function(9));
    std::string script = std::string(kAtAux) + "key F3\n";
    if (*c.wait != 0) {
      if (std::string(c.wait) != "Press <SPACE>") script += "wait \"Press <SPACE>\"\nkey Space\n";
      script += "wait \"" + std::string(c.wait) + "\"\nkey F9\n";
    } else {
      script += "wait \"Press <SPACE>\"\nkey Space\n";
    }
    ASSERT_EQ(r.run(script + "sleep 20\nwait \"1 Bulk\"\n"), "") << r.rig.screenText();
    EXPECT_TRUE(*c.wait != 0 || *pressed);
    EXPECT_TRUE(FilesOf(r.rig) == before);
    EXPECT_FLOAT_EQ(r.state.holder, Record(r.rig, 4));
    EXPECT_NE(r.state.holder, 0);
    const core::CalibrationTable t = Table(r.rig);
    EXPECT_EQ(r.state.table[core::kReferenceStep].flag, t[core::kReferenceStep].flag);
    EXPECT_EQ(r.state.lib.bulkGain, r.state.table[core::kReferenceStep].bulkGain);
    EXPECT_EQ(r.state.factoryMode, 0);
    const auto stop = std::find(r.rig.commands.rbegin(), r.rig.commands.rend(), "S");
    ASSERT_NE(stop, r.rig.commands.rend());
    EXPECT_EQ(std::vector<std::string>(stop.base(), r.rig.commands.end()),
              std::vector<std::string>{"R"});
  }
}

// A reply POSIM does not know, to the calibration's "R" or to its "B", ends the job at the AUX
// screen: nothing of it stays in memory there either (the holder 0 shown and subtracted by the
// next k-H curve, the gain 1, the rated flag).
TEST(PosimUserCalibration, AnUnrecognisedReplyLeavesNothingOfTheJobInMemory) {
  for (const auto& [command, occurrence] : {std::pair{"R", 3}, std::pair{"B", 1}}) {
    SCOPED_TRACE(command);
    simulator::Config config = StandardInCoil();
    config.holderBulk = -3e-6;
    config.faults = {session::TextOn(command, occurrence, "** ANISO")};
    KeptRun r(config);
    const Files before = FilesOf(r.rig);
    const std::string script = std::string(kAtAux) + kCalibrate +
                               "wait \"Press any key to return to AUX menu\"\n"
                               "sleep 1\n"
                               "key Space\n"
                               "wait \"1 Bulk\"\n"
                               "key F1\n"
                               "wait \"New measurement of holder\"\n";
    ASSERT_EQ(r.run(script), "") << r.rig.screenText();
    EXPECT_TRUE(FilesOf(r.rig) == before);
    EXPECT_FLOAT_EQ(r.state.holder, Record(r.rig, 4));
    EXPECT_TRUE(r.rig.shows("The current holder susceptibility : " +
                            FormatEngineering(Record(r.rig, 4), 4)))
        << r.rig.screenText();
    const core::CalibrationTable t = Table(r.rig);
    EXPECT_EQ(r.state.table[core::kReferenceStep].flag, t[core::kReferenceStep].flag);
    EXPECT_EQ(r.state.lib.bulkGain, r.state.table[core::kReferenceStep].bulkGain);
  }
}

// --- Holder ----------------------------------------------------------------------------------

simulator::Config EmptyHolderInCoil(double holder) {
  simulator::Config c;
  c.load = simulator::Load::kHolder;
  c.holderBulk = holder;
  c.noise = 2e-9;
  c.device = simulator::TemperatureDevice::kNone;
  return c;
}

constexpr const char* kMeasureHolder = "key F4\nwait \"Press <SPACE>\"\nkey Space\n";

// The mean of three readings of the holder the bridge has saved as HOLDER; a reading that
// failed is measured again, so the old HOLDER the series starts from never enters the mean.
TEST(PosimHolder, TheMeanOfThreeReadingsOfItsOwnIsSaved) {
  std::vector<testing::FailedReading> failures = FailedReadingsOn(2);
  failures.insert(failures.begin(), {"no failure", {}});
  for (const testing::FailedReading& failed : failures) {
    SCOPED_TRACE(failed.what);
    simulator::Config config = EmptyHolderInCoil(-4e-6);
    if (!failed.fault.when.command.empty()) config.faults = {failed.fault};
    testing::PosimRig rig(config);
    rig.putRecord(4, " 0", "HOLDER");
    ASSERT_EQ(rig.runScript(std::string(AtField("100")) + kMeasureHolder +
                            "wait \"Press <CR>\"\nkey Enter\nsleep 3\nwait \"4  Hol\"\n"),
              "")
        << rig.screenText();
    EXPECT_NEAR(Record(rig, 4), -4e-6, 2e-9);
    const std::size_t readings = failed.fault.when.command.empty() ? 3 : 4;
    // At 300 A/m for the holder, the field chosen before afterwards.
    std::vector<std::string> expected{"F 150"};
    expected.insert(expected.end(), readings, "B");
    expected.insert(expected.end(), {"F 49", "R"});
    EXPECT_EQ(rig.commandsFrom(kStart + 1), expected);
    EXPECT_NE(rig.row(1).find(" 100 A/m"), std::string::npos);
  }
}

// A holder outside -10e-6 to 0 blinks and asks: N keeps the old value, Y saves it. The limits
// themselves pass without the question.
TEST(PosimHolder, AHolderOutsideItsLimitsIsSavedOnlyWhenTheOperatorSaysSo) {
  struct Case {
    double holder;
    const char* answer;  // "" : the carriage return of a holder within limits
    bool saved;
  } cases[] = {{1e-7, "n", false},
               {1e-7, "Y", true},
               {-12e-6, "N", false},
               {0, "", true},
               {-10e-6, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    simulator::Config config = EmptyHolderInCoil(c.holder);
    config.noise = 0;
    testing::PosimRig rig(config);
    rig.putRecord(4, "-5E-06", "HOLDER");
    const std::string answer = *c.answer != 0 ? std::string(
                                                    "wait \"[y/n] ?\"\nexpect \"Holder data are "
                                                    "suspicious !\"\nkey ") +
                                                    c.answer + "\n"
                                              : "wait \"Press <CR>\"\nkey Enter\n";
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + kMeasureHolder + answer +
                            "sleep 3\n"
                            "wait \"4  Hol\"\n"),
              "")
        << rig.screenText();
    EXPECT_NEAR(Record(rig, 4), c.saved ? c.holder : -5e-6, 2e-9);
  }
}

TEST(PosimHolder, KillAtEveryWaitLeavesTheSettings) {
  struct Case {
    const char* what;
    const char* wait;
    const char* command;
    int occurrence;
    double after;
    bool pastThePrompt;
  } cases[] = {
      {"the field", "", "F 150", 2, 0.1, false},
      {"the insertion prompt", "Press <SPACE>", "", 0, 0, false},
      {"the first reading", "", "B", 1, 2, true},
      {"the third reading", "", "B", 3, 5, true},
      {"the save confirmation", "Press <CR>", "", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptRun r(EmptyHolderInCoil(-4e-6));
    const Files before = FilesOf(r.rig);
    const std::shared_ptr<bool> pressed = session::PressAfterCommand(
        r.rig, c.command, c.occurrence, c.after, platform::KeyEvent::Function(9));
    std::string script = std::string(kAtAux) + "key F4\n";
    if (c.pastThePrompt) script += "wait \"Press <SPACE>\"\nkey Space\n";
    if (*c.wait != 0) script += "wait \"" + std::string(c.wait) + "\"\nkey F9\n";
    ASSERT_EQ(r.run(script + "sleep 30\nwait \"4  Hol\"\n"), "") << r.rig.screenText();
    EXPECT_TRUE(*c.wait != 0 || *pressed);
    EXPECT_TRUE(FilesOf(r.rig) == before);
    EXPECT_FLOAT_EQ(r.state.holder, Record(r.rig, 4));
    EXPECT_EQ(r.state.factoryMode, 0);
  }
}

// The holder key, like the bulk key, refuses at a step that is not calibrated.
TEST(PosimHolder, RefusedAtAnUncalibratedStep) {
  testing::PosimRig rig;
  rig.markUncalibrated(18);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                          "key F4\nwait \"Execute CALIBRATION before measurement\"\nsleep 5\n"
                          "wait \"4  Hol\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>{});
}

}  // namespace
}  // namespace posim
