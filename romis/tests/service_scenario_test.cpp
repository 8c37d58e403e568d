// The service screen through key scripts against the simulated bridge: the factory field
// calibration with the calibration standard in the coil and a field that is not linear in the
// potentiometer value (the fields written are the readings against the one at 300 A/m), Kill at
// every wait of the run, the ways out of the screen that must end the factory mode, the runs
// that must write nothing, and the direct-control terminal's displays of a known block.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/field.h"
#include "romis/state.h"
#include "romis/tests/calibration_files.h"
#include "romis/tests/romis_rig.h"
#include "simulator/physics.h"

namespace romis {
namespace {

using testing::At;
using testing::Count;
using testing::Files;
using testing::FilesOf;
using testing::Record;
using testing::RomisRig;
using testing::RunWithState;
using testing::Table;
using testing::TextOn;
using testing::TitleOf;

constexpr const char* kAtService = "timeout 400\nwait \"MAIN\"\nkey Alt+Shift+J\nwait \"SERV\"\n";
constexpr const char* kStartRun = "key F11\nwait \"Continue [Y/N] ?\"\nkey Y\n";
constexpr const char* kRunToItsEnd =
    "key F11\nwait \"Continue [Y/N] ?\"\nkey Y\nwait \"Calibration data saved\"\nsleep 3\n"
    "expect \"DirCom\"\n";

// The standard in the coil and a bridge whose gains and phase the files do not know exactly;
// the field grows faster than the potentiometer value.
constexpr double kNonlinearity = 0.05;
simulator::Config StandardInCoil() {
  simulator::Config c = testing::StandardInCoil();
  c.bulkGain = 0.97;
  c.anisotropyGain = 1.04;
  c.phaseDegrees = -23;
  c.fieldNonlinearity = kNonlinearity;
  // At 2 A/m the standard reads 150 times less than at 300: the bridge's usual noise, so that
  // one reading gives that step's gain to a few parts in 10,000.
  c.noise = 5e-8;
  return c;
}

// The field the bridge makes for a step's potentiometer value, as the simulator's field law
// says it.
double BridgeField(int step) {
  return simulator::FieldFromPot(
      static_cast<int>(core::PotentiometerValue(core::NominalField(step))), kNonlinearity);
}

// The commands of a whole run from its first "R": per step its field, "B" and "R", the rotating
// measurement at 300 A/m, and the reference field set again.
std::vector<std::string> RunCommands() {
  std::vector<std::string> c{"R"};
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    c.push_back("F " +
                std::to_string(static_cast<int>(core::PotentiometerValue(core::NominalField(k)))));
    c.push_back("B");
    if (k == core::kReferenceStep) c.push_back("A");
    c.push_back("R");
  }
  c.push_back("F 150");
  return c;
}

constexpr std::size_t kStartUpCommands = 8;

TEST(RomisFactoryCalibration, TheFieldsAreTheReadingsAgainstTheOneAt300) {
  const simulator::Config config = StandardInCoil();
  RomisRig rig(config);
  RomisState state(rig.pc());
  ASSERT_EQ(RunWithState(rig, state, std::string(kAtService) + kRunToItsEnd), "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStartUpCommands), RunCommands());
  EXPECT_EQ(TitleOf(rig).substr(0, 31), "FACTORY CALIBRATION : 300 A/m  ");

  const core::CalibrationTable t = Table(rig);
  const double reference = BridgeField(core::kReferenceStep);
  // The standard's maximum over its reading with gain 1 at the field the bridge made.
  auto bulkGain = [&](int k) { return config.bulkGain * 300 / BridgeField(k); };
  EXPECT_EQ(t[1].potentiometer, 0);
  EXPECT_EQ(t[5].potentiometer, 4);
  EXPECT_EQ(t[core::kReferenceStep].potentiometer, 150);
  EXPECT_EQ(t[21].potentiometer, 226);
  EXPECT_EQ(t[core::kReferenceStep].field, 300);
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(t[k].potentiometer, core::PotentiometerValue(core::NominalField(k)));
    // reading_k / reading_18 x 300, with one decimal.
    const double field = BridgeField(k) / reference * 300;
    EXPECT_NEAR(t[k].field, field, 0.05 + 1e-3 * field);
    EXPECT_NEAR(t[k].bulkGain, bulkGain(k), 2e-3 * bulkGain(k) + 1e-5);
    // Every anisotropy gain from step 18's, over the step's field as the run found it.
    EXPECT_NEAR(t[k].anisotropyGain, t[core::kReferenceStep].anisotropyGain * 300 / field,
                2e-3 * t[k].anisotropyGain + 1e-5);
    EXPECT_EQ(t[k].flag, 'F');
  }
  // The bridge's own gains at 300 A/m and its phase; records 3, 5 and 6 as the table's row 18.
  EXPECT_NEAR(t[core::kReferenceStep].bulkGain, config.bulkGain * 300 / reference, 1e-3);
  EXPECT_NEAR(t[core::kReferenceStep].anisotropyGain, config.anisotropyGain * 300 / reference,
              1e-3);
  EXPECT_NEAR(Record(rig, 3), t[core::kReferenceStep].bulkGain, 1e-5);
  EXPECT_NEAR(Record(rig, 5), t[core::kReferenceStep].anisotropyGain, 1e-5);
  EXPECT_NEAR(Record(rig, 6), -23, 0.05);

  // Step 18's line: its number, potentiometer value, approximate and actual fields.
  EXPECT_EQ(At(rig.row(10), 37, 25), "   18  150  300.0   300.0");
  EXPECT_EQ(state.factoryMode, 0);
  EXPECT_EQ(state.measuringFlag, 0);
  // The table loaded afresh from what was written, the bridge at 300 A/m.
  EXPECT_EQ(state.table[core::kReferenceStep].field, 300);
  EXPECT_EQ(state.currentField, 300);
  EXPECT_EQ(rig.pc().screen().keyLabel(5), "DirCom");
}

TEST(RomisFactoryCalibration, AnyAnswerButYLeavesTheFiles) {
  for (const char* answer : {"N", "Enter", "F9"}) {
    SCOPED_TRACE(answer);
    RomisRig rig(StandardInCoil());
    const Files before = FilesOf(rig);
    ASSERT_EQ(rig.runScript(std::string(kAtService) + "key F11\nwait \"Continue [Y/N] ?\"\nkey " +
                            answer + "\nsleep 5\nexpect \"DirCom\"\n"),
              "")
        << rig.screenText();
    EXPECT_TRUE(FilesOf(rig) == before);
    EXPECT_EQ(Count(rig.commandsFrom(kStartUpCommands), "B"), 0u);
  }
}

// Kill at every kind of wait of the run: the bridge stopped, the rotator set in position when it
// was turning, automatic range, the field restored; the files as they were (once the table is
// written, as written); the factory mode and the measuring flag off, so the potentiometer check
// is on again.
TEST(RomisFactoryCalibration, KillAtEveryWaitEndsTheFactoryMode) {
  struct Case {
    const char* command;  // killed during this exchange ...
    int occurrence;       // ... its n-th of the run (0: at the text `wait`)
    double after;         // seconds after it was sent
    const char* wait;
    std::vector<std::string> recovery;  // after the Kill's "S"
    bool written;
  } cases[] = {
      {"", 0, 0, "Continue [Y/N] ?", {"R", "i"}, false},
      {"R", 2, 0.05, "", {"R", "i"}, false},  // the run's first, at 300 A/m
      {"F 0", 1, 0.05, "", {"R", "i", "F 150"}, false},
      {"B", 1, 1, "", {"R", "i", "F 150"}, false},
      {"B", 12, 1, "", {"R", "i", "F 150"}, false},
      {"F 150", 2, 0.05, "", {"R", "i"}, false},  // step 18
      {"A", 1, 3, "", {"i", "R", "i"}, false},
      {"R", 20, 0.05, "", {"R", "i"}, false},  // after step 18
      {"F 226", 1, 0.05, "", {"R", "i", "F 150"}, false},
      {"F 150", 3, 0.05, "", {"R", "i"}, false},  // the reference field set again
      {"", 0, 0, "Calibration data saved", {"R", "i"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.occurrence) + " " + c.wait);
    RomisRig rig(StandardInCoil());
    RomisState state(rig.pc());
    const Files before = FilesOf(rig);
    int seen = 0;
    bool killed = false;
    // Occurrences are counted from the start of the program.
    rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
      if (e.fromProgram && c.occurrence > 0 && e.text == c.command && ++seen == c.occurrence) {
        rig.keys().at(e.at + c.after, platform::KeyEvent::Function(9));
        killed = true;
      }
    });
    const std::string keys = c.occurrence == 0 ? std::string("key F11\n") +
                                                     (std::string(c.wait) == "Continue [Y/N] ?"
                                                          ? ""
                                                          : "wait \"Continue [Y/N] ?\"\nkey Y\n") +
                                                     "wait \"" + c.wait + "\"\nkey F9\n"
                                               : std::string(kStartRun);
    ASSERT_EQ(
        RunWithState(rig, state, std::string(kAtService) + keys + "sleep 300\nexpect \"DirCom\"\n"),
        "")
        << rig.screenText() << ::testing::PrintToString(rig.commands);
    EXPECT_TRUE(c.occurrence == 0 || killed);
    EXPECT_EQ(FilesOf(rig) == before, !c.written);
    if (c.written) {
      EXPECT_EQ(TitleOf(rig).substr(0, 19), "FACTORY CALIBRATION");
    }
    EXPECT_EQ(state.factoryMode, 0);
    EXPECT_EQ(state.measuringFlag, 0);
    const auto stop = std::find(rig.commands.rbegin(), rig.commands.rend(), "S");
    ASSERT_NE(stop, rig.commands.rend());
    EXPECT_EQ(std::vector<std::string>(stop.base(), rig.commands.end()), c.recovery);
    EXPECT_NE(rig.row(1).find("SERV"), std::string::npos);
  }
}

// While the run runs only Kill acts: F11 does not start it again inside itself, F10 and the
// terminal and the listing wait, whenever they are pressed.
TEST(RomisFactoryCalibration, OnlyKillActsWhileTheRunRuns) {
  RomisRig rig(StandardInCoil());
  int bulk = 0;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (!e.fromProgram) return;
    if (e.text == "B" && (++bulk == 1 || bulk == 10 || bulk == 18)) {
      for (int key : {11, 10, 5, 6, 1}) {
        rig.keys().at(e.at + 0.5 + 0.1 * key, platform::KeyEvent::Function(key));
      }
    }
    if (e.text == "A") rig.keys().at(e.at + 2, platform::KeyEvent::Function(11));
  });
  ASSERT_EQ(rig.runScript(std::string(kAtService) + kRunToItsEnd), "") << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStartUpCommands), RunCommands());
  EXPECT_EQ(TitleOf(rig).substr(0, 19), "FACTORY CALIBRATION");
  EXPECT_NE(rig.row(1).find("SERV"), std::string::npos);
}

// However the service screen is left while the run runs, the factory mode and the measuring
// flag end: the service combination (during the rotating measurement), a zeroing error, a
// table that cannot be written. Nothing is written.
TEST(RomisFactoryCalibration, EveryWayOutEndsBothModes) {
  struct Case {
    const char* what;
    std::vector<simulator::Fault> faults;
    bool fullDisk;
    const char* then;  // the script after the run started
    const char* screen;
  } cases[] = {
      {"service combination", {}, false, "sleep 200\n", "SERV"},
      {"zeroing error", {TextOn("B", 5, "E7 ZEROING ERROR")}, false, "wait \"MAIN\"\n", "MAIN"},
      {"full disk",
       {},
       true,
       "wait \"CANNOT WRITE FILE  CALQMB4.SAV\"\nsleep 3\nkey Space\nwait \"MAIN\"\n",
       "MAIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config = StandardInCoil();
    config.faults = c.faults;
    RomisRig rig(config);
    RomisState state(rig.pc());
    const Files before = FilesOf(rig);
    if (c.fullDisk) rig.machine.files().failWrites("CALQMB4.SAV");
    bool pressed = false;
    rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
      if (std::string(c.what) == "service combination" && e.fromProgram && e.text == "A") {
        platform::KeyEvent service = platform::KeyEvent::AltShift('j');
        service.numLock = true;
        rig.keys().at(e.at + 3, service);
        pressed = true;
      }
    });
    ASSERT_EQ(RunWithState(rig, state,
                           std::string(kAtService) + kStartRun + c.then + "sleep 30\nexpect \"" +
                               c.screen + "\"\n"),
              "")
        << rig.screenText();
    EXPECT_TRUE(std::string(c.what) != "service combination" || pressed);
    EXPECT_TRUE(FilesOf(rig) == before);
    EXPECT_EQ(state.factoryMode, 0);
    EXPECT_EQ(state.measuringFlag, 0);
    EXPECT_EQ(Count(rig.commandsFrom(kStartUpCommands), "A"),
              std::string(c.what) == "zeroing error" ? 0u : 1u);
  }
}

// Readings come only from a block of their own exchange, and a run whose reading at 300 A/m is
// no reading, or whose results are not numbers, writes nothing and says so.
TEST(RomisFactoryCalibration, ARunWithoutAReadingAt300WritesNothing) {
  struct Case {
    const char* what;
    simulator::LoadChange load;
    std::vector<simulator::Fault> faults;
    const char* says;  // empty: written
  } cases[] = {
      {"empty coil at 300 A/m",
       {{"B", {18}}, simulator::Load::kNothing},
       {},
       "** Calibration data not saved: no reading of the standard at 300 A/m"},
      {"empty coil at 6 A/m",
       {{"B", {3}}, simulator::Load::kNothing},
       {},
       "** Calibration data not saved: a result is not a number"},
      {"no block at 300 A/m", {}, {TextOn("B", 18, "** READY")}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config = StandardInCoil();
    config.noise = 0;  // an empty coil reads exactly 0
    if (!c.load.when.command.empty()) config.loads.push_back(c.load);
    config.faults = c.faults;
    RomisRig rig(config);
    RomisState state(rig.pc());
    const Files before = FilesOf(rig);
    const std::string wait = *c.says ? c.says : "Calibration data saved";
    ASSERT_EQ(RunWithState(rig, state,
                           std::string(kAtService) + kStartRun + "wait \"" + wait +
                               "\"\nsleep 5\nexpect \"DirCom\"\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(state.factoryMode, 0);
    if (*c.says) {
      EXPECT_TRUE(FilesOf(rig) == before);
      continue;
    }
    // The reply without its block was stopped and measured again: step 18 read at 300 A/m.
    std::vector<std::string> expected = RunCommands();
    const auto at18 = std::find(expected.begin(), expected.end(), "A");
    expected.insert(at18, {"S", "B"});
    EXPECT_EQ(rig.commandsFrom(kStartUpCommands), expected);
    const core::CalibrationTable t = Table(rig);
    EXPECT_EQ(t[core::kReferenceStep].field, 300);
    const double field17 = BridgeField(17) / BridgeField(18) * 300;
    EXPECT_NEAR(t[17].field, field17, 0.05 + 1e-3 * field17);
  }
}

// A run with something else than the standard in the coil: every gain is the standard over a
// reading of something else. The empty coil's reading at 300 A/m gave a gain of 1191488, written
// "%1191488.37500" (GAINB 1191488), and every later start ended with a damaged CALQMB4.SAV; the
// holder's reading gives gains of the other sign, a specimen's gains four times the bridge's.
// None is written: the run says why, and both files stay as they were.
TEST(RomisFactoryCalibration, ARunWithoutTheStandardInTheCoilWritesNothing) {
  struct Case {
    const char* what;
    simulator::Load load;
    const char* says;
  } cases[] = {
      {"nothing", simulator::Load::kNothing, "GainB at 300 A/m 1"},
      {"the empty holder", simulator::Load::kHolder, "GainB at 300 A/m -"},
      {"a specimen", simulator::Load::kSpecimen, "GainB at 300 A/m 3.8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simulator::Config config = StandardInCoil();
    config.load = c.load;
    config.holderBulk = -3e-6;
    RomisRig rig(config);
    RomisState state(rig.pc());
    const Files before = FilesOf(rig);
    ASSERT_EQ(RunWithState(rig, state,
                           std::string(kAtService) + kStartRun +
                               "wait \"** Calibration data not saved: " + c.says +
                               "\"\nexpect \", not 0.75 to 1.25\"\nsleep 5\nexpect \"DirCom\"\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(Count(rig.commandsFrom(kStartUpCommands), "B"), 21u);
    EXPECT_TRUE(FilesOf(rig) == before);
    EXPECT_EQ(state.factoryMode, 0);
    // What the program holds is the table it had, for the next measurement and the next start.
    EXPECT_EQ(state.table[1].field, Table(rig)[1].field);
  }
}

// --- The direct-control terminal --------------------------------------------------------------

// The pages `dump` wrote, each its 25 rows.
std::vector<std::vector<std::string>> DumpedPages(const std::string& dumps) {
  std::vector<std::vector<std::string>> pages;
  std::stringstream s(dumps);
  std::vector<std::string> page;
  for (std::string line; std::getline(s, line);) {
    page.push_back(line);
    if (page.size() == 25) {
      pages.push_back(page);
      page.clear();
    }
  }
  return pages;
}

// The rows of a page from the one after the row that is exactly `command` (its echo).
std::vector<std::string> RowsAfterEcho(const std::vector<std::string>& page, const char* command,
                                       std::size_t count) {
  auto echo = std::find(page.begin(), page.end(), command);
  std::vector<std::string> rows;
  if (echo == page.end()) return rows;
  for (++echo; echo != page.end() && rows.size() < count; ++echo) {
    rows.push_back(echo->substr(0, echo->find_last_not_of(' ') + 1));
  }
  return rows;
}

double TimeOnRow(const std::string& row) {
  const std::size_t at = row.find("Time : ");
  return at == std::string::npos ? -1 : std::stod(row.substr(at + 7, 5));
}

// A block whose every word is known: the range word "CD", two samples "BA" (the level of an
// empty coil without noise) and the restart word, which ends it: 27 bytes with the message.
simulator::Config KnownBlocks() {
  simulator::Config c;
  c.load = simulator::Load::kNothing;
  c.noise = 0;
  c.zeroLevel = 0x4142 - 8192;  // the sample word 0x4142
  c.device = simulator::TemperatureDevice::kNone;
  for (int n = 1; n <= 4; ++n) {
    simulator::Fault range = testing::FaultOn("A", simulator::FaultKind::kRangeWord, n);
    range.word = 0x4443;
    simulator::Fault end = testing::FaultOn("A", simulator::FaultKind::kErrorWord, n);
    end.count = 3;
    end.word = 0x7FFF;
    c.faults.push_back(range);
    c.faults.push_back(end);
  }
  return c;
}

TEST(RomisDirectControlTerminal, EachModeShowsAKnownBlockAndEveryReplyItsEndLine) {
  RomisRig rig(KnownBlocks());
  // When each command went out and its reply began.
  struct Exchange {
    double sent = 0, first = 0;
  };
  std::vector<Exchange> exchanges;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram) {
      exchanges.push_back({e.at, 0});
    } else if (!exchanges.empty() && exchanges.back().first == 0) {
      exchanges.back().first = e.at;
    }
  });
  std::string script = kAtService;
  for (const char* mode : {"D", "H", "C", " "}) {
    script += std::string("key F5\nwait \"Select mode\"\ntype \"") + mode +
              "\\r\"\nwait \"Select control command:\"\nkey A\nwait \"Length :  27 bytes\"\n"
              "dump\nkey Q\nwait \"Test terminated\"\nwait \"DirCom\"\n";
  }
  // A whole block, and a status reply; F11 typed in the terminal goes nowhere.
  script +=
      "key F5\nwait \"Select mode\"\ntype \"\\r\"\nwait \"Select control command:\"\nkey A\n"
      "wait \"Length :  1061 bytes\"\nkey i\nwait \"Length :  19 bytes\"\nkey F11\nsleep 1\n"
      "dump\nkey Q\nwait \"DirCom\"\nsleep 2\n";
  ASSERT_EQ(rig.runScript(script), "") << rig.screenText();
  const std::vector<std::vector<std::string>> pages = DumpedPages(rig.dumps);
  ASSERT_EQ(pages.size(), 5u) << rig.dumps;
  const std::size_t startUp = kStartUpCommands;
  ASSERT_EQ(exchanges.size(), startUp + 6) << ::testing::PrintToString(rig.commands);
  EXPECT_EQ(rig.commandsFrom(startUp), (std::vector<std::string>{"A", "A", "A", "A", "A", "i"}));

  // The message, an empty row (its CR and LF), the words, and 15 s after the last byte (the
  // block is shorter than 300 bytes) the end line and the prompt.
  const std::vector<std::vector<std::string>> shown = {
      {"** ANISO", "", " 17475", " 16706 16706 32767"},
      {"** ANISO", "", "4344", "4241 4241 FF7F"},
      {"** ANISO", "", "CDBABA.\u2588", ""},
      {"** ANISO", "", "", ""},
  };
  for (std::size_t m = 0; m < shown.size(); ++m) {
    SCOPED_TRACE(m);
    const std::vector<std::string> rows = RowsAfterEcho(pages[m], "A", 8);
    ASSERT_GE(rows.size(), 7u) << rig.dumps;
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4), shown[m]);
    // Two line ends after the data: from a row of words, or from the start of an empty row.
    const std::size_t timeRow = m < 2 ? 5 : 4;
    EXPECT_EQ(rows[timeRow].substr(0, 7), "Time : ");
    EXPECT_NE(rows[timeRow].find(" s       Length :  27 bytes"), std::string::npos);
    EXPECT_EQ(rows[timeRow + 2], "Select command :");
    const Exchange& e = exchanges[startUp + m];
    EXPECT_NEAR(TimeOnRow(rows[timeRow]), e.first + 26.0 / 480 - e.sent + 15 - 0.1, 0.011);
  }
  // The whole block in the decimal display ends 0.1 s after its last byte; the status reply of
  // "i" too, with its time line on the message's row.
  const std::vector<std::string>& last = pages[4];
  const auto blockEnd = std::find_if(last.begin(), last.end(), [](const std::string& row) {
    return row.find("Length :  1061 bytes") != std::string::npos;
  });
  ASSERT_NE(blockEnd, last.end()) << rig.dumps;
  const Exchange& block = exchanges[startUp + 4];
  EXPECT_NEAR(TimeOnRow(*blockEnd), block.first + 1060.0 / 480 - block.sent, 0.011);
  // (The prompt after a block's end line does not end its row: the echo stands beside it.)
  const std::vector<std::string> status = RowsAfterEcho(last, "Select command : i", 3);
  ASSERT_EQ(status.size(), 3u) << rig.dumps;
  EXPECT_EQ(status[0].substr(0, 19), "** READY           ");
  EXPECT_NE(status[0].find("s     Length :  19 bytes"), std::string::npos) << status[0];
  const Exchange& reply = exchanges[startUp + 5];
  EXPECT_NEAR(TimeOnRow(status[0]), reply.first + 18.0 / 480 - reply.sent, 0.011);
  EXPECT_EQ(status[1], "");
  EXPECT_EQ(status[2], "");
  for (const std::string& row : last) EXPECT_EQ(row.find("FACTORY"), std::string::npos) << row;
  // Back at the service screen from its entry; nothing went to the bridge for F11.
  EXPECT_NE(rig.row(1).find("SERV"), std::string::npos);
  EXPECT_EQ(rig.pc().screen().keyLabel(5), "DirCom");
}

TEST(RomisServiceScreen, UnlabelledKeysDoNothing) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtService) +
                          "key F1\nkey F2\nkey F3\nkey F4\nkey F7\nkey F8\nsleep 5\n"
                          "expect \"DirCom\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStartUpCommands), std::vector<std::string>{});
}

// F10 leaves with "R" and a second's wait: a key pressed meanwhile starts nothing inside it (the
// terminal would wait for its mode there, the main screen would never come).
TEST(RomisServiceScreen, LeavingTakesNoOtherKeyOnTheWay) {
  for (const char* key : {"F5", "F11", "F6"}) {
    SCOPED_TRACE(key);
    RomisRig rig;
    ASSERT_EQ(rig.runScript(std::string(kAtService) + "key F10\nkey " + key +
                            "\nwait \"MAIN\"\nsleep 3\nexpect \"MAIN\"\n"),
              "")
        << rig.screenText();
    EXPECT_EQ(rig.commandsFrom(kStartUpCommands), std::vector<std::string>{"R"});
  }
}

}  // namespace
}  // namespace romis
