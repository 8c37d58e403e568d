// POSIM's start-up against the simulated bridge: the commands in order, the first contact and
// the firmware check with their ends, the files it needs.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/tests/once_when.h"
#include "posim/tests/posim_rig.h"

namespace posim {
namespace {

using testing::FaultOn;
using testing::kAtMain;
using testing::kStartUpCommands;
using testing::PosimRig;
using testing::TextOn;

// The script only waits for the warning and presses no key, so the rows are checked while the
// prompt still stands. The rows pin what the screen holds at that moment, such as the field reply
// on row 4 and the key prompt on row 23.
TEST(PosimStartUp, SendsItsCommandsInOrderAndWarnsOfThePlasticCylinder) {
  PosimRig rig;
  ASSERT_EQ(rig.runScript("timeout 120\nwait \"Press any key to continue\"\n"), "")
      << rig.screenText();
  EXPECT_EQ(rig.commands, kStartUpCommands);
  EXPECT_TRUE(rig.shows("Warning: The plastic cylinder must be installed in the coil !"));
  EXPECT_EQ(rig.row(23).substr(0, 25), "Press any key to continue");
  EXPECT_EQ(rig.row(3).substr(0, 14), "** AUTO RANGE ");
  EXPECT_EQ(rig.row(4).substr(0, 23), "** FIELD SET  H=300 A/m");
  // The zeroing line shows the reply of the "R" after it.
  EXPECT_EQ(rig.row(5).substr(0, 14), "** AUTO RANGE ");
  EXPECT_FALSE(rig.shows("Zeroing in progress"));

  // A second rig is driven past the warning to the main screen. Its command list is the same one,
  // so neither passing the warning nor drawing the main screen may send anything more.
  PosimRig main;
  ASSERT_EQ(main.runScript(std::string(kAtMain) + "sleep 1\n"), "") << main.screenText();
  EXPECT_EQ(main.commands, kStartUpCommands);
  EXPECT_NE(main.row(1).find("MAIN    300 A/m"), std::string::npos) << main.row(1);
}

TEST(PosimStartUp, AKeyTypedAheadAnswersTheWarningAtOnce) {
  PosimRig rig;
  // Typed during the zeroing: POSIM does not drop it, so the warning passes without a wait.
  rig.keys().at(9.0, platform::KeyEvent::Character('x'));
  // In these tests run() gives -1 where start-up succeeds and 0 where the program ends through its
  // abort prompt. The status alone therefore tells the two outcomes apart.
  EXPECT_EQ(rig.run(), -1);
  EXPECT_NE(rig.row(1).find("MAIN"), std::string::npos) << rig.screenText();
}

// A wrong text in reply to the first command ends the program at once. Only "t" may have been
// sent, so neither the firmware query nor a field command follows a refused contact.
TEST(PosimStartUp, TheRotatorsContactReplyIsRefused) {
  simulator::Config config;
  config.faults.push_back(TextOn("t", 1, "** BELT ENABLE"));
  PosimRig rig(config);
  // The key answers the abort prompt, without which the program would stay there. It is set late
  // so that the error page is complete before the key arrives.
  rig.keys().at(600, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  // The label takes 21 characters and the reply 14, so the 38 compared include three blanks after
  // the reply. That shows the reply padded to 17 characters with nothing left over behind it.
  EXPECT_EQ(rig.row(2).substr(0, 38), "Unexpected message : ** BELT ENABLE   ");
  EXPECT_TRUE(rig.shows("F A T A L   E R R O R "));
  EXPECT_TRUE(rig.shows("Press any key to abort program "));
  // The advice to switch off belongs to a silent line, tested below. Here the instrument did
  // answer, so the advice must stay away.
  EXPECT_FALSE(rig.shows("Switch off"));
  EXPECT_EQ(rig.commands, (std::vector<std::string>{"t"}));
}

TEST(PosimStartUp, SilenceAtFirstContactNamesThePortBeforeTheKeyPrompt) {
  simulator::Config config;
  config.faults.push_back(FaultOn("t", simulator::FaultKind::kSilence));
  PosimRig rig(config);
  rig.keys().at(600, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  // One copy of the screen serves all the searches, so the two positions found can be compared
  // with each other. A smaller position means the text stands earlier on the screen.
  const std::string screen = rig.screenText();
  const std::size_t advice = screen.find("Switch off and on QMB-4 and run POSIM again");
  const std::size_t prompt = screen.find("Press any key to abort program ");
  EXPECT_NE(screen.find("####  RS-232  COMMUNICATION  ERROR"), std::string::npos) << screen;
  EXPECT_NE(screen.find("For change edit the file POSIM.SAV"), std::string::npos) << screen;
  ASSERT_NE(advice, std::string::npos) << screen;
  EXPECT_LT(advice, prompt) << screen;
}

// Pins both ends of the accepted range, 38 and 900, and the values just outside, 37 and 901. The
// number is built from two pieces: "02 03" gives 2 + 12 x 3 = 38, and "01 75" gives 1 + 12 x 75 =
// 901. The refused cases also fix which of the two advice lines appears.
TEST(PosimStartUp, FirmwareBounds) {
  struct Case {
    const char* pieces;  // characters 11-12 and 14-15: low + 12 x high
    bool accepted;
    const char* advice;
  } cases[] = {
      {"02 03", true, ""},                                                             // 38
      {"00 75", true, ""},                                                             // 900
      {"01 03", false, "For QMB-3 instrument use GIRMO ver.4.0"},                      // 37
      {"11 00", false, "For QMB-3 sold before year 2001 use GIRMO ver.3.1 or lower"},  // 11
      {"01 75", false, "For QMB-3 sold before year 2001 use GIRMO ver.3.1 or lower"},  // 901
  };
  for (const Case& c : cases) {
    simulator::Config config;
    // The leading text must stay ten characters long, blanks included, so that the pieces start at
    // character 11. A shorter or longer prefix would shift the digits out of the places the check
    // reads.
    config.versionText = std::string("QMB-4S    ") + c.pieces + " SIMULATED";
    PosimRig rig(config);
    rig.keys().at(600, platform::KeyEvent::Character(' '));
    const int status = rig.run();
    if (c.accepted) {
      EXPECT_EQ(status, -1) << c.pieces;
      EXPECT_EQ(rig.commands, kStartUpCommands) << c.pieces;
      continue;
    }
    EXPECT_EQ(status, 0) << c.pieces;
    EXPECT_TRUE(rig.shows("Instrument EPROM version is not compatible with program version."))
        << c.pieces << "\n"
        << rig.screenText();
    EXPECT_TRUE(rig.shows(c.advice)) << c.pieces << "\n" << rig.screenText();
    EXPECT_TRUE(rig.shows("Press any key to abort program ")) << c.pieces;
    // A refused version stops the program right after the query, before any command that touches
    // the field.
    EXPECT_EQ(rig.commands, (std::vector<std::string>{"t", "XV"})) << c.pieces;
  }
}

TEST(PosimStartUp, AShortFirmwareReplyEndsWithinTheExchangesLimit) {
  simulator::Config config;
  simulator::Fault f = FaultOn("XV", simulator::FaultKind::kLength);
  // The count is set before the push because the list keeps its own copy of the fault; a later
  // change to f would not reach it.
  f.count = 40;
  config.faults.push_back(f);
  PosimRig rig(config);
  rig.keys().at(600, platform::KeyEvent::Character(' '));
  EXPECT_EQ(rig.run(), 0);
  EXPECT_TRUE(rig.shows("####  RS-232  COMMUNICATION  ERROR")) << rig.screenText();
  EXPECT_TRUE(rig.shows("QMB-4S")) << rig.screenText();  // what came
  // Without a limit the program would still wait for the rest of the reply.
  EXPECT_EQ(rig.commands, (std::vector<std::string>{"t", "XV"}));
}

// Unlike a wrong reply to the first contact, an error text in reply to "Z" is not fatal. The full
// command list must still be sent and the warning still reached.
TEST(PosimStartUp, AZeroingErrorBlinksAndTheStartGoesOn) {
  simulator::Config config;
  config.faults.push_back(TextOn("Z", 1, "E7 ZEROING ERROR"));
  PosimRig rig(config);
  ASSERT_EQ(rig.runScript("timeout 120\nwait \"Press any key to continue\"\n"), "")
      << rig.screenText();
  EXPECT_EQ(rig.commands, kStartUpCommands);
  EXPECT_TRUE(rig.shows("Warning: The plastic cylinder"));
  const std::size_t beeps =
      std::count_if(rig.machine.speaker().sounds().begin(), rig.machine.speaker().sounds().end(),
                    [](const auto& s) { return s.beep; });
  // Title, <CTRL+Q>, three for the zeroing error, the warning.
  EXPECT_EQ(beeps, 5u);
}

// With record 6 set to 1 the start-up sends the same commands as without it, so manual entry skips
// neither the contact nor the zeroing.
TEST(PosimStartUp, ManualEntryStillNeedsTheBridge) {
  PosimRig rig;
  rig.putRecord(6, " 1", "MANUAL ENTRY");
  ASSERT_EQ(rig.runScript(std::string(testing::kAtMain)), "") << rig.screenText();
  EXPECT_EQ(rig.commands, kStartUpCommands);
}

// Each name gets a fresh rig with only that file removed, so the message must name the file that
// is really absent. The empty command list shows that both files are needed before the first
// contact.
TEST(PosimStartUp, MissingFilesEndWithTheirMessage) {
  for (const char* name : {"PAFA.SAV", "POSIM.SAV"}) {
    PosimRig rig;
    std::filesystem::remove(rig.file(name));
    rig.keys().at(30, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0) << name;
    EXPECT_TRUE(rig.shows(std::string("####  MISSING FILE  ") + name)) << rig.screenText();
    EXPECT_TRUE(rig.shows("Press any key to abort program ")) << name;
    EXPECT_TRUE(rig.commands.empty()) << name;
  }
}

// The title line and `rows` copies of a seeded row, and what follows them.
std::string CalibrationWithRows(PosimRig& rig, int rows, const std::string& tail = "") {
  // Relies on the seeded file using CRLF line ends and closing with one after its last row. Asking
  // for 20 rows drops the last one; asking for 22 gives all 21 and then the last one again.
  const std::string original = rig.read("CALQMB4M.SAV");
  const std::size_t titleEnd = original.find("\r\n") + 2;
  std::string bytes = original.substr(0, titleEnd);
  std::size_t at = titleEnd;
  for (int i = 0; i < rows; ++i) {
    std::size_t end = original.find("\r\n", at);
    // The backward search starts at size - 3 to pass over the closing CRLF, so it finds the line
    // end before the last row. The copy then leaves the position at the end of the file again, and
    // each further row comes through here too.
    if (end == std::string::npos) {
      // Past the 21st row: repeat the last one.
      at = original.rfind("\r\n", original.size() - 3) + 2;
      end = original.size() - 2;
    }
    bytes += original.substr(at, end + 2 - at);
    at = end + 2;
  }
  return bytes + tail;
}

// Too few and too many rows are both refused, whether the extra row repeats the last one or holds
// other values. Blank lines after the 21st row do not count as rows.
TEST(PosimStartUp, TheCalibrationTableMustHoldExactlyTwentyOneRows) {
  struct Case {
    int rows;
    const char* tail;
    bool accepted;
  } cases[] = {{20, "", false},
               {22, "", false},
               {21, "", true},
               {21, "\r\n  \r\n", true},
               {21, "999  999.9  1.0 F\r\n", false}};
  for (const Case& c : cases) {
    PosimRig rig;
    // The argument is built before the write happens, so the helper still reads the seeded table
    // and not the altered one.
    rig.write("CALQMB4M.SAV", CalibrationWithRows(rig, c.rows, c.tail));
    rig.keys().at(600, platform::KeyEvent::Character(' '));
    const int status = rig.run();
    const std::string what = std::to_string(c.rows) + " rows, tail '" + c.tail + "'";
    if (c.accepted) {
      EXPECT_EQ(status, -1) << what << "\n" << rig.screenText();
      continue;
    }
    EXPECT_EQ(status, 0) << what;
    EXPECT_TRUE(rig.shows("####  MISSING OR DAMAGED FILE  CALQMB4M.SAV")) << rig.screenText();
    // Read at the start field's load, before the field is sent.
    EXPECT_EQ(rig.commands, (std::vector<std::string>{"t", "XV", "h", "R"})) << what;
  }
}

// Covers more than overflow: 1E39 is beyond a single's largest value of about 3.4E38, 4.4E999 is
// beyond even a double, and "abc" is no number. The 0 and -2 do fit a single but are refused for
// record 5.
TEST(PosimStartUp, ValuesNoSingleHoldsMakeTheSettingsFileDamaged) {
  struct Case {
    int record;
    const char* value;
  } cases[] = {{7, " 1E39"}, {4, " 4.4E999"}, {5, " 0"}, {5, "-2"}, {2, "abc"}};
  for (const Case& c : cases) {
    PosimRig rig;
    rig.putRecord(c.record, c.value, "X");
    rig.keys().at(600, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0) << c.record << c.value;
    EXPECT_TRUE(rig.shows("####  MISSING OR DAMAGED FILE  POSIM.SAV"))
        << c.record << c.value << "\n"
        << rig.screenText();
  }
}

TEST(PosimStartUp, AValueOutsideItsRangeIsNamedWithWhatItMayBe) {
  struct Case {
    int record;
    const char* value;
    // The value follows the colon directly, so " 0" shows as ": 0" and "-2" as ":-2". The record's
    // name does not come from the text written beside the value, which is "X" in these cases.
    const char* line;  // under the file's name
  } cases[] = {
      {5, " 0", "Record 5  ACT VOL : 0   allowed range : above 0"},
      {5, "-2", "Record 5  ACT VOL :-2   allowed range : above 0"},
      {1, " 7", "Record 1  COM PORT : 7   allowed range : 1 to 4"},
      {3, " 0", "Record 3  GAIN : 0   allowed range : above 0"},
      {6, " 40000", "Record 6  MANUAL ENTRY : 40000   allowed range : -32768 to 32767"},
      {7, "-1", "Record 7  SCALE :-1   allowed range : above 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    PosimRig rig;
    rig.putRecord(c.record, c.value, "X");
    rig.keys().at(600, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0);
    const int at = [&] {
      // The search stops one row short of the bottom, so the row below a match still exists. The
      // result 0 means not found, as rows count from 1.
      for (int r = 1; r < platform::kScreenRows; ++r) {
        if (rig.row(r).starts_with("####  MISSING OR DAMAGED FILE  POSIM.SAV")) return r;
      }
      return 0;
    }();
    ASSERT_NE(at, 0) << rig.screenText();
    EXPECT_TRUE(rig.row(at + 1).starts_with(c.line)) << rig.screenText();
    EXPECT_TRUE(rig.shows("Press any key to abort program")) << rig.screenText();
    EXPECT_FALSE(rig.pc().serialOpen());
    // The port is refused before a line is opened.
    if (c.record == 1) {
      EXPECT_TRUE(rig.commands.empty());
    }
  }
}

TEST(PosimStartUp, AValueReadAgainLaterIsCheckedAsAtTheStart) {
  // The volume turns 0 once the main screen has loaded the file; the ActVol key reads it afresh.
  PosimRig rig;
  // The label of key 6 is the sign that the main screen is up. Changing the record any earlier
  // would make start-up itself refuse the file, and the later read would go untested.
  platform::testing::OnceWhen edit([&] { return rig.pc().screen().keyLabel(6) == "ActVol"; },
                                   [&] { rig.putRecord(5, " 0", "ACT VOL"); });
  rig.pc().addSource(edit);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "sleep 1\nkey F6\n"
                          "wait \"####  MISSING OR DAMAGED FILE  POSIM.SAV\"\n"
                          "expect \"Record 5  ACT VOL : 0   allowed range : above 0\"\n"
                          "wait \"Press any key to abort program\"\nkey Space\nsleep 1\n"),
            "")
      << rig.screenText();
  rig.pc().removeSource(edit);
  // The check must come before the key's own page is shown, so a bad volume never gets as far as
  // being displayed.
  EXPECT_FALSE(rig.shows("Actual volume")) << rig.screenText();
  EXPECT_FALSE(rig.pc().serialOpen());
}

}  // namespace
}  // namespace posim
