// The run's control against the simulated bridge: STOP (the bridge's reply read, the heating
// off, the cool-down, keys of the run that the cool-down does not offer), every measured point
// in the curve file once whatever follows it (a replot, STOP, an axis change, a full disk), a
// point only from a block of its own exchange, the ends that must not leave the furnace heating;
// and the run's rules (run time, the heating check, the point line) from tables.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "therv_cryval/run.h"
#include "therv_cryval/tests/run_recorder.h"
#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval {
namespace {

using simulator::FaultKind;
using testing::Contents;
using testing::CryvalRig;
using testing::CurveLine;
using testing::FaultOn;
using testing::RunRecorder;
using testing::TemperatureRig;
using testing::TextOn;
using testing::ThervRig;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// From the start to the run screen with the curve RUN, START pressed.
const std::string kStarted = std::string(testing::kToTheRunScreen) + "key F5\ntimeout 40000\n";

// The file's lines are the points the bridge measured, each once and in order.
void ExpectEveryPointOnce(TemperatureRig& rig, const RunRecorder& recorder, const std::string& file,
                          bool cryostat = false) {
  const std::vector<CurveLine> lines = testing::ReadCurveLines(Contents(rig.file(file)), nullptr);
  ASSERT_EQ(lines.size(), recorder.points.size());
  const simulator::Config& c = rig.bridge.config();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const testing::BridgePoint& p = recorder.points[i];
    const double t = cryostat ? testing::CryostatTemperatureOf(p.reading, c.cryostat.sensor)
                              : testing::FurnaceTemperatureOf(p.reading, c.furnace.sensor);
    EXPECT_NEAR(lines[i].temperature, t, 0.051) << "point " << i + 1;
    const double bulk = testing::ExpectedBulk(c, p);
    EXPECT_NEAR(lines[i].susceptibility * 1e-6, bulk, testing::BulkTolerance(c, bulk) + 0.05e-6)
        << "point " << i + 1;
    if (i > 0) {
      EXPECT_GT(lines[i].time, lines[i - 1].time) << "point " << i + 1;
    }
  }
}

std::vector<std::string> After(const std::vector<std::string>& commands, const std::string& c) {
  const auto at = std::find(commands.begin(), commands.end(), c);
  return at == commands.end() ? std::vector<std::string>{}
                              : std::vector<std::string>(at + 1, commands.end());
}

TEST(TemperatureRunRules, RunTimeAcrossMidnightAndItsLimit) {
  EXPECT_EQ(RunTimeAt(36000, 36000 + 32400), 32400);
  EXPECT_FALSE(RunTimeAt(36000, 36000 + 32401));
  EXPECT_EQ(RunTimeAt(86000, 400), 800);  // over midnight
  EXPECT_EQ(RunTimeAt(100, 100.5), 0);    // a half to the even number
  EXPECT_EQ(RunTimeAt(100, 101.5), 2);
  // The step that takes the start as a single finds no time gone, whatever the clock's digits.
  for (double now = 32442.0; now < 32443.0; now += 0.0011) {
    ASSERT_EQ(RunTimeAt(static_cast<float>(now), now), 0) << now;
  }
}

TEST(TemperatureRunRules, TheFurnaceMustHeatFiveDegreesInFiveMinutes) {
  const struct {
    float checkTemperature, checkTime;
    std::int16_t elapsed;
    float temperature;
    HeatingCheck verdict;
    float newCheckTemperature, newCheckTime;
  } cases[] = {
      {25, 0, 300, 28, HeatingCheck::kNotDue, 25, 0},    // 300 s is not more than 300
      {25, 0, 301, 28, HeatingCheck::kFailed, 25, 301},  // 3 degrees in 301 s
      {25, 0, 301, 30, HeatingCheck::kFailed, 25, 301},  // exactly 5 is not more
      {25, 0, 301, 30.5, HeatingCheck::kRisen, 30.5, 301},
      {30.5, 301, 605, 40, HeatingCheck::kRisen, 40, 605},
  };
  for (const auto& c : cases) {
    float t = c.checkTemperature, time = c.checkTime;
    EXPECT_EQ(CheckHeating(t, time, c.elapsed, c.temperature), c.verdict) << c.elapsed;
    EXPECT_EQ(t, c.newCheckTemperature) << c.elapsed;
    EXPECT_EQ(time, c.newCheckTime) << c.elapsed;
  }
  EXPECT_EQ(PointLine(1, 1.017e-3f), "001: susc:  1.017E-03");
  EXPECT_EQ(PointLine(999, -2e-6f), "999: susc: -2.000E-06");
  EXPECT_EQ(PointLine(1000, 1.017e-3f), "1000: susc:  1.017E-03");
}

TEST(TemperatureStop, TheBridgesReplyIsReadTheHeatingGoesOffAndTheFurnaceCools) {
  ThervRig rig;
  RunRecorder recorder(rig);
  // F2 (standard), F3 (calibration) and F10 (exit) pressed during the run do nothing then and
  // nothing later: a calibration on a hot furnace, or an end in the cool-down, must not follow.
  const std::string script = kStarted +
                             "wait \"Temp: 15\"\n"
                             "key F2\n"
                             "key F3\n"
                             "key F10\n"
                             "sleep 30\n"
                             "key F5\n"
                             "wait \"Wait, Temperature is too high\"\n"
                             "wait \"Enter file name\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  // "S", its reply read within its time, then the heating off and nothing but readings.
  const std::vector<std::string> afterStop = After(rig.commands, "S");
  ASSERT_FALSE(afterStop.empty());
  EXPECT_EQ(afterStop.front(), "H 0000");
  for (std::size_t i = 1; i < afterStop.size(); ++i) EXPECT_EQ(afterStop[i], "T");
  EXPECT_GT(afterStop.size(), 5u);  // it took a while to cool below 100 degrees
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
  EXPECT_EQ(rig.exchangeLog("THERV.LOG"), "");  // no reply missed
  EXPECT_LT(rig.bridge.temperature(rig.pc().clock().now()), 100);
  ExpectEveryPointOnce(rig, recorder, "RUN.cur");
}

TEST(TemperatureStop, APointAskingForAReplotIsInTheFileWhenStopFollows) {
  // The specimen's susceptibility doubles above 60 degrees: the point that finds it asks for a
  // replot, and STOP, pressed while that point's block comes in, is taken at its end.
  simulator::Config config;
  config.temperatureFactor = {{25, 1.0}, {60, 1.0}, {62, 2.0}, {1000, 2.0}};
  ThervRig rig(config);
  RunRecorder recorder(rig);
  bool pressed = false;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (!pressed && !e.fromProgram && Has(e.text, "+ block") && rig.bridge.temperature(e.at) > 62) {
      pressed = true;
      rig.keys().at(e.at + 0.5, platform::KeyEvent::Function(5));
    }
  });
  EXPECT_EQ(rig.runScript(kStarted + "wait \"Enter file name\"\n"), "") << rig.screenText();
  ASSERT_TRUE(pressed);
  ExpectEveryPointOnce(rig, recorder, "RUN.cur");
  const std::vector<CurveLine> lines =
      testing::ReadCurveLines(Contents(rig.file("RUN.cur")), nullptr);
  EXPECT_GT(lines.back().susceptibility, 1.9 * lines.front().susceptibility);
}

TEST(TemperatureStop, AnAxisChangeDuringTheRunWritesNoLineTwice) {
  ThervRig rig;
  RunRecorder recorder(rig);
  const std::string script = kStarted +
                             "wait \"010: susc\"\n"
                             "key F1\n"
                             "wait \"F1:temp  F2:susc\"\n"
                             "key F2\n"
                             "wait \"y axis min\"\n"
                             "type \"0\\r\"\n"
                             "wait \"y axis MAX\"\n"
                             "type \"2E-3\\r\"\n"
                             "wait \"015: susc\"\n"
                             "key F5\n"
                             "wait \"Enter file name\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  ExpectEveryPointOnce(rig, recorder, "RUN.cur");
}

TEST(TemperatureRunBulk, APointComesOnlyFromABlockOfItsOwnExchange) {
  // An error word in a block, a zeroing error instead of the block, a read error inside one:
  // each "B" is asked again, and none leaves a point of 0 or of the block before.
  simulator::Config config;
  simulator::Fault word = FaultOn("B", FaultKind::kErrorWord, 3);
  word.count = 60;
  word.word = -32768;
  simulator::Fault broken = FaultOn("B", FaultKind::kReadError, 7);
  broken.count = 100;
  config.faults = {word, TextOn("B", 5, "E7 ZEROING ERROR"), broken};
  ThervRig rig(config);
  RunRecorder recorder(rig);
  EXPECT_EQ(rig.runScript(kStarted + "wait \"010: susc\"\nkey F5\nwait \"Enter file name\"\n"), "")
      << rig.screenText();
  ExpectEveryPointOnce(rig, recorder, "RUN.cur");
  const std::vector<CurveLine> lines =
      testing::ReadCurveLines(Contents(rig.file("RUN.cur")), nullptr);
  const auto bulks = std::count(rig.commands.begin(), rig.commands.end(), "B");
  EXPECT_EQ(bulks, static_cast<long>(lines.size()) + 3);
  for (const CurveLine& l : lines) EXPECT_GT(l.susceptibility, 1000);
  EXPECT_TRUE(Has(rig.exchangeLog("THERV.LOG"), "-> New meas"));
}

TEST(TemperatureRunBulk, ABridgeThatCannotMeasureEndsTheRunWithTheHeatingOff) {
  simulator::Config config;
  simulator::Fault word = FaultOn("B", FaultKind::kErrorWord, 0);
  word.when.occurrences = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  word.count = 60;
  word.word = -32768;
  config.faults = {word};
  ThervRig rig(config);
  rig.keys().at(20000, platform::KeyEvent::Enter());
  EXPECT_EQ(rig.runScript(kStarted + "wait \"Bulk measurement failed 10 times\"\n"
                                     "wait \"< CR > abort program\"\nsleep 10\n"),
            "")
      << rig.screenText();
  EXPECT_TRUE(Has(rig.screenText(), "F A T A L  E R R O R")) << rig.screenText();
  EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "B"), 12);
  EXPECT_EQ(rig.heatingCommands().back(), "H 0000");
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
  EXPECT_EQ(testing::ReadCurveLines(Contents(rig.file("RUN.cur")), nullptr).size(), 2u);
}

TEST(TemperatureRunEnds, ARequestToEndInTheMiddleOfABulkStopsTheBridgeFirst) {
  ThervRig rig;
  int bulks = 0;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram && e.text == "B" && ++bulks == 5) rig.keys().terminationAt(e.at + 4.5);
  });
  EXPECT_EQ(rig.runScript(kStarted + "sleep 200\n"), "") << rig.screenText();
  int seen = 0;
  std::size_t fifth = 0;
  for (std::size_t i = 0; i < rig.commands.size(); ++i) {
    if (rig.commands[i] == "B" && ++seen == 5) fifth = i;
  }
  ASSERT_EQ(seen, 5);
  const std::vector<std::string> tail = rig.commandsFrom(fifth + 1);
  EXPECT_EQ(tail, (std::vector<std::string>{"S", "H 0000"}));
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
  EXPECT_FALSE(rig.pc().serialOpen());
}

TEST(TemperatureRunEnds, FatalMessagesDuringARunAreShownWhole) {
  // During a run the text window is the two rows above the graph. The communication error (the
  // bridge keeps talking after a block) takes the text screen instead, which kept only the end
  // of its last line; the sensor faults keep both their lines there, where the second one's line
  // end scrolled the first away.
  simulator::Fault babble = FaultOn("B", FaultKind::kBabble, 3);
  babble.seconds = 200;
  babble.text = "~";
  const simulator::Fault sensor = TextOn("T", 30, "E5 SENSOR ERROR");
  const auto withPrompt = [](std::string text) {
    return text.append(54 - text.size(), ' ') + "< CR > abort program";
  };
  const auto communication = [&](const std::string& name) {
    return std::vector<std::string>{
        withPrompt("####  RS-232  COMMUNICATION  ERROR"),
        "Current communication  port : COM1",
        "For change edit the file " + name + ".SAV",
        "",
        "Check serial channel connection",
        "Switch off and on the QMB-4S and run " + name + " program again",
    };
  };
  const struct {
    const char* what;
    bool cryostat;
    simulator::Fault fault;
    platform::ScreenMode mode;
    std::vector<std::string> rows;
  } cases[] = {
      {"THERV, a line never quiet", false, babble, platform::ScreenMode::kText,
       communication("THERV")},
      {"CRYVAL, a line never quiet", true, babble, platform::ScreenMode::kText,
       communication("CRYVAL")},
      {"THERV, the sensor",
       false,
       sensor,
       platform::ScreenMode::kGraphics,
       {withPrompt("Missing or Temperature sensor error"),
        "Switch off the QMB-4S and check connection"}},
      {"CRYVAL, an impossible reading",
       true,
       TextOn("T", 30, "00050"),
       platform::ScreenMode::kGraphics,
       {withPrompt("Missing or Temperature sensor error"),
        "Switch off the instrument and check connection"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config;
    config.faults = {c.fault};
    std::unique_ptr<TemperatureRig> rig;
    if (c.cryostat) {
      rig = std::make_unique<CryvalRig>(config);
    } else {
      rig = std::make_unique<ThervRig>(config);
    }
    EXPECT_EQ(rig->runScript(kStarted + "wait \"< CR > abort program\"\nsleep 10\n"), "")
        << rig->screenText();
    EXPECT_EQ(rig->pc().graphics().mode(), c.mode);
    if (c.mode == platform::ScreenMode::kText) {
      EXPECT_FALSE(rig->pc().screen().keyLineShown());  // nor the run's keys with it
    }
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      const std::string shown = rig->row(static_cast<int>(r) + 1);
      EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), c.rows[r]) << rig->screenText();
    }
    EXPECT_EQ(rig->bridge.heatingPower(), 0);
  }
}

TEST(TemperatureRunEnds, ABulkHeaderWithoutItsLineFeedEndsSayingWhatCame) {
  // The block's bytes run into the reply line: the two rows above the graph show the header,
  // its CR and how many bytes came, and the fatal error under them.
  simulator::Config config;
  config.faults = {FaultOn("B", FaultKind::kMissingLf, 3)};
  ThervRig rig(config);
  EXPECT_EQ(rig.runScript(kStarted + "wait \"< CR > abort program\"\nsleep 10\n"), "")
      << rig.screenText();
  const std::string row1 = rig.row(1);
  EXPECT_TRUE(row1.starts_with("Illegal message : ** BULK          <CR>")) << rig.screenText();
  EXPECT_NE(row1.find(" bytes)"), std::string::npos) << rig.screenText();
  EXPECT_EQ(row1.substr(54, 20), "< CR > abort program");
  EXPECT_TRUE(rig.row(2).starts_with("F A T A L  E R R O R")) << rig.screenText();
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
}

TEST(TemperatureRunEnds, AFurnaceThatDoesNotHeatEndsWithTheHeatingOff) {
  simulator::Config config;
  config.furnace.gain = 0.001;
  ThervRig rig(config);
  rig.keys().at(20000, platform::KeyEvent::Enter());
  EXPECT_EQ(rig.runScript(kStarted + "wait \"Wrong heating or temperature sensor\"\n"
                                     "wait \"< CR > abort program\"\nsleep 10\n"),
            "")
      << rig.screenText();
  EXPECT_TRUE(Has(rig.row(2), "F A T A L  E R R O R")) << rig.screenText();
  EXPECT_EQ(rig.heatingCommands().back(), "H 0000");
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
}

TEST(TemperatureRunEnds, SensorConstantsNoSensorHasEndTheProgramBeforeTheFurnaceIsTouched) {
  // A = 0 or R0 = 0 in the settings: no temperature can be worked out from any reading. The
  // settings load refuses them as a damaged file, naming the record, before the line is open.
  struct Case {
    int record;
    const char* line;
  } cases[] = {{8, "Record 8  R0 : 0   allowed range : above 0"},
               {10, "Record 10  A : 0   allowed range : above 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    ThervRig rig;
    {
      std::fstream f(rig.file("THERV.SAV"), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp((c.record - 1) * 50);
      const std::string zero = " 0" + std::string(23, ' ');
      f.write(zero.data(), 25);
    }
    rig.keys().at(5000, platform::KeyEvent::Enter());
    EXPECT_EQ(rig.run(), 0);
    EXPECT_TRUE(Has(rig.screenText(), "####  MISSING OR DAMAGED FILE  THERV.SAV"))
        << rig.screenText();
    EXPECT_TRUE(Has(rig.screenText(), c.line)) << rig.screenText();
    EXPECT_TRUE(rig.heatingCommands().empty());
    EXPECT_TRUE(rig.commands.empty());
  }
}

TEST(TemperatureRunField, ARefusedFieldKeepsTheFieldTheBridgeHolds) {
  // The bridge answers the field of 100 A/m with "** STOP": the program keeps the field it had
  // confirmed, 300 A/m, with that step's gain, on the screen and in the curve file.
  simulator::Config config;
  config.faults = {TextOn("F", 2, "** STOP")};
  ThervRig rig(config);
  RunRecorder recorder(rig);
  std::string script =
      "timeout 900\n"
      "wait \"Select Key\"\n"
      "key F6\n"
      "wait \"Enter Field\"\n"
      "type \"100\\r\"\n"
      "wait \" F6  Field [2 to 450 A/m]                           : 300\"\n" +
      kStarted.substr(std::strlen("timeout 900\nwait \"Select Key\"\n")) +
      "wait \"007: susc\"\n"
      "expect \"300 A/m\"\n"
      "key F5\n"
      "wait \"Enter file name\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  ExpectEveryPointOnce(rig, recorder, "RUN.cur");
  const std::vector<CurveLine> lines =
      testing::ReadCurveLines(Contents(rig.file("RUN.cur")), nullptr);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5].last, "   0/300");
}

TEST(TemperatureRunFile, LinesTheDiskRefusedGoOutOnceItHasRoomAgain) {
  ThervRig rig;
  RunRecorder recorder(rig);
  // The header and four lines go out; the disk is full for the next points, then has room.
  rig.pc().files().failWrites("RUN.cur", platform::ErrorCode::kDiskFull, 5);
  int bulks = 0;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram && e.text == "B" && ++bulks == 12) rig.pc().files().clearWriteFaults();
  });
  const std::string script = kStarted +
                             "wait \"####  CANNOT WRITE FILE\"\n"
                             "wait \"015: susc\"\n"
                             "sleep 20\n"
                             "key F5\n"
                             "wait \"Enter file name\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  ExpectEveryPointOnce(rig, recorder, "RUN.cur");

  // A disk that stays full: the lines it refused are reported at the end of the run; the file
  // keeps what it has.
  ThervRig full;
  full.pc().files().failWrites("RUN.cur", platform::ErrorCode::kDiskFull, 3);
  const std::string stopped = kStarted +
                              "wait \"####  CANNOT WRITE FILE\"\n"
                              "sleep 60\n"
                              "key F5\n"
                              "wait \"####  CANNOT WRITE FILE  \"\n"
                              "wait \"Press any key to continue\"\n"
                              "sleep 1\n"
                              "key Enter\n"
                              "wait \"Enter file name\"\n";
  EXPECT_EQ(full.runScript(stopped), "") << full.screenText();
  EXPECT_EQ(testing::ReadCurveLines(Contents(full.file("RUN.cur")), nullptr).size(), 2u);
  EXPECT_EQ(full.bridge.heatingPower(), 0);
}

TEST(TemperatureRunFile, ADiskThatStaysFullSaysWhatTheFileHoldsAndWhatIsLost) {
  // The header and one line go out, then the disk is full for good: the end of the run says
  // how many points the file holds and how many of the run's could not be written, instead of
  // a file "left as it was".
  ThervRig rig;
  RunRecorder recorder(rig);
  rig.pc().files().failWrites("RUN.cur", platform::ErrorCode::kDiskFull, 2);
  const std::string script = kStarted +
                             "wait \"####  CANNOT WRITE FILE\"\n"
                             "sleep 90\n"
                             "key F5\n"
                             "wait \"####  CANNOT WRITE FILE  \"\n"
                             "wait \"Press any key to continue\"\n"
                             "dump\n"
                             "sleep 1\n"
                             "key Enter\n"
                             "wait \"Enter file name\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  const std::size_t held = testing::ReadCurveLines(Contents(rig.file("RUN.cur")), nullptr).size();
  EXPECT_EQ(held, 1u);
  ASSERT_GE(recorder.points.size(), 12u);
  const std::size_t lost = recorder.points.size() - held;
  EXPECT_TRUE(Has(rig.dumps, "Disk full")) << rig.dumps;
  EXPECT_TRUE(Has(rig.dumps, "The file holds 1 point of this run.")) << rig.dumps;
  EXPECT_TRUE(Has(rig.dumps, std::to_string(lost) + " points could not be written.")) << rig.dumps;
  EXPECT_FALSE(Has(rig.dumps, "left as it was")) << rig.dumps;
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
}

TEST(TemperatureRunKeys, TheCryostatRunTakesOnlyItsMenuAndStop) {
  // F10 and F2 have no label during the run: they neither end it nor start a calibration.
  CryvalRig rig;
  RunRecorder recorder(rig);
  const std::string script = kStarted +
                             "wait \"005: susc\"\n"
                             "key F10\n"
                             "key F2\n"
                             "key F3\n"
                             "wait \"008: susc\"\n"
                             "key F5\n"
                             "wait \"Enter file name\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  const std::vector<std::string> afterStop = After(rig.commands, "S");
  ASSERT_FALSE(afterStop.empty());
  EXPECT_EQ(afterStop.front(), "H 0000");
  EXPECT_EQ(rig.exchangeLog("CRYVAL.LOG"), "");
  ExpectEveryPointOnce(rig, recorder, "RUN.clw", true);
}

}  // namespace
}  // namespace therv_cryval
