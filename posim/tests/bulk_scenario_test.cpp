// POSIM's AUX " Bulk " through key scripts against the simulated bridge: one "B" per specimen in
// the series (a failed one shows "Error" and uses up its number), the k-H curve behind its
// insertion prompt with a failed step measured again rather than given the step before's value,
// the curve refused for 7 s while a step is not calibrated, and POSIM's whole holder service for
// the holder question. The dialogue itself is ROMIS's, tested with ROMIS.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "anisotropy/tests/kh_curve_checks.h"
#include "platform/basic_text.h"
#include "posim/tests/posim_files.h"
#include "posim/tests/posim_rig.h"

namespace posim {
namespace {

using testing::Count;
using testing::FailedReadingsOn;
using testing::kAtAux;
using testing::kStartUpCommands;
using testing::Lines;
using testing::PosimRig;
using testing::ReadFile;
using testing::StandardInCoil;

const std::size_t kStart = kStartUpCommands.size();

std::string Bulk(char holder, char branch) {
  return std::string("key F1\nwait \"New measurement of holder\"\nkey ") + holder +
         "\nwait \"[F/C]\"\nkey " + branch + "\n";
}
std::string Specimen(int n, const std::string& typed) {
  return "wait \"" + platform::FormatUsing("###", n) + "     ?\"\ntype \"" + typed + "\\r\"\n";
}
std::string ToFile(const std::string& name) {
  return "wait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\ntype \"" + name +
         "\\r\"\nwait \"Enter note\"\ntype \"note\\r\"\n";
}

TEST(PosimBulk, AFailedSpecimenShowsErrorAndUsesUpItsNumber) {
  for (const testing::FailedReading& failed : FailedReadingsOn(2)) {
    SCOPED_TRACE(failed.what);
    simulator::Config config = StandardInCoil();
    config.faults = {failed.fault};
    PosimRig rig(config);
    ASSERT_EQ(
        rig.runScript(std::string(kAtAux) + Bulk('N', 'F') + Specimen(1, "a1") + Specimen(2, "a2") +
                      "wait \"Error\"\n" + Specimen(3, "a3") + Specimen(4, "q") +
                      "wait \"Output to file\"\nkey N\n"
                      "wait \"Output on printer\"\nkey N\nwait \"1 Bulk\"\n"),
        "")
        << rig.screenText();
    // One "B" per specimen, also for the one that failed.
    EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>(3, "B"));
    const std::vector<std::string> table = Lines(ReadFile(rig.file("BULK.TMP")));
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[4].substr(0, 11), "  1      A1");
    EXPECT_EQ(table[5].substr(0, 11), "  3      A3");
  }
}

// Nothing in the coil for the repeated reading of step 5: its own value is about 0, where the
// value of step 4 left behind would be the standard's.
TEST(PosimBulk, TheCurvesFailedStepIsMeasuredAgain) {
  for (const testing::FailedReading& failed : FailedReadingsOn(5)) {
    SCOPED_TRACE(failed.what);
    simulator::Config config = StandardInCoil();
    config.noise = 5e-8;  // at 2 A/m the standard reads 150 times less than at 300
    config.faults = {failed.fault};
    config.loads = {{{"B", {6}}, simulator::Load::kNothing}};
    PosimRig rig(config);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) + "timeout 400\n" + Bulk('N', 'C') +
                            "wait \"Measurement is repeated 21 times for all Fields\"\n"
                            "expect \"->  Insert specimen after first (longer) beep\"\n"
                            "key Space\n" +
                            ToFile("curve") + "wait \"1 Bulk\"\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(Count(rig.commands, "B"), 22u);
    const std::vector<std::string> entry = Lines(ReadFile(rig.file("CURVE.QB4")));
    ASSERT_EQ(entry.size(), 3u + 21 + 3);
    for (int step = 1; step <= core::kFieldSteps; ++step) {
      const double value = std::stod(entry[2 + static_cast<std::size_t>(step)].substr(10));
      if (step == 5) {
        EXPECT_LT(std::fabs(value), 1e-6) << entry[7];
      } else {
        EXPECT_NEAR(value, 4e-3, 2e-3 * 4e-3) << step;
      }
    }
  }
}

// The curve's table on the screen shows each step's field as the calibration table holds it,
// rounded: the fields of the file's entry, with a bridge whose field law is off its line.
TEST(PosimBulk, TheCurvesScreenShowsTheFieldsItsFileHolds) {
  simulator::Config config = StandardInCoil();
  config.fieldNonlinearity = 0.02;
  PosimRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + "timeout 400\n" + Bulk('N', 'C') +
                          "wait \"Measurement is repeated 21 times for all Fields\"\nkey Space\n"
                          "wait \"Path ?\"\ndump\n" +
                          ToFile("curve") + "wait \"1 Bulk\"\n"),
            "")
      << rig.screenText();
  const std::vector<std::string> entry = Lines(ReadFile(rig.file("CURVE.QB4")));
  EXPECT_GT(anisotropy::testing::ExpectCurveScreenShowsTheFileFields(
                anisotropy::testing::FirstDumpedPage(rig.dumps), entry),
            5);
}

TEST(PosimBulk, TheCurveIsRefusedForSevenSecondsWhileAStepIsNotCalibrated) {
  PosimRig rig;
  rig.markUncalibrated(3);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + Bulk('N', 'C') +
                          "wait \"Check the file CALQMB4M.SAV and Execute CALIBRATION\"\n"
                          "expect \"Warning : Instrument is not calibrated for all the Fields\"\n"
                          "sleep 6\ndump\nsleep 2\nexpect \"1 Bulk\"\n"),
            "")
      << rig.screenText();
  // The keys are still held 6 s after the warning.
  EXPECT_EQ(rig.dumps.find("1 Bulk"), std::string::npos) << rig.dumps;
  EXPECT_NE(rig.dumps.find("Instrument is not calibrated"), std::string::npos);
  EXPECT_EQ(Count(rig.commands, "B"), 0u);
}

// Y to the holder question runs the holder service: 300 A/m, its prompt, three readings, the
// save, the field chosen before, automatic range; the field is not sent a second time.
TEST(PosimBulk, TheHolderQuestionRunsTheHolderService) {
  simulator::Config config = StandardInCoil();
  config.load = simulator::Load::kHolder;
  config.holderBulk = -4e-6;
  config.noise = 2e-9;
  PosimRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(testing::kAtMain) +
                          "key F5\nwait \"Enter Field\"\ntype \"100\\r\"\nwait \" 100 A/m\"\n"
                          "sleep 1\nkey F10\nwait \" AUX\"\nkey F1\n"
                          "wait \"New measurement of holder\"\nkey Y\n"
                          "wait \"HOLDER measurement is repeated 3 times\"\nkey Space\n"
                          "wait \"Press <CR>\"\nkey Enter\nwait \"[F/C]\"\nkey F\n" +
                          Specimen(1, "q") +
                          "wait \"Output to file\"\nkey N\n"
                          "wait \"Output on printer\"\nkey N\nwait \"1 Bulk\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStart + 1),
            (std::vector<std::string>{"F 150", "B", "B", "B", "F 49", "R"}));
  EXPECT_NEAR(testing::Record(rig, 4), -4e-6, 2e-9);
  // The series' table heads with the holder just saved.
  EXPECT_NE(ReadFile(rig.file("BULK.TMP")).find("Field :  100 A/m"), std::string::npos);
}

// Kill in the curve or in the series: the settings and the table as they were, the settings as
// the files hold them in memory too, no result file.
TEST(PosimBulk, KillLeavesTheSettingsAndTheTable) {
  struct Case {
    char branch;
    int bOccurrence;
  } cases[] = {{'C', 4}, {'F', 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.branch);
    testing::KeptRun r(StandardInCoil());
    const testing::Files before = testing::FilesOf(r.rig);
    const std::shared_ptr<bool> pressed =
        session::PressAfterCommand(r.rig, "B", c.bOccurrence, 2, platform::KeyEvent::Function(9));
    const std::string measure =
        c.branch == 'C' ? std::string("wait \"Press <SPACE>\"\nkey Space\n") : Specimen(1, "a1");
    ASSERT_EQ(r.run(std::string(kAtAux) + "timeout 400\n" + Bulk('N', c.branch) + measure +
                    "sleep 30\nwait \"1 Bulk\"\n"),
              "")
        << r.rig.screenText();
    EXPECT_TRUE(*pressed);
    EXPECT_TRUE(testing::FilesOf(r.rig) == before);
    EXPECT_FLOAT_EQ(r.state.holder, testing::Record(r.rig, 4));
    EXPECT_EQ(r.state.factoryMode, 0);
    EXPECT_FALSE(testing::Exists(r.rig.file("CURVE.QB4")));
  }
}

}  // namespace
}  // namespace posim
