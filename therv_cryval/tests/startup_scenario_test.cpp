// THERV's and CRYVAL's start-up against the simulated bridge: the wire order with the pauses
// between the commands, every fatal end (the heater is switched off, the log holds the exchange),
// the retry of a reply that failed, the refused field, the files that are missing or damaged.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval {
namespace {

using simulator::FaultKind;
using testing::CryvalRig;
using testing::FaultOn;
using testing::TemperatureRig;
using testing::TextOn;
using testing::ThervRig;

// One command of the start-up and the reply the simulated bridge gives it, with the pause the
// program makes before it sends the command: counted from the last byte of the reply before it,
// or, where the program waits on its own after a command it sends alone, from that command.
struct WireStep {
  const char* command;
  const char* reply;
  double pause;
  bool sinceCommand = false;
};

// The bytes of a reply as the bridge's log shows them ("\r\n", "\xNN" for the others).
std::size_t ReplyBytes(const std::string& shown) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < shown.size(); ++i, ++bytes) {
    if (shown[i] != '\\') continue;
    i += shown[i + 1] == 'x' ? 3 : 1;
  }
  return bytes;
}

// The exchange as `steps` has it, in that order and nothing else, each command after its pause
// and less than a quarter of a second later (the draining before a command, a reply read byte
// by byte); then, with the Ctrl+Q pressed at `quitAt`, the heater switched off (`heaterOff`):
// "H", half a second, the four digits, or nothing when "0000" was the last power sent.
void ExpectStartUpExchange(const TemperatureRig& rig, const std::vector<WireStep>& steps,
                           double quitAt, bool heaterOff) {
  const std::vector<simulator::Bridge::LogEntry>& wire = rig.exchange;
  const double byteTime = 10.0 / rig.bridge.config().baud;
  std::vector<std::string> expected, actual;
  for (const WireStep& s : steps) {
    expected.push_back(std::string("> ") + s.command);
    expected.push_back(std::string("< ") + s.reply);
  }
  if (heaterOff) {
    expected.push_back("> H 0000");
    expected.push_back("< ** HEATING SET   \\r\\n");
  }
  for (const simulator::Bridge::LogEntry& e : wire) {
    actual.push_back((e.fromProgram ? "> " : "< ") + e.text);
  }
  ASSERT_EQ(actual, expected);
  double replyEnd = 0;  // the program's start
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const simulator::Bridge::LogEntry& command = wire[2 * i];
    const simulator::Bridge::LogEntry& reply = wire[2 * i + 1];
    const double since = steps[i].sinceCommand ? wire[2 * i - 2].at : replyEnd;
    EXPECT_GE(command.at - since, steps[i].pause) << steps[i].command;
    EXPECT_LT(command.at - since, steps[i].pause + 0.25) << steps[i].command;
    replyEnd = reply.at + static_cast<double>(ReplyBytes(reply.text) - 1) * byteTime;
  }
  if (heaterOff) {
    const double digits = wire[2 * steps.size()].at;
    EXPECT_GE(digits - quitAt, 0.5);
    EXPECT_LT(digits - quitAt, 0.5 + 0.25);
  }
}

// Through the start-up to the path question of a new curve; Ctrl+Q 20 s after the cooling
// test's second "C".
double RunStartUpAndQuit(TemperatureRig& rig) {
  double quitAt = -1;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram && e.text == "C" && rig.bridge.occurrences("C") == 2 && quitAt < 0) {
      quitAt = e.at + 20;
      rig.keys().at(quitAt, platform::KeyEvent::Ctrl('Q'));
    }
  });
  EXPECT_EQ(rig.runScript("timeout 1200\nwait \"Select Key\"\nkey F5\nwait \"Output path\"\n"
                          "sleep 100\n"),
            "")
      << rig.screenText();
  EXPECT_FALSE(rig.pc().serialOpen());
  return quitAt;
}

TEST(TemperatureStartUp, TheWireOrderAndThePausesBetweenTheCommands) {
  const char* kReady = "** HX-3 READY    \\r\\n";
  const char* kCoolingOk = "** COOLING IS OK \\r\\n";
  const char* kVersion = "QMB-4S    04.08 SIMULATED BRIDGE, NOT AN INSTRUMENT     \\r\\n";
  {
    // The title's 2 s; the version check's 1 s; "R" 1 s before the field, the field's 1 s and 1 s
    // before the zeroing, 1 s after it; "Y" alone, 1 s, its reply, 1 s before the initialisation;
    // 3 s after it, the sensor test's 3 s and a cooling pass's 1 s; the next pass 1 s after the
    // shown reply and its own 1 s.
    ThervRig rig;
    const double quitAt = RunStartUpAndQuit(rig);
    ExpectStartUpExchange(rig,
                          {{"t", "** BELT DISABLE  \\r\\n", 2},
                           {"XV", kVersion, 0},
                           {"u", "** LEVEL SET     \\r\\n", 1},
                           {"R", "** AUTO RANGE    \\r\\n", 0},
                           {"F 150", "** FIELD SET     \\r\\n", 1},
                           {"Z", "** END OF ZEROING\\r\\n", 2},
                           {"XC1", "** Cool test ON  \\r\\n", 1},
                           {"Y", kReady, 0},
                           {"#", kReady, 2, true},
                           {"T", "01097            \\r\\n", 3},
                           {"C", kCoolingOk, 4},
                           {"C", kCoolingOk, 2}},
                          quitAt, true);
    EXPECT_EQ(rig.exchangeLog("THERV.LOG"), "");
  }
  {
    // CRYVAL zeroes after "XC0", 1 s and 1 s before it and after it; "Y" alone with 1 s, then
    // 1 s before "XP1"; the heater off half a second after "H"; the sensor test's 2 s. Its
    // heater's last power was "0000": Ctrl+Q sends no other.
    CryvalRig rig;
    const double quitAt = RunStartUpAndQuit(rig);
    ExpectStartUpExchange(rig,
                          {{"t", "** BELT DISABLE  \\r\\n", 2},
                           {"XV", kVersion, 0},
                           {"u", "** LEVEL SET     \\r\\n", 1},
                           {"R", "** AUTO RANGE    \\r\\n", 0},
                           {"F 150", "** FIELD SET     \\r\\n", 1},
                           {"XC0", "** Cool test OFF \\r\\n", 1},
                           {"Z", "** END OF ZEROING\\r\\n", 2},
                           {"Y", "** CRYOSTAT READY\\r\\n", 2},
                           {"XP1", "1", 2, true},
                           {"H 0000", "** HEATING SET   \\r\\n", 0.5},
                           {"T", "00207            \\r\\n", 2},
                           {"C", kCoolingOk, 3},
                           {"C", kCoolingOk, 2}},
                          quitAt, false);
    EXPECT_EQ(rig.exchangeLog("CRYVAL.LOG"), "");
  }
}

TEST(TemperatureStartUp, ShowsTheBridgesRepliesAndTheRunParameters) {
  ThervRig rig;
  const std::string script =
      "timeout 900\n"
      "wait \"COOLING TEST LOOP  (timeout 10 min)\"\n"
      "wait \"Select Key F1...F6\"\n"
      "expect \" F1  MAX. temperature [50 to 800 deg Celsius]       : 700\"\n"
      "expect \" F6  Field [2 to 450 A/m]                           : 300\"\n"
      "expect \"F1:temp  F2:susc  F3:heat  F4:ling  F5:CONT  F6:field\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
}

struct Ending {
  int status = 0;
  std::string screen;
  std::vector<std::string> commands;
  std::vector<std::string> heating;
  int heaterPower = -1;
  std::string log;
};

// Runs until the program ends; a key late in the run answers its last prompt.
Ending RunToTheEnd(TemperatureRig& rig, const std::string& logName) {
  rig.keys().at(5000, platform::KeyEvent::Enter());
  Ending e;
  e.status = rig.run();
  e.screen = rig.screenText();
  e.commands = rig.commands;
  e.heating = rig.heatingCommands();
  e.heaterPower = rig.bridge.heatingPower();
  e.log = rig.exchangeLog(logName);
  return e;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// How long the programs wait for a reply line: its line feed a fifth of a second before the
// limit is taken, a fifth of a second after it is not ("No message received", the log line).
TEST(TemperatureStartUp, EachReplyIsAwaitedForItsTimeLimit) {
  const struct {
    bool cryostat;
    const char* command;
    double limit;
  } cases[] = {
      {false, "u", 15}, {false, "Z", 20}, {false, "XC1", 15}, {false, "#", 20},
      {false, "T", 15}, {false, "C", 15}, {true, "u", 5},     {true, "XC0", 5},
      {true, "Z", 20},  {true, "T", 5},   {true, "C", 5},
  };
  for (const auto& c : cases) {
    for (const double off : {-0.2, 0.2}) {
      SCOPED_TRACE(std::string(c.cryostat ? "CRYVAL " : "THERV ") + c.command + " " +
                   std::to_string(off));
      simulator::Config config;
      if (c.cryostat) config = testing::WithCryostat();
      // The status line's 19 bytes: its line feed 18 byte times after its first.
      simulator::Fault late = FaultOn(c.command, FaultKind::kDelay);
      late.seconds = c.limit + off - config.actionTime(c.command) - 18 * 10.0 / config.baud;
      config.faults = {late};
      TemperatureRig rig(c.cryostat ? CryvalDescriptor() : ThervDescriptor(), config);
      const std::string logName = c.cryostat ? "CRYVAL.LOG" : "THERV.LOG";
      if (off < 0) {
        EXPECT_EQ(rig.runScript("timeout 900\nwait \"Select Key\"\n"), "") << rig.screenText();
        EXPECT_EQ(rig.exchangeLog(logName), "");
      } else {
        const Ending e = RunToTheEnd(rig, logName);
        EXPECT_TRUE(Has(e.screen, "No message received")) << e.screen;
        EXPECT_TRUE(Has(e.log, std::string(" No message received for Cmd ") + c.command)) << e.log;
      }
    }
  }
}

// From the start to the run screen of a new curve RUN, before START is offered (CRYVAL offers it
// only once the cryostat is cold).
constexpr const char* kToTheRunScreenBeforeStart =
    "timeout 900\n"
    "wait \"Select Key\"\n"
    "key F5\n"
    "wait \"Output path\"\n"
    "type \"\\r\"\n"
    "wait \"Enter file name\"\n"
    "type \"RUN\\r\"\n"
    "wait \"or Specimen [F/S] ?\"\n"
    "key S\n"
    "wait \"for later correction\"\n"
    "type \"\\r\"\n";

// The time of the last "H 0000" on the wire (-1 when there is none).
double LastHeaterOffAt(const TemperatureRig& rig) {
  double at = -1;
  for (const std::string& line : rig.wire) {
    if (line.find("  > H 0000") != std::string::npos) at = std::stod(line);
  }
  return at;
}

// Every fatal end leaves the heater off: the last heating command on the wire is "H 0000".
TEST(TemperatureFatalEnds, EveryEndSwitchesTheHeaterOffAndLogsTheExchange) {
  struct Case {
    const char* what;
    bool cryostat;
    std::vector<simulator::Fault> faults;
    std::vector<std::string> screen;
    std::vector<std::string> log;
  };
  std::vector<simulator::Fault> everyBad = {TextOn("C", 0, "E8 BAD COOLING")};
  std::vector<simulator::Fault> readErrors;
  for (int n = 1; n <= 6; ++n) {
    simulator::Fault f = FaultOn("C", FaultKind::kReadError, n);
    f.count = 3;
    readErrors.push_back(f);
  }
  const simulator::Fault sensor = TextOn("T", 1, "E5 SENSOR ERROR");
  const Case cases[] = {
      {"no reply",
       false,
       {FaultOn("u", FaultKind::kSilence)},
       {"No message received", "F A T A L  E R R O R", "< CR > abort program"},
       {"No message received for Cmd u"}},
      {"illegal message",
       false,
       {TextOn("R", 1, "xx junk")},
       {"Illegal message : xx junk", "F A T A L  E R R O R"},
       {}},
      {"illegal message with line ends",
       false,
       {TextOn("R", 1, "\r\r\r\rxx\x01junk")},
       {"Illegal message : <CR><CR><CR><CR>xx<SOH>junk", "F A T A L  E R R O R"},
       {}},
      {"error reply with a control byte",
       false,
       {TextOn("#", 1, "E3\x07HX-3\rFAILURE")},
       {"E3<BEL>HX-3<CR>FAILURE", "< CR > abort program"},
       {}},
      {"error reply",
       false,
       {TextOn("#", 1, "E3 HX-3 FAILURE")},
       {"E3 HX-3 FAILURE", "< CR > abort program"},
       {}},
      {"retries run out",
       false,
       readErrors,
       {"F A T A L  E R R O R"},
       {"-> New Cmd C", "Execution failed"}},
      {"sensor error",
       false,
       {sensor},
       {"Missing or Temperature sensor error", "Switch off the QMB-4S and check connection"},
       {}},
      {"impossible reading",
       false,
       {TextOn("T", 1, "00150")},
       {"Missing or Temperature sensor error", "Switch off the instrument and check connection"},
       {}},
      {"error reply to T",
       false,
       {TextOn("T", 1, "E8 BAD COOLING")},
       {"E8 BAD COOLING", "F A T A L  E R R O R"},
       {}},
      {"cooling never passes",
       false,
       everyBad,
       {"COOLING TEST FAILED 10 MIN TIMEOUT !", "CHECK COOLING SYSTEM AND TRAY AGAIN"},
       {}},
      {"zeroing error twice",
       false,
       {TextOn("Z", 1, "E7 ZEROING ERROR"), TextOn("Z", 2, "E7 ZEROING ERROR")},
       {"< CR >  exit program"},
       {}},
      {"cryostat above 50 C",
       true,
       {TextOn("T", 1, "01233")},
       {"01233", "F A T A L  E R R O R"},
       {}},
      {"cryostat sensor error", true, {sensor}, {"Missing or Temperature sensor error"}, {}},
      {"cryostat gives no XP1",
       true,
       {FaultOn("XP1", FaultKind::kSilence)},
       {"No message received", "F A T A L  E R R O R"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config;
    config.faults = c.faults;
    std::unique_ptr<TemperatureRig> rig;
    if (c.cryostat) {
      rig = std::make_unique<CryvalRig>(config);
    } else {
      rig = std::make_unique<ThervRig>(config);
    }
    const Ending e = RunToTheEnd(*rig, c.cryostat ? "CRYVAL.LOG" : "THERV.LOG");
    EXPECT_EQ(e.status, 0) << e.screen;
    for (const std::string& text : c.screen)
      EXPECT_TRUE(Has(e.screen, text)) << text << "\n" << e.screen;
    for (const std::string& line : c.log) EXPECT_TRUE(Has(e.log, line)) << line << "\n" << e.log;
    ASSERT_FALSE(e.heating.empty());
    EXPECT_EQ(e.heating.back(), "H 0000");
    EXPECT_EQ(e.heaterPower, 0);
    // Off before the key that answers the end's prompt, not after it.
    EXPECT_GT(LastHeaterOffAt(*rig), 0);
    EXPECT_LT(LastHeaterOffAt(*rig), 5000);
    EXPECT_FALSE(rig->pc().serialOpen());
  }
}

// The field command of the run-parameter screen (F6) and of the calibration (F3) unanswered, or
// answered with nonsense: the end waits for a key, and the heater must be off while it waits,
// not once somebody comes by. CRYVAL's heater is on from its run screen; THERV's is left on by
// a former run.
TEST(TemperatureFatalEnds, AFieldCommandThatFailsSwitchesTheHeaterOffBeforeTheKey) {
  const std::string toTheRunScreen = std::string(kToTheRunScreenBeforeStart) + "wait \"3CALIB\"\n";
  const std::string fieldKey =
      "wait \"Heat: 0\"\n"
      "key F1\n"
      "wait \"F6:field\"\n"
      "key F6\n"
      "wait \"Enter Field\"\n"
      "type \"100\\r\"\n";
  const std::string atStartUp =
      "timeout 900\n"
      "wait \"Select Key\"\n"
      "key F6\n"
      "wait \"Enter Field\"\n"
      "type \"100\\r\"\n";
  const std::string calibration = "key F3\n";
  const std::string thenWait =
      "wait \"Press any key to abort program\"\n"
      "sleep 600\n";
  simulator::Fault silence = FaultOn("F", FaultKind::kSilence, 2);
  simulator::Fault nonsense = TextOn("F", 2, "** FIELD ???");
  struct Case {
    const char* what;
    bool cryostat;
    simulator::Fault fault;
    std::string script;
    const char* message;
  };
  const Case cases[] = {
      {"CRYVAL, F6 on the run screen, no reply", true, silence, toTheRunScreen + fieldKey,
       "No message received"},
      {"CRYVAL, F6 on the run screen, a bad reply", true, nonsense, toTheRunScreen + fieldKey,
       "Bad message received"},
      {"CRYVAL, CALIB, no reply", true, silence, toTheRunScreen + calibration,
       "No message received"},
      {"THERV, CALIB, a bad reply", false, nonsense, toTheRunScreen + calibration,
       "Bad message received"},
      {"THERV, F6 at the start-up, no reply", false, silence, atStartUp, "No message received"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config;
    config.faults = {c.fault};
    // A cryostat at room temperature: CALIB is offered, and the heater takes its rule's power.
    config.cryostat.initial = 25;
    config.cryostat.bathSeconds = 0;
    std::unique_ptr<TemperatureRig> rig;
    if (c.cryostat) {
      rig = std::make_unique<CryvalRig>(config);
    } else {
      rig = std::make_unique<ThervRig>(config);
      rig->bridge.receive("H0400", 0);
    }
    ASSERT_EQ(rig->runScript(c.script + thenWait), "") << rig->screenText();
    EXPECT_TRUE(Has(rig->screenText(), c.message)) << rig->screenText();
    const std::vector<std::string> heating = rig->heatingCommands();
    ASSERT_FALSE(heating.empty());
    if (c.cryostat) {
      // It was heating when the field was asked for.
      ASSERT_GE(heating.size(), 2u);
      EXPECT_NE(heating[heating.size() - 2], "H 0000");
    }
    EXPECT_EQ(heating.back(), "H 0000");
    EXPECT_EQ(rig->bridge.heatingPower(), 0);
  }
}

TEST(TemperatureFatalEnds, FaultsTheOperatorMustSeeToWaitWithTheHeaterOff) {
  {
    // The field of the run-parameter screen disagrees with the table (the run screen follows
    // the Esc): CRYVAL's heater is off while the message waits, and takes its rule's power again
    // once the run screen is back.
    simulator::Config config;
    config.cryostat.initial = 25;
    config.cryostat.bathSeconds = 0;
    CryvalRig rig(config);
    std::string table = testing::Contents(rig.file("CALQMB4M.SAV"));
    const std::size_t row = table.find(" 49     99.6");
    ASSERT_NE(row, std::string::npos);
    table.replace(row, 3, " 48");
    std::ofstream(rig.file("CALQMB4M.SAV"), std::ios::binary) << table;
    const std::string script = std::string(kToTheRunScreenBeforeStart) +
                               "wait \"Heat: 012\"\n"
                               "key F1\n"
                               "wait \"F6:field\"\n"
                               "key F6\n"
                               "wait \"Enter Field\"\n"
                               "type \"100\\r\"\n"
                               "wait \"### Index Field Error\"\n"
                               "sleep 600\n"
                               "key Esc\n"
                               "wait \"-->> Wait for required temperature\"\n"
                               "sleep 10\n";
    ASSERT_EQ(rig.runScript(script), "") << rig.screenText();
    // "H 0000" as the message stood, and the next power only after the Esc.
    const double off = LastHeaterOffAt(rig);
    double next = -1;
    for (const std::string& line : rig.wire) {
      if (std::stod(line) > off && line.find("  > H ") != std::string::npos) {
        next = std::stod(line);
        break;
      }
    }
    EXPECT_GT(off, 0);
    EXPECT_GT(next, off + 600);
    EXPECT_EQ(rig.bridge.heatingPower(), 12);
  }
  {
    // CRYVAL's bridge says no cryostat is attached: the heater a former run left on goes off
    // before the operator is asked to connect it.
    simulator::Config config;
    config.faults = {TextOn("Y", 1, "** HX-3 READY")};
    CryvalRig rig(config);
    rig.bridge.receive("H0400", 0);
    ASSERT_EQ(rig.runScript("timeout 300\nwait \"Press < CR > to continue\"\nsleep 600\n"), "")
        << rig.screenText();
    EXPECT_EQ(rig.bridge.heatingPower(), 0);
  }
}

TEST(TemperatureFatalEnds, AHeaterLeftOnIsSwitchedOffByCtrlQ) {
  // A run of a former program left the furnace heating; Ctrl+Q at the parameter screen.
  ThervRig rig;
  rig.bridge.receive("H0400", 0);
  ASSERT_EQ(rig.bridge.heatingPower(), 400);
  EXPECT_EQ(rig.runScript("timeout 900\nwait \"Select Key\"\nkey Ctrl+Q\nsleep 10\n"), "");
  EXPECT_EQ(rig.heatingCommands().back(), "H 0000");
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
}

TEST(TemperatureFatalEnds, TheSystemsRequestToEndSwitchesTheHeaterOff) {
  // A signal during the cooling test (CRYVAL's heater has had its "0000": THERV's is unknown).
  ThervRig rig;
  rig.bridge.receive("H0400", 0);
  rig.keys().terminationAt(31);
  EXPECT_EQ(rig.run(), 0);
  EXPECT_EQ(rig.heatingCommands().back(), "H 0000");
  EXPECT_EQ(rig.bridge.heatingPower(), 0);
  EXPECT_FALSE(rig.pc().serialOpen());
}

TEST(TemperatureFatalEnds, ALogLineCarriesDateTimeAndTheCommand) {
  simulator::Config config;
  config.faults = {FaultOn("Z", FaultKind::kSilence)};
  ThervRig rig(config);
  const Ending e = RunToTheEnd(rig, "THERV.LOG");
  // mm-dd-yyyy hh:mm:ss, the event, CR LF.
  ASSERT_EQ(e.log.size(), 19u + 1 + 29 + 2) << e.log;
  EXPECT_EQ(e.log.substr(2, 1), "-");
  EXPECT_EQ(e.log.substr(13, 1), ":");
  EXPECT_EQ(e.log.substr(19), " No message received for Cmd Z\r\n");
}

TEST(TemperatureRetry, AFailedReplyIsAskedAgainWithTheWholeCommand) {
  struct Case {
    const char* what;
    bool cryostat;
    const char* command;
    std::vector<std::string> expectedRun;  // consecutive commands on the wire
    const char* logLine;
  };
  const Case cases[] = {
      {"temperature", false, "T", {"T", "T"}, "-> New Cmd T"},
      {"cryostat query", false, "Y", {"XC1", "Y", "Y", "#"}, "-> New Cmd Y"},
      {"heating digits", true, "H", {"H 0000", "H 0000"}, "-> New Cmd H0000"},
      {"zeroing", false, "Z", {"Z", "Z", "XC1"}, "-> New Cmd Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config;
    simulator::Fault f = FaultOn(c.command, FaultKind::kReadError);
    f.count = 4;
    config.faults = {f};
    std::unique_ptr<TemperatureRig> rig;
    if (c.cryostat) {
      rig = std::make_unique<CryvalRig>(config);
    } else {
      rig = std::make_unique<ThervRig>(config);
    }
    EXPECT_EQ(rig->runScript("timeout 900\nwait \"Select Key\"\n"), "") << rig->screenText();
    const std::vector<std::string>& sent = rig->commands;
    const auto at =
        std::search(sent.begin(), sent.end(), c.expectedRun.begin(), c.expectedRun.end());
    EXPECT_NE(at, sent.end()) << ::testing::PrintToString(sent);
    const std::string log = rig->exchangeLog(c.cryostat ? "CRYVAL.LOG" : "THERV.LOG");
    EXPECT_TRUE(Has(log, c.logLine)) << log;
    EXPECT_FALSE(Has(log, "Execution failed"));
  }
}

TEST(TemperatureRetry, SixFailuresSpreadOutDoNotEndTheProgramSixInARowDo) {
  // One read error on each of six commands of the start-up, each answered when asked again.
  simulator::Config spread;
  for (const char* command : {"u", "R", "Z", "XC1", "#", "T"}) {
    simulator::Fault f = FaultOn(command, FaultKind::kReadError);
    f.count = 2;
    spread.faults.push_back(f);
  }
  // And over a long cooling test: bad cooling for 150 passes with read errors among them.
  for (int n = 1; n <= 150; ++n) spread.coolingScript.push_back(false);
  for (int occurrence : {20, 50, 80, 110, 140, 145}) {
    simulator::Fault f = FaultOn("C", FaultKind::kReadError, occurrence);
    f.count = 1;
    spread.faults.push_back(f);
  }
  ThervRig rig(spread);
  EXPECT_EQ(rig.runScript("timeout 2000\nwait \"Select Key\"\n"), "") << rig.screenText();
  const std::string log = rig.exchangeLog("THERV.LOG");
  std::size_t retries = 0;
  for (std::size_t at = log.find("-> New Cmd"); at != std::string::npos;
       at = log.find("-> New Cmd", at + 1)) {
    ++retries;
  }
  EXPECT_EQ(retries, 12u) << log;
  EXPECT_FALSE(Has(log, "Execution failed"));

  // Six in a row on the same reply end it (the end test above).
}

TEST(TemperatureStartUp, ARefusedFieldEndsTheProgramBeforeAnythingElseHappens) {
  ThervRig rig;
  // Step 18's potentiometer value in the table disagrees with the one the field asks for.
  std::string table;
  {
    std::ifstream in(rig.file("CALQMB4M.SAV"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    table = s.str();
  }
  std::size_t row = 0;
  for (int line = 0; line < 18; ++line) row = table.find('\n', row) + 1;
  ASSERT_EQ(table.substr(row, 3), "150");
  table.replace(row, 3, "149");
  std::ofstream(rig.file("CALQMB4M.SAV"), std::ios::binary) << table;

  EXPECT_EQ(rig.runScript("timeout 300\nwait \"### Index Field Error\"\nkey Esc\n"
                          "wait \"< CR > abort program\"\nkey Enter\nsleep 10\n"),
            "")
      << rig.screenText();
  // Nothing after the refusal but the heater switched off: no field, no zeroing.
  const std::vector<std::string> expected = {"t", "XV", "u", "R", "H 0000"};
  EXPECT_EQ(rig.commands, expected);
  EXPECT_FALSE(rig.pc().serialOpen());
}

TEST(TemperatureStartUp, MissingAndDamagedFilesEndWithTheirMessage) {
  struct Case {
    const char* what;
    const char* file;
    const char* content;  // nullptr: removed; for THERV.SAV the value of record 4
    const char* message;
  };
  const Case cases[] = {
      {"settings missing", "THERV.SAV", nullptr, "####  MISSING FILE  THERV.SAV"},
      {"no number in a record", "THERV.SAV", "x", "####  MISSING OR DAMAGED FILE  THERV.SAV"},
      {"a value no single holds", "THERV.SAV", "1E+39", "####  MISSING OR DAMAGED FILE  THERV.SAV"},
      {"a temperature no 16-bit number holds", "THERV.SAV", "40000",
       "####  MISSING OR DAMAGED FILE  THERV.SAV"},
      {"table missing", "CALQMB4M.SAV", nullptr, "####  MISSING OR DAMAGED FILE  CALQMB4M.SAV"},
      {"fonts damaged", "tmsre.fon", "not a font file", "No fonts available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThervRig rig;
    if (c.content == nullptr) {
      std::filesystem::remove(rig.file(c.file));
    } else if (std::string(c.file) == "THERV.SAV") {
      // Record 4 of the seeded file, the rest as it was.
      std::fstream f(rig.file(c.file), std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(150);
      const std::string value =
          std::string(c.content) + std::string(25 - std::strlen(c.content), ' ');
      f.write(value.data(), 25);
    } else {
      std::ofstream(rig.file(c.file), std::ios::binary) << c.content;
    }
    rig.keys().at(600, platform::KeyEvent::Function(5));
    rig.keys().at(5000, platform::KeyEvent::Enter());
    EXPECT_EQ(rig.run(), 0) << rig.screenText();
    EXPECT_TRUE(Has(rig.screenText(), c.message)) << rig.screenText();
    EXPECT_TRUE(Has(rig.screenText(), "< CR > abort program")) << rig.screenText();
  }
}

TEST(TemperatureStartUp, AValueOutsideItsRangeIsNamedWithWhatItMayBe) {
  struct Case {
    bool furnace;
    int record;
    const char* value;
    const char* line;  // under the file's name
  };
  const Case cases[] = {
      // The furnace would be driven past what the screen allows.
      {true, 4, "32767", "Record 4  TEMPMAX : 32767   allowed range : 50 to 800"},
      {true, 4, "801", "Record 4  TEMPMAX : 801   allowed range : 50 to 800"},
      {true, 5, "101", "Record 5  TEMPMIN : 101   allowed range : 40 to 100"},
      {true, 6, "5", "Record 6  HEAT RATE : 5   allowed range : 1 to 4"},
      {true, 7, "21", "Record 7  LINGER : 21   allowed range : 0 to 20"},
      {true, 3, "0", "Record 3  GAIN : 0   allowed range : above 0"},
      {true, 14, "-1", "Record 14  SCALE :-1   allowed range : above 0"},
      {true, 15, "400", "Record 15  TEMPMAX LIMIT / 100 : 400   allowed range : .5 to 327.67"},
      {false, 4, "41", "Record 4  TEMPMAX : 41   allowed range : -10 to 40"},
      {false, 5, "-274", "Record 5  TEMPMIN :-274   allowed range : -273 to 32767"},
      {false, 3, "-1", "Record 3  GAIN :-1   allowed range : above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::unique_ptr<TemperatureRig> rig;
    if (c.furnace) {
      rig = std::make_unique<ThervRig>();
    } else {
      rig = std::make_unique<CryvalRig>();
    }
    const std::string file = c.furnace ? "THERV.SAV" : "CRYVAL.SAV";
    testing::PutSettingValue(*rig, file, c.record, c.value);
    rig->keys().at(600, platform::KeyEvent::Enter());
    EXPECT_EQ(rig->run(), 0) << rig->screenText();
    EXPECT_TRUE(rig->row(1).starts_with("####  MISSING OR DAMAGED FILE  " + file))
        << rig->screenText();
    EXPECT_TRUE(rig->row(2).starts_with(c.line)) << rig->screenText();
    EXPECT_TRUE(Has(rig->row(1), "< CR > abort program")) << rig->screenText();
    // Refused before the line is opened: nothing reached the bridge, the heater least of all.
    EXPECT_TRUE(rig->commands.empty());
  }
}

// A settings file there but read-only is not missing: the start-up says it cannot write it and
// why; a killed replacement's leftover is gone from the working directory.
TEST(TemperatureStartUp, AReadOnlySettingsFileIsNotMissing) {
  ThervRig rig;
  std::filesystem::permissions(rig.file("THERV.SAV"), std::filesystem::perms::owner_read);
  const std::string stale = rig.file(".CALQMB4M.SAV.999999999-2.new");
  std::ofstream(stale) << "half";
  rig.keys().at(5000, platform::KeyEvent::Enter());
  EXPECT_EQ(rig.run(), 0) << rig.screenText();
  EXPECT_TRUE(Has(rig.screenText(), "####  CANNOT WRITE FILE  THERV.SAV")) << rig.screenText();
  EXPECT_TRUE(Has(rig.screenText(), "Permission denied")) << rig.screenText();
  EXPECT_FALSE(Has(rig.screenText(), "MISSING")) << rig.screenText();
  EXPECT_TRUE(Has(rig.screenText(), "< CR > abort program")) << rig.screenText();
  EXPECT_FALSE(std::filesystem::exists(stale));
}

TEST(TemperatureStartUp, TheInstrumentMustBeTheProgramsOwn) {
  {
    // THERV with a cryostat on the bridge ends before the furnace's initialisation.
    ThervRig rig(testing::WithCryostat());
    rig.keys().at(5000, platform::KeyEvent::Enter());
    EXPECT_EQ(rig.run(), 0);
    EXPECT_TRUE(Has(rig.screenText(), "--> Disconnect Cryostat"));
    EXPECT_TRUE(Has(rig.screenText(), "Press any key to continue"));
    EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "#"), 0);
  }
  {
    // CRYVAL without one asks for it after every key until it answers.
    simulator::Config config;
    config.faults = {TextOn("Y", 1, "** HX-3 READY"), TextOn("Y", 2, "** HX-3 READY")};
    CryvalRig rig(config);
    // (The key comes once the prompt stands: keys typed during the alarm are dropped.)
    EXPECT_EQ(rig.runScript("timeout 300\nwait \"Press < CR > to continue\"\nsleep 1\nkey Enter\n"
                            "sleep 3\nwait \"Press < CR > to continue\"\nsleep 1\nkey Enter\n"
                            "wait \"Select Key\"\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "Y"), 3);
  }
  {
    // A cryostat that answers "XP1" with "0" ends through the fatal exit showing it.
    // (The furnace's bridge answers "0"; the query is answered as if a cryostat were there.)
    simulator::Config config;
    config.faults = {TextOn("Y", 0, "** CRYOSTAT READY")};
    TemperatureRig rig(CryvalDescriptor(), config);
    rig.keys().at(5000, platform::KeyEvent::Enter());
    EXPECT_EQ(rig.run(), 0);
    EXPECT_EQ(rig.row(1).substr(0, 2), "0 ") << rig.screenText();
    EXPECT_TRUE(Has(rig.row(2), "F A T A L  E R R O R")) << rig.screenText();
    EXPECT_EQ(rig.heatingCommands(), std::vector<std::string>{"H 0000"});
  }
}

TEST(TemperatureCoolingTest, BadRepliesBeforeTwoGoodOnesInARow) {
  // OK, bad, OK, OK: the bad reply starts the OK count again; the test passes at the fourth.
  simulator::Config config;
  config.faults = {TextOn("C", 2, "E8 BAD COOLING")};
  ThervRig rig(config);
  EXPECT_EQ(rig.runScript("timeout 900\nwait \"Select Key\"\n"), "") << rig.screenText();
  EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "C"), 4);

  // "** STOP" to "C" passes at once; a bad reply during the initialisation goes straight to the
  // cooling test, which then passes after two OK replies.
  simulator::Config stop;
  stop.faults = {TextOn("C", 1, "** STOP")};
  ThervRig stopped(stop);
  EXPECT_EQ(stopped.runScript("timeout 900\nwait \"Select Key\"\n"), "");
  EXPECT_EQ(std::count(stopped.commands.begin(), stopped.commands.end(), "C"), 1);

  simulator::Config early;
  early.faults = {TextOn("#", 1, "E8 BAD COOLING")};
  ThervRig skipped(early);
  EXPECT_EQ(skipped.runScript("timeout 900\nwait \"Select Key\"\n"), "");
  EXPECT_EQ(std::count(skipped.commands.begin(), skipped.commands.end(), "C"), 2);
  EXPECT_EQ(std::count(skipped.commands.begin(), skipped.commands.end(), "T"), 0);
}

}  // namespace
}  // namespace therv_cryval
