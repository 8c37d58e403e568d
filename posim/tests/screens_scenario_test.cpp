// POSIM's screens driven by key scripts against the simulated bridge: the field dialogue, the
// direct-command menu, the Kill keys and what they hold, the actual volume, the help.

#include <gtest/gtest.h>

#include <filesystem>

#include "posim/tests/posim_rig.h"

namespace posim {
namespace {

using testing::FaultOn;
using testing::kAtAux;
using testing::kAtMain;
using testing::kStartUpCommands;
using testing::PosimRig;
using testing::TextOn;

// The commands from this index on are those sent after the start-up sequence, so the lists
// compared below hold just what the key script caused.
const std::size_t kStart = kStartUpCommands.size();

// True for kOn alone: a trap in any other state counts as not on, even if its label still stands
// in the key line.
bool KeyOn(PosimRig& rig, int key) {
  return rig.pc().events().state(platform::Events::FunctionKey(key)) == platform::TrapState::kOn;
}

// 451 lies just above the range and 34.9 between two field steps, so the one script covers both
// the refusal and the rounding down. The prompt must still stand a second after the refused entry.
TEST(PosimFieldDialogue, AFieldOutsideTheRangeIsAskedAgainAndALowOneIsNoted) {
  PosimRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field [2 to 450 A/m]\"\ntype \"451\\r\"\n"
                          "sleep 1\nexpect \"Enter Field\"\ntype \"34.9\\r\"\n"
                          "wait \"--> Press any key to continue\"\n"),
            "")
      << rig.screenText();
  // The whole list is compared, so this also shows that the refused 451 sent nothing to the
  // bridge.
  EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"F 14"}));  // 34 -> 30 A/m
  EXPECT_TRUE(rig.shows("For Fields lower then 10 A/m it is recommended to wait 1 hour"));
  EXPECT_TRUE(rig.shows("For Fields about 30 A/m wait 20 minutes after switching on."));
  EXPECT_EQ(rig.row(21).substr(4, 8).find(':'), 2u) << rig.row(21);  // hh:mm:ss at column 5
  EXPECT_NE(rig.row(1).find(" 30 A/m"), std::string::npos) << rig.row(1);
  // The script stops while the note still waits for its key, and the key line stays hidden until
  // then.
  EXPECT_FALSE(rig.pc().screen().keyLineShown());

  // At 40 A/m the dialogue ends without a note: no key press is scripted, yet the key line has to
  // be back.
  PosimRig high;
  ASSERT_EQ(high.runScript(std::string(kAtMain) +
                           "key F5\nwait \"Enter Field\"\ntype \"40\\r\"\nwait \" 40 A/m\"\n"
                           "sleep 1\n"),
            "")
      << high.screenText();
  EXPECT_FALSE(high.shows("Note:"));
  EXPECT_EQ(high.commandsFrom(kStart), (std::vector<std::string>{"F 19"}));
  EXPECT_TRUE(high.pc().screen().keyLineShown());
  EXPECT_EQ(high.pc().screen().keyLabel(5), " Field");
}

TEST(PosimDirectCommands, TheMenuTakesLowerCaseLetters) {
  PosimRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                          "key F8\nwait \"<Q>  Quit\"\nkey z\nwait \"Exec.time:\"\nsleep 1\n"),
            "")
      << rig.screenText();
  // The letter typed is "z" but the bridge must receive "Z".
  EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"Z"}));
  platform::Screen& screen = rig.pc().screen();
  EXPECT_EQ(screen.rowText(13).substr(23, 14), "Enter Command:");
  EXPECT_NE(screen.rowText(15).find("<Z>  Zeroing      Exec.time:  5.00 [s]"), std::string::npos)
      << screen.rowText(15);
  // The menu entry starts at column 24 like the prompt above it (index 23 of the row text); "<Z>
  // " takes five columns, which puts the "Z" of the word at 29. Attribute 0x0F is bright white on
  // black.
  EXPECT_EQ(screen.cell(15, 29).attribute, 0x0F);  // the "Z" of "Zeroing"
  EXPECT_EQ(screen.cell(19, 29).attribute, 0x0F);  // the "L" of "List"
  // The menu stays open after a command has run, so the key line is still hidden here.
  EXPECT_FALSE(screen.keyLineShown());

  // Each spelling gets a rig of its own, because the first one already leaves the menu.
  for (const char* quit : {"q", "Q"}) {
    PosimRig leave;
    ASSERT_EQ(leave.runScript(std::string(kAtAux) + "key F8\nwait \"<Q>  Quit\"\nkey " + quit +
                              "\nsleep 1\n"),
              "");
    EXPECT_FALSE(leave.shows("Enter Command:")) << quit;
    EXPECT_EQ(leave.pc().screen().keyLabel(8), " Acmd ") << quit;
    EXPECT_TRUE(leave.pc().screen().keyLineShown()) << quit;
  }
}

TEST(PosimKill, TheAuxKillSendsStopThenAutoRangeAndKeepsTheField) {
  PosimRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field\"\ntype \"40\\r\"\nwait \" 40 A/m\"\n"
                          "sleep 1\nkey F10\nwait \" AUX\"\nkey F9\nsleep 3\nwait \" AUX\"\n"),
            "")
      << rig.screenText();
  // A Kill that set the field anew would add another "F" to this list.
  EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"F 19", "S", "R"}));
  EXPECT_NE(rig.row(1).find(" 40 A/m"), std::string::npos) << rig.row(1);
  EXPECT_TRUE(KeyOn(rig, 9));
}

TEST(PosimKill, TheMainKillRestoresTheFieldChosenLast) {
  // The service combination taken during the low-field note's key wait leaves 30 A/m set while
  // 300 A/m is still the field chosen last.
  PosimRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field\"\ntype \"30\\r\"\n"
                          "wait \"--> Press any key to continue\"\nkey Alt+Shift+J\n"
                          "wait \"SERV\"\nkey F10\nwait \"MAIN\"\nexpect \" 30 A/m\"\n"
                          "key F9\nsleep 3\nwait \"MAIN    300 A/m\"\n"),
            "")
      << rig.screenText();
  // In order: the dialogue sets 30 A/m, leaving the service screen sends "R", and the Kill sends
  // "S" and then sets 300 A/m again.
  EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"F 14", "R", "S", "F 150"}));

  // Here the field set is already the one chosen last, so the Kill sends "S" and no field command.
  PosimRig plain;
  ASSERT_EQ(plain.runScript(std::string(kAtMain) + "key F9\nsleep 3\nwait \"MAIN\"\n"), "");
  EXPECT_EQ(plain.commandsFrom(kStart), (std::vector<std::string>{"S"}));
}

TEST(PosimKill, KeysPressedDuringTheRecoveryExchangeDoNothing) {
  simulator::Config config;
  // The long "R" keeps the recovery running while F8 and "z" arrive, about 0.5 s and 1 s after the
  // Kill; the 10 s sleep then outlasts it.
  config.actionTimes["R"] = 5.0;
  PosimRig rig(config);
  ASSERT_EQ(
      rig.runScript(std::string(kAtAux) + "key F9\nsleep 0.5\nkey F8\nsleep 0.5\nkey z\nsleep 10\n"
                                          "wait \" AUX\"\n"),
      "")
      << rig.screenText();
  // Had F8 been kept for later, the menu would have opened after the recovery and "z" could have
  // sent a "Z".
  EXPECT_FALSE(rig.shows("Enter Command:")) << rig.screenText();
  EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"S", "R"}));
  EXPECT_TRUE(KeyOn(rig, 8));  // back once the recovery has finished
}

TEST(PosimFatalEnd, OnlyTheKeyThatEndsTheProgramIsTaken) {
  for (const char* key : {"F10", "F8", "Alt+Shift+J"}) {
    simulator::Config config;
    // Occurrences count from the start of the program: two "R" go out before the script's own
    // keys, so the Kill sends the third.
    config.faults.push_back(FaultOn("R", simulator::FaultKind::kSilence, 3));  // the AUX Kill's
    PosimRig rig(config);
    ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                            "key F9\nwait \"No message received\"\nsleep 0.5\nkey " + key +
                            "\nsleep 30\nexpect \"No message received\"\n"),
              "")
        << key << "\n"
        << rig.screenText();
    // On a live AUX screen F8 would open the command menu and the combination the service screen;
    // neither may appear, and the message must still stand 30 s after the key.
    EXPECT_FALSE(rig.shows("SERV")) << key;
    EXPECT_FALSE(rig.shows("Enter Command:")) << key;
    EXPECT_FALSE(rig.pc().serialOpen()) << key;  // the program has ended
    EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"S", "R"})) << key;
  }
}

TEST(PosimActualVolume, AVolumeOfZeroOrBelowIsAskedAgain) {
  PosimRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F6\nwait \"Any changes [Y/N]\"\n"
                          "expect \"Actual volume                ccm\"\nkey y\ntype \"0\\r\"\n"
                          "sleep 1\ntype \"-3\\r\"\nsleep 1\ntype \"12.5\\r\"\nwait \"12.50\"\n"
                          "sleep 2\n"),
            "")
      << rig.screenText();
  // The fifth record of 50 characters, at offset 200: 5 for the value, 20 blanks, 7 for the name,
  // 15 blanks, then the bar, carriage return and line feed.
  EXPECT_EQ(rig.read("POSIM.SAV").substr(4 * 50, 50),
            " 12.5" + std::string(20, ' ') + "ACT VOL" + std::string(15, ' ') + "|\r\n");
}

TEST(PosimHelp, TheHelpTextAndItsAbsence) {
  PosimRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) + "key F7\nwait \"P O S I M   -   HELP\"\n"
                                                 "key Esc\nsleep 1\nwait \"MAIN\"\n"),
            "")
      << rig.screenText();
  EXPECT_TRUE(rig.pc().screen().keyLineShown());
  EXPECT_EQ(rig.pc().screen().keyLabel(7), " Help ");

  PosimRig missing;
  // The file has to be gone before the script starts the program and asks for help.
  std::filesystem::remove(missing.file("POSIM.HLP"));
  ASSERT_EQ(missing.runScript(std::string(kAtAux) +
                              "key F7\nwait \"####  MISSING FILE  POSIM.HLP\"\nsleep 3\n"
                              "wait \"MAIN\"\n"),
            "")
      << missing.screenText();
  // The key was pressed on the AUX screen, but after the warning the program goes to the main
  // screen, whose first key is " 15dir".
  EXPECT_EQ(missing.pc().screen().keyLabel(1), " 15dir");
}

TEST(PosimServiceScreen, EnteredByItsCombinationAndLeftWithAutoRange) {
  PosimRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key Alt+Shift+J\nwait \"SERV\"\nexpect \"6  Lst\"\nkey F10\n"
                          "sleep 2\nwait \"MAIN\"\n"),
            "")
      << rig.screenText();
  // Entering the service screen sends nothing; the single "R" belongs to leaving it.
  EXPECT_EQ(rig.commandsFrom(kStart), (std::vector<std::string>{"R"}));
}

TEST(PosimAuxScreen, BulkAtAnUncalibratedStepIsRefused) {
  PosimRig rig;
  // The script never changes the field, so the step marked must be the one in force after
  // start-up; marking another would not provoke the refusal.
  rig.markUncalibrated(18);  // 300 A/m
  ASSERT_EQ(rig.runScript(std::string(kAtAux) +
                          "key F1\nwait \"Execute CALIBRATION before measurement\"\nsleep 5\n"
                          "wait \"1 Bulk\"\n"),
            "")
      << rig.screenText();
  // The refusal comes before any exchange with the bridge, and the AUX screen is offered again.
  EXPECT_EQ(rig.commandsFrom(kStart), std::vector<std::string>{});
}

}  // namespace
}  // namespace posim
