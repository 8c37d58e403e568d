// The fifteen-position series driven by key scripts against the simulated bridge, with a
// specimen of known tensor turned through the positions: the readings and the evaluation
// against double-precision solutions, manual entry, failed readings measured again wherever
// they happen, and Kill and " Corr " at the unkind moments.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "measurement_library/tests/numerics_reference.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "posim/posim.h"
#include "posim/tests/posim_rig.h"
#include "posim/tests/position_geometry.h"

namespace posim {
namespace {

using testing::kAtMain;
using testing::KeptRun;
using testing::kStartUpCommands;
using testing::PosimRig;
using testing::Positions;
using testing::Readings;
using testing::Tensor;
using testing::TextOn;
namespace reference = measurement::reference;
using reference::Mat3;
using reference::Vec3;

const std::size_t kStart = kStartUpCommands.size();

// A specimen of a few per cent of anisotropy, all six components non-zero, in a coil holding
// 0.8 of its nominal volume; no noise, so only the converter's whole units scatter.
constexpr Tensor kKnownTensor = {1.10e-3, 1.00e-3, 0.92e-3, 3.0e-5, -2.0e-5, 1.5e-5};

simulator::Config HandTurnedSpecimen() {
  return testing::HandTurnedSpecimen(kKnownTensor);
}

// The occurrence `occurrence` of "B" reads the hand-turned position `position`; the following
// ones go on from there in turn.
simulator::LoadChange PositionAt(int occurrence, int position) {
  simulator::LoadChange change;
  change.when.command = "B";
  change.when.occurrences = {occurrence};
  change.position = position;
  return change;
}

const std::string kStartSeries = std::string(kAtMain) + "key F1\n";
const std::string kSeries = kStartSeries + Positions(1, 15) + "wait \"Confidence angles\"\n";

// What reading i (1 to 15) of the specimen is: the bridge measures n'Kn of the volume in the
// coil and the holder, in proportion to the field it set (the calibration holds 300 A/m); the
// series subtracts the holder of the settings.
double ExpectedReading(const simulator::Config& c, double field, int i) {
  const double scale = field / 300;
  return (testing::ReadingOf(kKnownTensor, i) * c.actualVolume / c.nominalVolume + c.holderBulk) *
             scale -
         c.holderBulk;
}

// Every reading is the specimen's at its own position, to within half a unit of the converter.
void ExpectReadingsOfTheSpecimen(KeptRun& r, const simulator::Config& c, const std::string& what) {
  const double unit = measurement::BlockScaleOf(r.state.lib.scaleBase, r.state.lastBulk.range) *
                      r.state.lib.bulkGain;
  for (int i = 1; i <= 15; ++i) {
    EXPECT_NEAR(r.state.positionReadings[i - 1], ExpectedReading(c, r.rig.bridge.field(), i),
                0.5 * unit + 1e-9)
        << what << ", position " << i;
  }
}

Vec3 Column(const measurement::Matrix& m, int j) {
  return {m(1, j), m(2, j), m(3, j)};
}

TEST(PosimSeriesScenario, AKnownTensorComesBackThroughTheFifteenPositions) {
  const simulator::Config config = HandTurnedSpecimen();
  KeptRun r(config);
  ASSERT_EQ(r.run(kSeries), "") << r.rig.screenText();
  EXPECT_EQ(r.bulkCommands(), 15);
  ExpectReadingsOfTheSpecimen(r, config, "series");
  EXPECT_TRUE(r.state.seriesComplete);
  EXPECT_EQ(r.state.positionCounter, 16);
  ASSERT_EQ(r.state.orientation(5), 1);  // the seeded parameters correct for demagnetisation

  const PositionEvaluation& e = r.state.evaluation;
  ASSERT_TRUE(e.statistics.usable);
  const PositionStatistics& s = e.statistics;
  const double c = r.state.nominalVolume / r.state.actualVolume;
  EXPECT_NEAR(c, config.nominalVolume / config.actualVolume, 1e-6);

  // Against the double-precision solution of the readings the bridge gave ...
  const testing::LeastSquares fit = testing::Fit(r.state.positionReadings);
  Tensor scaled;
  for (int a = 0; a < 6; ++a) scaled[a] = c * fit.t[a];
  const Mat3 m = testing::ToMat3(scaled);
  const Vec3 lambda = reference::SymmetricEigenvalues(m);
  // ... and of the known tensor, which the readings carry to within the converter's units
  // (the weights of a component add up to at most 2.2 readings' worth).
  Tensor truth = kKnownTensor;
  for (double& x : truth) x *= r.rig.bridge.field() / 300;
  const Mat3 k = testing::ToMat3(truth);
  const Vec3 trueLambda = reference::SymmetricEigenvalues(k);
  const double unit = measurement::BlockScaleOf(r.state.lib.scaleBase, r.state.lastBulk.range) *
                      r.state.lib.bulkGain;
  const double componentError = 2.2 * 0.5 * unit * c;
  double meanAbsolute = 0;
  double corrected[3];
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(s.principalValues(i), lambda[i - 1], 2e-9) << "k" << i;
    EXPECT_NEAR(s.principalValues(i), trueLambda[i - 1], componentError) << "k" << i;
    const Vec3 direction = Column(s.eigenvectorMatrix, i);
    EXPECT_GE(direction[2], 0) << i;
    EXPECT_LE(reference::AxisAngle(direction, reference::Eigenvector(m, lambda[i - 1])), 0.05)
        << "direction " << i;
    EXPECT_LE(reference::AxisAngle(direction, reference::Eigenvector(k, trueLambda[i - 1])), 1.0)
        << "direction " << i;
    corrected[i - 1] = lambda[i - 1] / (1 - lambda[i - 1] / 3);
    meanAbsolute += std::fabs(corrected[i - 1]) / 3;
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.normed.values[i].isNumber());
    EXPECT_NEAR(s.normed.values[i].number, corrected[i] / meanAbsolute, 1e-5) << i;
  }
  EXPECT_NEAR(s.normed.meanAbsolutePrincipalValue.number, meanAbsolute, 1e-5 * meanAbsolute);
  EXPECT_NEAR(s.tensorStandardError, c * std::sqrt(fit.residual / 9), 0.05 * unit);

  // The screen: the readings beside their residuals, the standard error, the tests, the angles.
  EXPECT_NE(r.rig.row(4).find("DATA MEASURED"), std::string::npos);
  EXPECT_EQ(r.rig.row(4).substr(56, 13), "RESIDUALS [%]");
  EXPECT_EQ(r.rig.row(11).substr(3, 10),
            measurement::FormatEngineering(r.state.positionReadings[2], 4));  // position 3
  EXPECT_EQ(r.rig.row(7).substr(48, 8),
            platform::FormatUsing("#####.##", e.fit.residuals[0].number));
  EXPECT_EQ(r.rig.row(17).substr(52, 20),
            "Std. error :" + anisotropy::PageText(e.fit.standardError, "#####.##"));
  EXPECT_TRUE(r.rig.row(18).starts_with(
      "Anisotropy test   : " + anisotropy::PageText(s.anisotropyTests.f, "#####.#") + "  " +
      anisotropy::PageText(s.anisotropyTests.f12, "#####.#") + "  " +
      anisotropy::PageText(s.anisotropyTests.f23, "#####.#")))
      << r.rig.row(18);
  EXPECT_TRUE(r.rig.shows("Confidence angles : "));
  EXPECT_EQ(r.rig.pc().screen().keyLabel(2), " Corr ");
  EXPECT_EQ(r.rig.pc().screen().keyLabel(5), " Eval ");
  EXPECT_TRUE(r.keyOn(2) && r.keyOn(5) && r.keyOn(9));
  EXPECT_FALSE(r.keyOn(1));
}

// A holder outside -10E-6 to 0 or an uncalibrated field step: a warning for 3 s, no reading,
// the AUX screen.
TEST(PosimSeriesScenario, ASuspiciousHolderOrAnUncalibratedStepIsRefused) {
  struct Case {
    const char* holder;
    bool uncalibrated;
    const char* warning;  // empty: the series starts
  } cases[] = {{"-1E-05", false, ""},
               {"0", false, ""},
               {"-1.01E-05", false, "The current holder susceptibility -10.10E-06 is suspicious"},
               {"1E-07", false, "The current holder susceptibility  100.0E-09 is suspicious"},
               {"-3E-06", true, "Execute CALIBRATION before measurement"}};
  for (const Case& c : cases) {
    PosimRig rig(HandTurnedSpecimen());
    rig.putRecord(4, c.holder, "HOLDER");
    if (c.uncalibrated) rig.markUncalibrated(18);
    const std::string outcome =
        *c.warning ? "wait \"" + std::string(c.warning) + "\"\nsleep 5\nwait \" AUX\"\n"
                   : "wait \"Next direction  1\"\n";
    ASSERT_EQ(rig.runScript(kStartSeries + outcome), "") << c.holder << "\n" << rig.screenText();
    EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>{}) << c.holder;
    if (*c.warning) {
      EXPECT_EQ(rig.pc().screen().keyLabel(1), " Bulk ") << c.holder;
    }
  }
}

TEST(PosimSeriesScenario, ManualEntryTakesTypedValuesWithoutTheBridge) {
  simulator::Config config = HandTurnedSpecimen();
  KeptRun r(config);
  r.rig.putRecord(6, " 1", "MANUAL ENTRY");
  // The typed values are the readings of the known tensor with the holder in them.
  std::array<std::string, 15> typed;
  std::string script = kStartSeries;
  for (int i = 1; i <= 15; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6E",
                  testing::ReadingOf(kKnownTensor, i) + config.holderBulk);
    typed[i - 1] = text;
    char prompt[32];
    std::snprintf(prompt, sizeof prompt, "Position %2d    ?", i);
    script += "wait \"" + std::string(prompt) + "\"\n";
    if (i == 7) script += "dump\n";
    if (i == 3) {
      // " Corr " while position 3 is typed: the value is dropped and position 2 is asked again.
      script += "key F2\ntype \"9\\r\"\nwait \"Position  2    ?\"\ntype \"" + typed[1] +
                "\\r\"\nwait \"Position  3    ?\"\n";
    }
    script += "type \"" + typed[i - 1] + "\\r\"\n";
  }
  script += "wait \"Confidence angles\"\n";
  ASSERT_EQ(r.run(script), "") << r.rig.screenText();
  EXPECT_EQ(r.rig.commandsFrom(kStart), std::vector<std::string>{});  // no "B", no space bar
  // At column 1 of the row below the prompts, which it overwrites.
  EXPECT_NE(r.rig.dumps.find("\nPosition  7    ?"), std::string::npos) << r.rig.dumps;
  for (int i = 1; i <= 15; ++i) {
    const float value = std::stof(typed[i - 1]);
    EXPECT_EQ(r.state.positionReadings[i - 1], value - r.state.holder) << i;
  }
  const testing::LeastSquares fit = testing::Fit(r.state.positionReadings);
  for (int a = 0; a < 6; ++a) {
    EXPECT_NEAR(r.state.evaluation.fit.tensorVector(a + 1), fit.t[a], 1e-10) << a;
    EXPECT_NEAR(fit.t[a], kKnownTensor[a], 1e-8) << a;
  }
}

// Equal typed values leave no scatter; values that cancel the holder leave no mean either.
// Neither is a number the screen can show, and none of it is a NaN or an infinity.
TEST(PosimSeriesScenario, TypedValuesWithoutScatterOrMeanShowWhatTheyAre) {
  struct Case {
    const char* value;
    const char* standardError;
    bool residualsShown;
  } cases[] = {{"1E-03", "Std. error :    0.00", true},
               {"-3E-06", "Std. error :undefined", false}};  // the seeded holder's value
  for (const Case& c : cases) {
    PosimRig rig(HandTurnedSpecimen());
    rig.putRecord(6, " 1", "MANUAL ENTRY");
    std::string script = kStartSeries;
    for (int i = 1; i <= 15; ++i) {
      char prompt[32];
      std::snprintf(prompt, sizeof prompt, "Position %2d    ?", i);
      script += "wait \"" + std::string(prompt) + "\"\ntype \"" + c.value + "\\r\"\n";
    }
    script += "wait \"Confidence angles\"\n";
    ASSERT_EQ(rig.runScript(script), "") << c.value << "\n" << rig.screenText();
    EXPECT_TRUE(rig.shows(c.standardError)) << c.value << "\n" << rig.screenText();
    EXPECT_TRUE(rig.shows("Anisotropy test   : undefined  undefined  undefined")) << c.value;
    EXPECT_TRUE(rig.shows("Confidence angles : undefined  undefined  undefined")) << c.value;
    EXPECT_EQ(rig.row(7).substr(48, 24) != std::string(24, ' '), c.residualsShown)
        << c.value << ": " << rig.row(7);
    for (const char* bad : {"NaN", "Inf", "nan", "inf "}) {
      EXPECT_FALSE(rig.shows(bad)) << c.value << "\n" << rig.screenText();
    }
  }
}

// A reading that failed, or a reply that brought no block, is measured again at the same
// position, the fifteenth too: the series completes with the specimen's own readings only.
TEST(PosimSeriesScenario, AFailedReadingIsMeasuredAgainAtAnyPosition) {
  struct Case {
    const char* what;
    int occurrence;
    simulator::Fault fault;
  };
  simulator::Fault outOfRange = session::FaultOn("B", simulator::FaultKind::kErrorWord, 9);
  outOfRange.count = 100;
  outOfRange.word = -32768;
  const Case cases[] = {
      {"a zeroing error at position 1", 1, TextOn("B", 1, "E7 ZEROING ERROR")},
      {"a zeroing error at position 15", 15, TextOn("B", 15, "E7 ZEROING ERROR")},
      {"a reply without a block at position 7", 7, TextOn("B", 7, "** READY")},
      {"a block out of range at position 9", 9, outOfRange},
  };
  for (const Case& c : cases) {
    simulator::Config config = HandTurnedSpecimen();
    config.faults.push_back(c.fault);
    KeptRun r(config);
    const std::string script = kStartSeries + Positions(1, c.occurrence) +
                               Positions(c.occurrence, 15) + "wait \"Confidence angles\"\n";
    ASSERT_EQ(r.run(script), "") << c.what << "\n" << r.rig.screenText();
    EXPECT_EQ(r.bulkCommands(), 16) << c.what;
    ExpectReadingsOfTheSpecimen(r, config, c.what);
    EXPECT_TRUE(r.state.seriesComplete) << c.what;
    // Its cell shows the reading taken the second time.
    const int i = c.occurrence;
    EXPECT_EQ(r.rig.row(7 + 2 * ((i - 1) % 5)).substr(3 + 14 * ((i - 1) / 5), 10),
              measurement::FormatEngineering(r.state.positionReadings[i - 1], 4))
        << c.what;
  }
}

TEST(PosimSeriesScenario, AFailedRepeatAfterTheSeriesIsMeasuredAgain) {
  simulator::Config config = HandTurnedSpecimen();
  config.loads = {PositionAt(16, 7), PositionAt(17, 7)};
  config.faults.push_back(TextOn("B", 16, "E7 ZEROING ERROR"));
  KeptRun r(config);
  const std::string script = kSeries +
                             "key F2\nwait \"Direction to be repeated\"\ntype \"7\\r\"\n"
                             "wait \"Next direction  7\"\nexpect \"5       6\"\nkey Space\n"
                             "wait \"5 Eval \"\nwait \"Confidence angles\"\n";
  ASSERT_EQ(r.run(script), "") << r.rig.screenText();
  EXPECT_EQ(r.bulkCommands(), 17);
  ExpectReadingsOfTheSpecimen(r, config, "repeated");
  EXPECT_EQ(r.state.evaluation.fit.readings[6], r.state.positionReadings[6]);
  EXPECT_TRUE(r.state.seriesComplete);
  EXPECT_EQ(r.state.positionCounter, 7);
}

// --- Kill and " Corr " at the unkind moments ---------------------------------------------------

// A Kill in the middle of a series leaves its counter, nothing complete and no reading of the
// killed position; the main screen offers no " Eval " until a new series has been measured,
// which then holds its own readings only.
TEST(PosimSeriesUnkind, AKillInTheMiddleLeavesTheSeriesToBeStartedAgain) {
  struct Case {
    const char* what;
    std::string kill;
    int counter;
    int bulkBefore;  // "B" sent before the Kill
  } cases[] = {
      {"during the fifth reading", Positions(1, 5) + "sleep 1\nkey F9\n", 5, 5},
      {"waiting for position 8", Positions(1, 7) + "wait \"Next direction  8\"\nkey F9\n", 8, 7},
  };
  for (const Case& c : cases) {
    simulator::Config config = HandTurnedSpecimen();
    // The killed reading did not turn the specimen; the new series starts it at position 1.
    config.loads = {PositionAt(c.bulkBefore + 1, 1)};
    const std::string killed = kStartSeries + c.kill + "wait \"MAIN\"\nsleep 1\n";
    KeptRun r(config);
    ASSERT_EQ(r.run(killed), "") << c.what << "\n" << r.rig.screenText();
    EXPECT_EQ(r.state.positionCounter, c.counter) << c.what;
    EXPECT_FALSE(r.state.seriesComplete) << c.what;
    EXPECT_EQ(r.state.positionReadings[c.counter - 1], 0) << c.what;
    EXPECT_EQ(r.rig.pc().screen().keyLabel(5), "      ") << c.what;
    EXPECT_FALSE(r.keyOn(5)) << c.what;
    EXPECT_EQ(r.rig.commands.back(), "S") << c.what;

    KeptRun again(config);
    ASSERT_EQ(again.run(killed + "key F1\n" + Positions(1, 15) + "wait \"Confidence angles\"\n"),
              "")
        << c.what << "\n"
        << again.rig.screenText();
    EXPECT_EQ(again.bulkCommands(), c.bulkBefore + 15) << c.what;
    ExpectReadingsOfTheSpecimen(again, config, c.what);
    EXPECT_TRUE(again.state.seriesComplete) << c.what;
  }
}

TEST(PosimSeriesUnkind, CorrDuringTheSeriesGoesBackOnlyBetweenReadings) {
  // While the bridge measures position 5 the key is off: the press is lost, the series goes on.
  {
    KeptRun r(HandTurnedSpecimen());
    ASSERT_EQ(r.run(kStartSeries + Positions(1, 5) + "sleep 1\nkey F2\n" + Positions(6, 15) +
                    "wait \"Confidence angles\"\n"),
              "")
        << r.rig.screenText();
    EXPECT_EQ(r.bulkCommands(), 15);
    ExpectReadingsOfTheSpecimen(r, HandTurnedSpecimen(), "F2 during a reading");
  }
  // Waiting for position 6 it measures position 5 again (the operator turns the specimen back).
  {
    simulator::Config config = HandTurnedSpecimen();
    config.loads = {PositionAt(6, 5)};
    KeptRun r(config);
    ASSERT_EQ(r.run(kStartSeries + Positions(1, 5) + "wait \"Next direction  6\"\nkey F2\n" +
                    Positions(5, 15) + "wait \"Confidence angles\"\n"),
              "")
        << r.rig.screenText();
    EXPECT_EQ(r.bulkCommands(), 16);
    ExpectReadingsOfTheSpecimen(r, config, "F2 waiting for position 6");
  }
}

// After the fifteenth reading: Kill keeps the complete series (the main screen's " Eval "
// evaluates it); " Corr " asks for a position until it is 1 to 15, measures it at once and
// evaluates again; its key is off while the bridge measures; a Kill meanwhile keeps the
// position's earlier reading.
TEST(PosimSeriesUnkind, AfterTheSeriesKillAndCorrKeepValidReadingsOnly) {
  {
    const std::string killed = kSeries + "key F9\nwait \"MAIN\"\nsleep 1\n";
    KeptRun r(HandTurnedSpecimen());
    ASSERT_EQ(r.run(killed), "") << r.rig.screenText();
    EXPECT_TRUE(r.state.seriesComplete);
    EXPECT_EQ(r.state.positionCounter, 16);
    EXPECT_EQ(r.rig.pc().screen().keyLabel(5), " Eval ");
    EXPECT_TRUE(r.keyOn(5));

    // " Eval " then starts the specimen chain with the series' own readings.
    KeptRun evaluated(HandTurnedSpecimen());
    ASSERT_EQ(evaluated.run(killed + "key F5\nwait \"Path ?\"\n"), "")
        << evaluated.rig.screenText();
    EXPECT_EQ(evaluated.bulkCommands(), 15);
    ExpectReadingsOfTheSpecimen(evaluated, HandTurnedSpecimen(), "evaluated");
    EXPECT_FALSE(evaluated.state.seriesComplete);
    EXPECT_EQ(evaluated.state.positionCounter, 16);
  }
  {
    simulator::Config config = HandTurnedSpecimen();
    config.loads = {PositionAt(16, 7)};
    KeptRun r(config);
    const std::string script = kSeries +
                               "key F2\nwait \"Direction to be repeated\"\ntype \"16\\r\"\n"
                               "sleep 1\nexpect \"Direction to be repeated\"\ntype \"0\\r\"\n"
                               "sleep 1\nexpect \"Direction to be repeated\"\ntype \"7\\r\"\n"
                               "sleep 1\nkey F2\nwait \"5 Eval \"\nsleep 1\n";
    ASSERT_EQ(r.run(script), "") << r.rig.screenText();
    EXPECT_EQ(r.bulkCommands(), 16);
    EXPECT_FALSE(r.rig.shows("Direction to be repeated"));  // the second F2 was lost
    ExpectReadingsOfTheSpecimen(r, config, "position 7 repeated");
    EXPECT_EQ(r.state.positionCounter, 7);
  }
  {
    simulator::Config config = HandTurnedSpecimen();
    config.loads = {PositionAt(16, 7)};
    KeptRun r(config);
    ASSERT_EQ(r.run(kSeries + "key F2\nwait \"Direction to be repeated\"\ntype \"7\\r\"\n"
                              "sleep 1\nkey F9\nwait \"MAIN\"\nsleep 1\n"),
              "")
        << r.rig.screenText();
    EXPECT_TRUE(r.state.seriesComplete);
    EXPECT_EQ(r.rig.pc().screen().keyLabel(5), " Eval ");
    ExpectReadingsOfTheSpecimen(r, config, "repeat killed");
  }
}

}  // namespace
}  // namespace posim
