// ROMIS under the unkind cases an operator and a bridge produce: keys pressed while an abandon
// key's recovery exchange is pending or while a fatal message stands, replies that bring no
// block, a firmware reply that never completes, a line that floods, settings no single holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "measurement_library/tzani12/settings_records.h"
#include "platform/tests/once_when.h"
#include "romis/tests/romis_rig.h"

namespace romis {
namespace {

using platform::testing::OnceWhen;

using testing::FaultOn;
using testing::RomisRig;
using testing::TextOn;

constexpr const char* kAtMain = "timeout 120\nwait \"MAIN\"\n";

bool Shows(RomisRig& rig, const std::string& text) {
  return rig.screenText().find(text) != std::string::npos;
}

TEST(RomisAbandonKeys, KeysPressedDuringTheRecoveryExchangeDoNothing) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> recovery;  // the commands after the abandon key
  };
  const Case cases[] = {
      // Main Kill: "S", then "i" takes up to 25 s; F1 or F5 pressed meanwhile.
      {"main Kill, F1", std::string(kAtMain) + "key F9\nsleep 0.5\nkey F1\nsleep 20\n", {"S", "i"}},
      {"main Kill, F5", std::string(kAtMain) + "key F9\nsleep 0.5\nkey F5\nsleep 20\n", {"S", "i"}},
      {"Stop during an axis, F2",
       std::string(kAtMain) + "key F1\nwait \"Error %\"\nsleep 1\nkey F8\nsleep 0.5\nkey F2\n"
                              "sleep 20\n",
       {"A", "S", "i"}},
      // AUX Kill: "S", "R", "i"; the direct-command menu pressed meanwhile.
      {"AUX Kill, F8",
       std::string(kAtMain) + "key F10\nwait \" AUX\"\nkey F9\nsleep 0.5\nkey F8\nsleep 0.5\n"
                              "key u\nsleep 30\n",
       {"S", "R", "i"}},
  };
  for (const Case& c : cases) {
    RomisRig rig;
    const std::size_t before = 8;  // the start-up's commands
    ASSERT_EQ(rig.runScript(c.script), "") << c.what;
    EXPECT_FALSE(Shows(rig, "F A T A L")) << c.what << "\n" << rig.screenText();
    EXPECT_EQ(rig.commandsFrom(before), c.recovery) << c.what;
    // The screen is back and its keys live.
    EXPECT_EQ(rig.pc().events().state(platform::Events::FunctionKey(9)), platform::TrapState::kOn)
        << c.what;
  }
}

TEST(RomisAbandonKeys, TheKeysComeBackOnceTheRecoveryHasFinished) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F9\nsleep 0.5\nexpect \"Setting position\"\nsleep 20\nkey F1\n"
                          "wait \"1 *Ax1\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(8), (std::vector<std::string>{"S", "i", "A"}));
}

TEST(RomisFatalEnd, OnlyTheKeyThatEndsTheProgramIsTaken) {
  struct Case {
    const char* what;
    const char* key;
  } cases[] = {{"F10", "F10"}, {"F1", "F1"}, {"F8", "F8"}, {"service", "Alt+Shift+J"}};
  for (const Case& c : cases) {
    simulator::Config config;
    // The third "i" (the Kill's recovery) is answered by a text ROMIS does not know.
    config.faults.push_back(TextOn("i", 3, "E8 BAD COOLING"));
    RomisRig rig(config);
    // (A key already waiting when the prompt comes is dropped: the press comes a moment later.)
    ASSERT_EQ(rig.runScript(std::string(kAtMain) + "key F9\nwait \"Press any key to abort\"\n" +
                            "sleep 0.5\nkey " + c.key +
                            "\nsleep 30\nexpect \"Press any key to abort\"\n"),
              "")
        << c.what << "\n"
        << rig.screenText();
    EXPECT_FALSE(Shows(rig, " AUX")) << c.what;
    EXPECT_FALSE(Shows(rig, "SERV")) << c.what;
    EXPECT_FALSE(rig.pc().serialOpen()) << c.what;  // the program has ended
    EXPECT_EQ(rig.commandsFrom(8), (std::vector<std::string>{"S", "i"})) << c.what;
  }
}

TEST(RomisFatalEnd, ACalibrationFileRemovedDuringTheRunEndsCleanlyOnAnyKey) {
  RomisRig rig;
  OnceWhen remove([&] { return Shows(rig, " AUX"); },
                  [&] { std::filesystem::remove(rig.file("CALQMB4.SAV")); });
  rig.pc().addSource(remove);
  // Back to the main screen: its settings load finds the table gone.
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F10\nwait \" AUX\"\nkey F10\n"
                          "wait \"MISSING OR DAMAGED FILE  CALQMB4.SAV\"\n"
                          "wait \"Press any key to abort program\"\nsleep 0.5\nkey F10\nsleep 5\n"),
            "")
      << rig.screenText();
  rig.pc().removeSource(remove);
  // The program ended where it stood: the message is still on the screen, no AUX screen came.
  EXPECT_TRUE(Shows(rig, "MISSING OR DAMAGED FILE  CALQMB4.SAV")) << rig.screenText();
  EXPECT_NE(rig.pc().screen().keyLabel(1), " Bulk ");
  EXPECT_FALSE(rig.pc().serialOpen());
}

TEST(RomisMeasurements, AReplyWithoutABlockIsMeasuredAgainNotTakenFromTheLastBlock) {
  simulator::Config config;
  // The second "A" (axis 2) is answered by an accepted status text and no block.
  config.faults.push_back(TextOn("A", 2, "** READY"));
  RomisRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F1\nwait \"1 *Ax1\"\nkey F2\nwait \"2 *Ax2\"\nsleep 1\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(8), (std::vector<std::string>{"A", "A", "S", "A"}));
  const std::string axis1 = rig.row(5).substr(11);
  const std::string axis2 = rig.row(7).substr(11);
  EXPECT_NE(axis1, axis2) << "axis 2 shows axis 1's numbers\n" << rig.screenText();
  EXPECT_EQ(rig.bridge.occurrences("A"), 3);
}

TEST(RomisMeasurements, TheTotalSusceptibilityComesOnlyFromABlockOfItsOwn) {
  simulator::Config config;
  config.faults.push_back(TextOn("B", 1, "** READY"));
  RomisRig rig(config);
  RomisRig plain;
  const std::string script = std::string(kAtMain) + "key F4\nwait \"4*TSus3\"\nsleep 1\n";
  ASSERT_EQ(rig.runScript(script), "") << rig.screenText();
  ASSERT_EQ(plain.runScript(script), "");
  EXPECT_EQ(rig.commandsFrom(8), (std::vector<std::string>{"B", "S", "B"}));
  // The value shown is a measured one, not minus the holder.
  EXPECT_NE(rig.row(15).find("E-03"), std::string::npos) << rig.screenText();
  EXPECT_EQ(rig.row(15), plain.row(15));
}

TEST(RomisStartUp, AFirmwareReplyThatNeverCompletesEndsAsACommunicationError) {
  simulator::Config config;
  simulator::Fault f = FaultOn("XV", simulator::FaultKind::kLength);
  f.count = 40;
  config.faults.push_back(f);
  RomisRig rig(config);
  rig.keys().at(600, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_TRUE(Shows(rig, "####  RS-232  COMMUNICATION  ERROR")) << rig.screenText();
  EXPECT_TRUE(Shows(rig, "QMB-4S")) << rig.screenText();  // what came
  EXPECT_EQ(rig.commands, (std::vector<std::string>{"e", "XV"}));
}

TEST(RomisExchange, AFloodWithoutLineFeedIsAnErrorNotAGrowingLine) {
  simulator::Config config;
  simulator::Fault f = FaultOn("u", simulator::FaultKind::kJunk);
  f.text = std::string(2000, 'x');
  config.faults.push_back(f);
  RomisRig rig(config);
  rig.keys().at(600, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_TRUE(Shows(rig, "Unexpected lenght of message")) << rig.screenText();
  EXPECT_TRUE(Shows(rig, "Lenght : 128")) << rig.screenText();
}

// Rewrites one record of ROMIS.SAV with a value the record's number text says.
void PutRecord(RomisRig& rig, int record, const std::string& valueText, const char* label) {
  std::string bytes(50, ' ');
  bytes.replace(0, valueText.size(), valueText);
  bytes.replace(25, std::string(label).size(), label);
  bytes[47] = '|';
  bytes[48] = '\r';
  bytes[49] = '\n';
  std::fstream f(rig.file("ROMIS.SAV"), std::ios::binary | std::ios::in | std::ios::out);
  f.seekp((record - 1) * 50);
  f.write(bytes.data(), 50);
}

TEST(RomisSettings, ValuesNoSingleHoldsMakeTheFileDamaged) {
  struct Case {
    const char* what;
    int record;
    const char* value;
    const char* message;
  } cases[] = {
      {"scale 1E39", 11, " 1E39", "####  MISSING OR DAMAGED FILE  ROMIS.SAV"},
      {"holder 4.4E999", 7, " 4.4E999", "####  MISSING OR DAMAGED FILE  ROMIS.SAV"},
      {"volume 0", 10, " 0", "####  MISSING OR DAMAGED FILE  ROMIS.SAV"},
      // A number, but none a port can be: refused by its range, as every other setting is.
      {"port 3000000000", 1, " 3000000000", "####  MISSING OR DAMAGED FILE  ROMIS.SAV"},
      {"port 1E39", 1, " 1E39", "####  MISSING FILE  ROMIS.SAV"},
  };
  for (const Case& c : cases) {
    RomisRig rig;
    PutRecord(rig, c.record, c.value, "X");
    rig.keys().at(600, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0) << c.what;
    EXPECT_TRUE(Shows(rig, c.message)) << c.what << "\n" << rig.screenText();
  }
}

TEST(RomisSettings, AValueOutsideItsRangeIsNamedWithWhatItMayBe) {
  struct Case {
    int record;
    const char* value;
    const char* line;  // under the file's name
  } cases[] = {
      {1, " 5", "Record 1  COM PORT : 5   allowed range : 1 to 4"},
      {1, " 0", "Record 1  COM PORT : 0   allowed range : 1 to 4"},
      {3, " 0", "Record 3  GAINB : 0   allowed range : above 0"},
      {5, "-1", "Record 5  GAINA :-1   allowed range : above 0"},
      {10, " 0", "Record 10  ACT VOL : 0   allowed range : above 0"},
      {11, " 0", "Record 11  SCALE : 0   allowed range : above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    RomisRig rig;
    PutRecord(rig, c.record, c.value, "X");
    rig.keys().at(600, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0);
    EXPECT_TRUE(Shows(rig, "####  MISSING OR DAMAGED FILE  ROMIS.SAV\n" + std::string(c.line)))
        << rig.screenText();
    EXPECT_TRUE(Shows(rig, "Press any key to abort program")) << rig.screenText();
    EXPECT_FALSE(rig.pc().serialOpen());
    // The port is refused before a line is opened; the rest before the start field is set.
    if (c.record == 1) {
      EXPECT_TRUE(rig.commands.empty());
    }
    EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "Z"), 0);
  }
}

TEST(RomisSettings, AValueReadAgainLaterIsCheckedAsAtTheStart) {
  // The volume turns 0 behind the program's back; the ActVol key reads it afresh.
  RomisRig rig;
  // Once the main screen has loaded its settings and bound its keys.
  OnceWhen edit([&] { return rig.pc().screen().keyLabel(6) == "ActVol"; },
                [&] { PutRecord(rig, 10, " 0", "ACT VOL"); });
  rig.pc().addSource(edit);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "sleep 1\nkey F6\n"
                          "wait \"####  MISSING OR DAMAGED FILE  ROMIS.SAV\"\n"
                          "expect \"Record 10  ACT VOL : 0   allowed range : above 0\"\n"
                          "wait \"Press any key to abort program\"\nsleep 0.5\nkey Space\n"
                          "sleep 1\n"),
            "")
      << rig.screenText();
  rig.pc().removeSource(edit);
  EXPECT_FALSE(Shows(rig, "Actual volume")) << rig.screenText();
  EXPECT_FALSE(rig.pc().serialOpen());
}

TEST(RomisTermination, ASignalEndsTheProgramThroughItsEndStoppingAMeasurementFirst) {
  struct Case {
    const char* what;
    double at;  // seconds after the main screen is up
    std::vector<std::string> tail;
  } cases[] = {
      {"idle on the main screen", 1, {"i"}},  // nothing sent: the last is the start-up's "i"
      {"during an axis", 3, {"A", "S"}},
  };
  for (const Case& c : cases) {
    RomisRig rig;
    OnceWhen signal([&] { return Shows(rig, "MAIN"); },
                    [&, at = c.at] { rig.keys().terminationAt(rig.pc().clock().now() + at); });
    rig.pc().addSource(signal);
    const std::string script = std::string(kAtMain) + "key F1\nsleep 60\n";
    EXPECT_EQ(rig.runScript(c.at < 2 ? std::string(kAtMain) + "sleep 60\n" : script), "") << c.what;
    rig.pc().removeSource(signal);
    EXPECT_FALSE(rig.pc().serialOpen()) << c.what;  // the program's end closed everything
    EXPECT_FALSE(rig.pc().screen().keyLineShown()) << c.what;
    const std::vector<std::string> tail(rig.commands.end() - static_cast<long>(c.tail.size()),
                                        rig.commands.end());
    EXPECT_EQ(tail, c.tail) << c.what;
  }
}

TEST(RomisExchange, ALineThatNeverFallsQuietEndsAsACommunicationError) {
  simulator::Config config;
  simulator::Fault babble = FaultOn("R", simulator::FaultKind::kBabble);
  babble.seconds = 30;
  babble.text = "~";
  config.faults.push_back(babble);
  RomisRig rig(config);
  rig.keys().at(900, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_TRUE(Shows(rig, "####  RS-232  COMMUNICATION  ERROR")) << rig.screenText();
  // It gave up after the drain's limit, long before the noise would have stopped.
  EXPECT_EQ(rig.commands.back(), "R");
}

TEST(RomisWriteErrors, AFullDiskLeavesTheSettingsAsTheyWereAndTheProgramRunning) {
  RomisRig rig;
  std::string before;
  {
    std::ifstream in(rig.file("ROMIS.SAV"), std::ios::binary);
    before.assign(std::istreambuf_iterator<char>(in), {});
  }
  rig.machine.files().failWrites("ROMIS.SAV");
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F6\nwait \"Any changes\"\nkey Y\nsleep 0.5\ntype \"7.5\\r\"\n"
                          "wait \"CANNOT WRITE FILE  ROMIS.SAV\"\nexpect \"Disk full\"\n"
                          "wait \"Press any key to continue\"\nsleep 0.5\nkey Space\n"
                          "wait \"MAIN\"\nsleep 1\n"),
            "")
      << rig.screenText();
  std::string after;
  {
    std::ifstream in(rig.file("ROMIS.SAV"), std::ios::binary);
    after.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(rig.pc().screen().keyLabel(9), " Kill ")
      << rig.screenText();  // the main screen runs on
}

TEST(RomisFatalEnd, APafaFileDamagedDuringTheRunEndsWithItsName) {
  RomisRig rig;
  OnceWhen damage([&] { return Shows(rig, " AUX"); },
                  [&] {
                    std::fstream f(rig.file("PAFA.SAV"),
                                   std::ios::binary | std::ios::in | std::ios::out);
                    f.seekp(8);  // record 2, P2
                    f.write("   1E+39", 8);
                  });
  rig.pc().addSource(damage);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) + "key F10\nwait \" AUX\"\nkey F10\n"
                                                 "wait \"MISSING OR DAMAGED FILE  PAFA.SAV\"\n"),
            "")
      << rig.screenText();
  rig.pc().removeSource(damage);
}

}  // namespace
}  // namespace romis
