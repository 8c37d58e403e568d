// Whole runs against the simulated furnace and cryostat on virtual time: a furnace run of nearly
// nine hours and a cryostat run from liquid nitrogen to room temperature. Their curve files are
// checked line by line and field by field as the programs lay them out, every point against what
// the bridge measured and reported (the temperature by the sensor's law worked out here, the
// susceptibility the simulator was set to give, the time by the bridge's clock), the header and
// the first lines against small golden files; the final graph is read back from its pixels
// against the scale worked out from the file, its labels drawn with a fixture font.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tests/golden_file.h"
#include "therv_cryval/tests/curve_file_checks.h"
#include "therv_cryval/tests/graph_checks.h"
#include "therv_cryval/tests/run_recorder.h"
#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval {
namespace {

using testing::BridgePoint;
using testing::Contents;
using testing::CryvalRig;
using testing::CurveLine;
using testing::RunRecorder;
using testing::TemperatureRig;
using testing::ThervRig;

// Every line of the file is one point the bridge measured, in the order it measured them, at the
// time it measured it.
void ExpectPointsAsMeasured(const std::vector<CurveLine>& lines,
                            const std::vector<BridgePoint>& measured, const simulator::Config& c,
                            bool cryostat) {
  ASSERT_EQ(lines.size(), measured.size());
  const simulator::SensorLaw& law = cryostat ? c.cryostat.sensor : c.furnace.sensor;
  long lastTime = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("point " + std::to_string(i + 1));
    const CurveLine& line = lines[i];
    const BridgePoint& p = measured[i];
    const double t = cryostat ? testing::CryostatTemperatureOf(p.reading, law)
                              : testing::FurnaceTemperatureOf(p.reading, law);
    ASSERT_NEAR(line.temperature, t, 0.051);
    const double bulk = testing::ExpectedBulk(c, p);
    ASSERT_NEAR(line.susceptibility * 1e-6, bulk, testing::BulkTolerance(c, bulk) + 0.05e-6);
    ASSERT_GT(line.time, lastTime);
    lastTime = line.time;
    // The whole seconds since the first point's reading, as the bridge's clock had them (the
    // program reads its clock a moment after the reading's reply came in).
    ASSERT_NEAR(static_cast<double>(line.time), p.at - measured.front().at, 0.55);
    ASSERT_EQ(line.last, i == 5 ? "   0/300" : "       0");
  }
}

// From the start-up to the end of a run; the script stops at the run's last screen (or, with
// `end`, plays it once the run has begun).
std::string RunScript(const std::string& parameters, const std::string& name,
                      const std::string& start,
                      const std::string& end = "wait \"Press any key to continue\"\n") {
  return "timeout 900\n"
         "wait \"Select Key\"\n" +
         parameters +
         "key F5\n"
         "wait \"Output path\"\n"
         "type \"\\r\"\n"
         "wait \"Enter file name\"\n"
         "type \"" +
         name +
         "\\r\"\n"
         "wait \"or Specimen [F/S] ?\"\n"
         "key S\n"
         "wait \"for later correction\"\n"
         "type \"EMPTY1\\r\"\n" +
         start +
         "key F5\n"
         "timeout 40000\n" +
         end;
}

constexpr const char* kRunHeader =
    "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME   EMPTY1";

// The file's points as the graph checks take them, the susceptibility in SI.
std::vector<testing::CurvePointShown> Shown(const std::vector<CurveLine>& lines) {
  std::vector<testing::CurvePointShown> points;
  for (const CurveLine& l : lines) points.push_back({l.temperature, l.susceptibility * 1e-6});
  return points;
}

// The graph the run ended with, against the file it wrote: a degree and a susceptibility shown to
// a tenth (of a degree, of a unit of 1E-6 SI). A picture that fails is left in the temporary
// directory to be looked at.
void ExpectGraphOf(TemperatureRig& rig, const std::vector<CurveLine>& lines,
                   const testing::GraphLayout& layout, const std::string& title,
                   const std::string& name) {
  const platform::Graphics& g = rig.pc().graphics();
  ASSERT_EQ(g.mode(), platform::ScreenMode::kGraphics);
  std::vector<double> values;
  for (const CurveLine& l : lines) values.push_back(l.susceptibility * 1e-6);
  const auto failures = [] {
    const ::testing::TestResult& r =
        *::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < r.total_part_count(); ++i) n += r.GetTestPartResult(i).failed();
    return n;
  };
  const int before = failures();
  const testing::VerticalAxis axis = testing::FinalAxis(values, 0.05e-6);
  testing::ExpectFrameAndArea(g);
  testing::ExpectTicks(g, layout, axis);
  testing::ExpectTexts(g, testing::GraphTexts(layout, axis, title));
  testing::ExpectCurve(g, layout, axis, Shown(lines), 0.05, 0.05e-6);
  if (failures() > before) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    rig.machine.display().writePng(path);
    ADD_FAILURE() << "the picture is in " << path;
  }
}

TEST(TemperatureRun, ANineHourFurnaceRunPointByPoint) {
  // A slow furnace, the slowest rate and twenty minutes at 700 degrees: close to the longest run.
  simulator::Config config;
  config.furnace.gain = 0.9;
  config.furnace.timeConstant = 900;
  ThervRig rig(config);
  rig.useFixtureGraphFonts();
  RunRecorder recorder(rig);
  const std::string parameters =
      "key F3\nwait \"Heating rate\"\ntype \"1\\r\"\nwait \"Select Key\"\n"
      "key F4\nwait \"Linger\"\ntype \"20\\r\"\nwait \"Select Key\"\n";
  EXPECT_EQ(rig.runScript(RunScript(parameters, "RUN9", "wait \"5START\"\n")), "")
      << rig.screenText();

  const std::string curve = Contents(rig.file("RUN9.cur"));
  EXPECT_EQ(testing::ExpectCurveFileLaidOut(curve, kRunHeader, 300), recorder.points.size());
  platform::testing::ExpectGoldenFile(std::string(QMB_TEST_DATA_DIR) + "/therv_run_lines.txt",
                                      testing::ChosenCurveLines(curve));
  const std::vector<CurveLine> lines = testing::ReadCurveLines(curve, nullptr);
  ExpectPointsAsMeasured(lines, recorder.points, rig.bridge.config(), false);
  // Far more points than the old arrays held, over more than eight hours, up to 700 and back
  // below Tmin, and the heating off at the end.
  ASSERT_GT(lines.size(), 4000u);
  EXPECT_GT(lines.back().time, 8 * 3600);
  EXPECT_LE(lines.back().time, 32400);
  double hottest = 0;
  for (const CurveLine& l : lines) hottest = std::max(hottest, l.temperature);
  EXPECT_GT(hottest, 695);
  EXPECT_LT(lines.back().temperature, 40);  // the run ends at the first point below Tmin
  EXPECT_GE(lines[lines.size() - 2].temperature, 40);
  EXPECT_EQ(rig.heatingCommands().back(), "H 0000");
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
  // The power rose at 0.21 a second (a quarter of it sent) until the furnace came within 5
  // degrees of Tmax.
  const std::vector<std::string> heating = rig.heatingCommands();
  EXPECT_EQ(heating[1], "H 0040");

  // The graph at the end: the susceptibility rose above 95 % of the first axis's top on the way
  // up, so the axis shown is fitted to that point, not to the first one.
  std::vector<double> values;
  for (const CurveLine& l : lines) values.push_back(l.susceptibility * 1e-6);
  EXPECT_GT(testing::FinalAxis(values, 0.05e-6).top, testing::AutomaticAxis(values.front()).top);
  EXPECT_TRUE(rig.row(1).find(" Press any key to continue ") != std::string::npos)
      << rig.screenText();
  ExpectGraphOf(rig, lines, testing::kFurnaceGraph, "RUN9.cur", "actual-therv_run.png");
}

TEST(TemperatureRun, AMenuLeftOpenForAnHourHoldsTheHeatingProgramme) {
  // The Menu opened while the furnace heats and left open for an hour: the power stays as it
  // was, and afterwards the programme goes on from that power, not from where an hour more of
  // its ramp would be (which took the simulated furnace to 953 degrees). The heating check does
  // not take the furnace's slow start from where it settled for a broken heater (the run goes
  // on until STOP); the curve keeps the run's real times.
  const std::string rate1 = "key F3\nwait \"Heating rate\"\ntype \"1\\r\"\nwait \"Select Key\"\n";
  const std::string rate4 =
      "key F3\nwait \"Heating rate\"\ntype \"4\\r\"\nwait \"temperature point\"\ntype \"\\r\"\n"
      "wait \"Select Key\"\n";
  const struct {
    const char* what;
    std::string parameters;
    const char* menuAt;
  } cases[] = {
      {"rate 3, near Tmax", "", "Temp: 65"},
      {"rate 1, early", rate1, "Temp: 20"},
      {"rate 4, above the change point", rate4, "Temp: 52"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ThervRig rig;
    double hottest = 0;
    std::vector<std::pair<double, int>> powers;  // when, and the four digits
    rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
      hottest = std::max(hottest, rig.bridge.temperature(e.at));
      if (e.fromProgram && e.text.rfind("H ", 0) == 0)
        powers.emplace_back(e.at, std::stoi(e.text.substr(2)));
    });
    // Half an hour of the run after the Menu (the heating check's windows and the furnace's
    // highest), then STOP.
    const std::string menu = std::string("wait \"") + c.menuAt +
                             "\"\nkey F1\nwait \"F1:temp\"\nsleep 3600\nkey F5\n"
                             "sleep 1800\nkey F5\nwait \"Enter file name\"\n";
    EXPECT_EQ(rig.runScript(RunScript(c.parameters, "RUN", "wait \"5START\"\n", menu)), "")
        << rig.screenText();

    // The power after the Menu is the power before it, and the ramp's next step.
    std::size_t after = 0;
    for (std::size_t i = 1; i < powers.size(); ++i) {
      if (powers[i].first - powers[i - 1].first > 3600) after = i;
    }
    ASSERT_GT(after, 0u);
    EXPECT_GT(powers[after - 1].second, 0);
    EXPECT_LE(powers[after].second, powers[after - 1].second + 2)
        << powers[after - 1].second << " before the Menu";
    EXPECT_LT(hottest, 700 + 15);
    EXPECT_EQ(rig.bridge.heatingPower(), 0);

    // The curve's times are the run's: the hour the Menu held is in them.
    const std::vector<CurveLine> lines =
        testing::ReadCurveLines(Contents(rig.file("RUN.cur")), nullptr);
    long longest = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      longest = std::max(longest, static_cast<long>(lines[i].time - lines[i - 1].time));
    }
    EXPECT_GE(longest, 3600);
    EXPECT_GE(lines.back().time, longest + 1800);
  }
}

TEST(TemperatureRun, ARateRaisedDuringTheRunGoesOnFromThePowerReached) {
  // Rate 1 made 4 from the Menu at 400 degrees: the ramp goes on from the power it has, at the
  // new rate's slope, not from the line of rate 4 since the run's start (344 to 1526 at once,
  // which would have taken the simulated furnace towards 1900 degrees).
  ThervRig rig;
  double hottest = 0;
  std::vector<int> powers;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    hottest = std::max(hottest, rig.bridge.temperature(e.at));
    if (e.fromProgram && e.text.rfind("H ", 0) == 0) powers.push_back(std::stoi(e.text.substr(2)));
  });
  const std::string rate1 = "key F3\nwait \"Heating rate\"\ntype \"1\\r\"\nwait \"Select Key\"\n";
  const std::string rate4 =
      "wait \"Temp: 40\"\nkey F1\nwait \"F1:temp\"\nkey F3\nwait \"Heating rate\"\n"
      "type \"4\\r\"\nwait \"temperature point\"\ntype \"\\r\"\n"
      "wait \"Press any key to continue\"\n";
  EXPECT_EQ(rig.runScript(RunScript(rate1, "RUN", "wait \"5START\"\n", rate4)), "")
      << rig.screenText();
  ASSERT_GT(powers.size(), 100u);
  // From the run's first power to its last before the heating off, no step up by more than the
  // fastest ramp gives in a step (1.0 a second, a quarter of it sent, about 7 s a step).
  for (std::size_t i = 1; i + 1 < powers.size(); ++i) {
    ASSERT_LE(powers[i], powers[i - 1] + 3) << "step " << i;
  }
  EXPECT_GT(hottest, 695);
  EXPECT_LT(hottest, 700 + 15);
  EXPECT_EQ(powers.back(), 0);
}

TEST(TemperatureRun, ACryostatRunFromLiquidNitrogen) {
  CryvalRig rig;
  rig.useFixtureGraphFonts();
  RunRecorder recorder(rig);
  EXPECT_EQ(rig.runScript(RunScript("", "LOW1", "wait \"5START\"\n")), "") << rig.screenText();
  const std::string curve = Contents(rig.file("LOW1.clw"));
  EXPECT_EQ(testing::ExpectCurveFileLaidOut(curve, kRunHeader, 300), recorder.points.size());
  platform::testing::ExpectGoldenFile(std::string(QMB_TEST_DATA_DIR) + "/cryval_run_lines.txt",
                                      testing::ChosenCurveLines(curve));

  const std::vector<CurveLine> lines = testing::ReadCurveLines(curve, nullptr);
  ExpectPointsAsMeasured(lines, recorder.points, rig.bridge.config(), true);
  ASSERT_GT(lines.size(), 300u);
  EXPECT_LT(lines.front().temperature, -194);
  EXPECT_GE(lines.back().temperature, 20);  // the run ends at the first point above Tmax
  EXPECT_LE(lines[lines.size() - 2].temperature, 20);
  EXPECT_EQ(rig.heatingCommands().back(), "H 0000");
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
  ExpectGraphOf(rig, lines, testing::kCryostatGraph, "LOW1.clw", "actual-cryval_run.png");
}

TEST(TemperatureRun, AFurnaceRunToTheTopOfItsRange) {
  // Tmax 800, the highest the screen allows, with the nominal sensor and with one whose R0 is a
  // tenth of a per cent low (the program told so): every reading up there is a temperature, none a
  // sensor fault, and the run goes up to Tmax and back below Tmin.
  for (const double r0 : {100.0, 99.9}) {
    SCOPED_TRACE("R0 " + std::to_string(r0));
    simulator::Config config;
    config.furnace.sensor.r0 = r0;
    ThervRig rig(config);
    RunRecorder recorder(rig);
    const std::string parameters =
        "key ;\ntype \"800\\r\"\nwait \"min. temperature\"\ntype \"40\\r\"\n"
        "wait \"MAX. temperature [50 to 800 deg Celsius]       : 800\"\n";
    EXPECT_EQ(rig.runScript(RunScript(parameters, "TOP", "wait \"5START\"\n")), "")
        << rig.screenText();
    EXPECT_EQ(rig.screenText().find("Temperature sensor error"), std::string::npos)
        << rig.screenText();
    const std::vector<CurveLine> lines =
        testing::ReadCurveLines(Contents(rig.file("TOP.cur")), nullptr);
    ExpectPointsAsMeasured(lines, recorder.points, rig.bridge.config(), false);
    double hottest = 0;
    for (const CurveLine& l : lines) hottest = std::max(hottest, l.temperature);
    EXPECT_GT(hottest, 795);
    ASSERT_FALSE(lines.empty());
    EXPECT_LT(lines.back().temperature, 40);
    EXPECT_EQ(rig.bridge.heatingPower(), 0);
  }
}

}  // namespace
}  // namespace therv_cryval
