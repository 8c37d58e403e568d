// ROMIS's screens driven by key scripts against the simulated bridge: the soft keys' states,
// Stop and Kill, the direct-command menu, the field dialogue.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "romis/tests/romis_rig.h"

namespace romis {
namespace {

using testing::RomisRig;

// Plays key scripts through the whole program and then reads the key line, the screen rows and the
// commands the bridge got. A script waits for a text before it presses the next key, so that the
// key meets the screen it is meant for; runScript gives "" when the script ran to its end. Label
// and KeyOn look at two separate things, the text on the key line and the trap that lets the key
// act. Two wake sources hook into the program's waits, one to measure the stack and one to damage
// a file in mid-run.
std::string Label(RomisRig& rig, int key) {
  return rig.pc().screen().keyLabel(key);
}
bool KeyOn(RomisRig& rig, int key) {
  return rig.pc().events().state(platform::Events::FunctionKey(key)) == platform::TrapState::kOn;
}

// A full 80-column row, so equality means that nothing at all is left on it.
const std::string kBlankRow(80, ' ');

constexpr const char* kAtMain = "timeout 120\nwait \"MAIN\"\n";

TEST(RomisMainScreen, FieldOrEvalFollowsTheDoneMeasurements) {
  RomisRig rig;
  // The key line shows the number and then the label, so "1" and " *Ax1" read "1 *Ax1". The star
  // comes when the job is done, which makes this also the wait for the measurement's end.
  std::string script = std::string(kAtMain) + "expect \"5 Field\"\nkey F1\nwait \"1 *Ax1\"\n";
  ASSERT_EQ(rig.runScript(script), "") << rig.screenText();
  EXPECT_EQ(Label(rig, 5), "      ");
  EXPECT_FALSE(KeyOn(rig, 5));
  EXPECT_EQ(Label(rig, 1), " *Ax1");

  RomisRig all;
  ASSERT_EQ(all.runScript(std::string(kAtMain) +
                          "key F1\nwait \"1 *Ax1\"\nkey F2\nwait \"2 *Ax2\"\nkey F3\n"
                          "wait \"3 *Ax3\"\nkey F4\nwait \"4*TSus3\"\n"),
            "")
      << all.screenText();
  EXPECT_EQ(Label(all, 5), " Eval ");
  EXPECT_TRUE(KeyOn(all, 5));
  // The result rows of the three axes and the total susceptibility.
  for (int row : {5, 7, 9}) EXPECT_NE(all.row(row).find("E-0"), std::string::npos) << row;
  EXPECT_NE(all.row(15).find("E-03"), std::string::npos) << all.screenText();
}

// Up/down is disabled through the direct-command menu, which F8 opens on the Aux screen. The
// effect is checked on the Aux screen, then after the return to the main screen, and last after
// each of two menu entries that undo it.
TEST(RomisMainScreen, DisabledUpDownTakesTheMeasuringKeysAway) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F10\nwait \" AUX\"\nkey F8\nwait \"Enter Command:\"\nkey B\n"
                          "wait \"DISABLED\"\nkey Q\nsleep 1\n"),
            "");
  EXPECT_FALSE(KeyOn(rig, 3));
  EXPECT_FALSE(KeyOn(rig, 4));
  EXPECT_EQ(Label(rig, 3), " ");
  EXPECT_TRUE(KeyOn(rig, 1));  // Bulk stays
  // The menu's letter is not the command: B sends "h", and leaving the menu with Q sends nothing
  // after it.
  EXPECT_EQ(rig.commands.back(), "h");

  RomisRig main;
  ASSERT_EQ(main.runScript(std::string(kAtMain) +
                           "key F10\nwait \" AUX\"\nkey F8\nwait \"Enter Command:\"\nkey B\n"
                           "wait \"DISABLED\"\nkey Q\nsleep 1\nkey F10\nwait \"MAIN\"\nsleep 1\n"),
            "");
  for (int key = 1; key <= 4; ++key) {
    EXPECT_FALSE(KeyOn(main, key)) << key;
    EXPECT_EQ(Label(main, key), " ") << key;
  }

  for (const char* bringBack : {"E", "i"}) {
    RomisRig back;
    ASSERT_EQ(back.runScript(std::string(kAtMain) +
                             "key F10\nwait \" AUX\"\nkey F8\nwait \"Enter Command:\"\nkey B\n"
                             "wait \"DISABLED\"\nkey " +
                             bringBack +
                             "\nsleep 5\nkey Q\nsleep 1\nkey F10\nwait \"MAIN\"\n"
                             "sleep 1\n"),
              "")
        << bringBack;
    EXPECT_TRUE(KeyOn(back, 1)) << bringBack;
    EXPECT_EQ(Label(back, 4), " TSus3") << bringBack;
    EXPECT_EQ(back.commands.back(), "i") << bringBack;
  }
}

// F2 is left to finish, then F1 is stopped once "Error %" shows that it is under way. F8 acts as
// Stop only during the job; on the idle main screen it is off.
TEST(RomisMainScreen, StopDuringAJobClearsOnlyThatJob) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F2\nwait \"2 *Ax2\"\nkey F1\nwait \"Error %\"\nsleep 2\n"
                          "key F8\nwait \"Setting position\"\nsleep 5\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(Label(rig, 2), " *Ax2");
  EXPECT_EQ(Label(rig, 1), "  Ax1");
  EXPECT_EQ(rig.row(5), kBlankRow);
  EXPECT_NE(rig.row(7), kBlankRow);  // axis 2's result stays
  EXPECT_EQ(rig.row(23), kBlankRow);
  EXPECT_EQ(rig.row(24), kBlankRow);
  const std::vector<std::string> tail(rig.commands.end() - 3, rig.commands.end());
  // "A" is the measurement under way, "S" stops it and "i" sets the bridge up again, with nothing
  // sent in between.
  EXPECT_EQ(tail, (std::vector<std::string>{"A", "S", "i"}));
}

// Unlike Stop, Kill also throws away finished jobs: axis 3 was done, and both its star and its row
// 9 are gone. No measurement runs here, yet "S" is still sent before "i".
TEST(RomisMainScreen, KillOnTheIdleScreenSendsStopAndInitAndClearsEverything) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) + "key F3\nwait \"3 *Ax3\"\nkey F9\n"
                                                 "wait \"Setting position\"\nsleep 5\n"),
            "");
  const std::vector<std::string> tail(rig.commands.end() - 2, rig.commands.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"S", "i"}));
  EXPECT_EQ(Label(rig, 3), "  Ax3");
  EXPECT_EQ(rig.row(9), kBlankRow);
}

// The done flags and result rows last only for one visit to the main screen, so a look at the Aux
// screen costs the results shown so far.
TEST(RomisMainScreen, TheAuxScreenAndBackEntersTheMainScreenAfresh) {
  RomisRig rig;
  ASSERT_EQ(
      rig.runScript(std::string(kAtMain) + "key F1\nwait \"1 *Ax1\"\nkey F10\n"
                                           "wait \" AUX\"\nkey F10\nwait \"MAIN\"\nsleep 1\n"),
      "");
  EXPECT_EQ(Label(rig, 1), "  Ax1");
  EXPECT_EQ(rig.row(5), kBlankRow);
}

// Records how deep the waits are when they run: a screen switch that did not unwind would
// leave every later wait deeper on the stack than the first ones.
class StackDepth : public platform::WakeSource {
 public:
  // The address of this function's own frame stands for the depth of the wait that called it: the
  // same call path from the same depth gives the same address.
  void pump() override {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    depths.push_back(here);
  }
  std::vector<std::uintptr_t> depths;
};

TEST(RomisMainScreen, AThousandRoundTripsToTheAuxScreenLeaveTheStackAsItWas) {
  RomisRig rig;
  StackDepth depth;
  rig.pc().addSource(depth);
  std::string script = kAtMain;
  for (int i = 0; i < 1000; ++i) script += "key F10\nwait \" AUX\"\nkey F10\nwait \"MAIN\"\n";
  ASSERT_EQ(rig.runScript(script), "");
  rig.pc().removeSource(depth);
  // Makes sure that the slices below are worth comparing: with more than 4000 samples, a tenth is
  // at least 400.
  ASSERT_GT(depth.depths.size(), 4000u);
  // The stack grows downwards: the deepest waits of round trips 100 to 200 and of the last
  // hundred are equally deep (the start-up before them waits deeper, in its exchanges).
  const std::size_t n = depth.depths.size();
  // With 5000 samples this slice is numbers 500 to 999 and the late one 4500 to 4999.
  const auto early = std::min_element(depth.depths.begin() + n / 10, depth.depths.begin() + n / 5);
  const auto late = std::min_element(depth.depths.end() - n / 10, depth.depths.end());
  // Equality without a tolerance: even one small frame left behind per round trip would show after
  // the hundreds of trips in between.
  EXPECT_EQ(*early, *late);
}

TEST(RomisAuxScreen, TheDirectCommandMenuHighlightsEachEntrysLetter) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F10\nwait \" AUX\"\nkey F8\nwait \"<Q>  Quit\"\nkey u\n"
                          "wait \"Exec.time:\"\nsleep 1\n"),
            "");
  platform::Screen& screen = rig.pc().screen();
  // rowText counts from 0 and cell from 1: the text starts at index 23, so "<" is column 24, the
  // bracketed "u" column 25 and the "u" of "up" column 29.
  EXPECT_EQ(screen.rowText(8).substr(23, 7), "<u>  up");
  EXPECT_EQ(screen.cell(8, 29).attribute, 0x0F);  // the "u" of "up"
  // The letter in brackets keeps the normal attribute 0x07; the one inside the word is the bright
  // one, 0x0F.
  EXPECT_EQ(screen.cell(8, 25).attribute, 0x07);
  EXPECT_EQ(screen.cell(13, 33).attribute, 0x0F);  // the "B" of "disaBle"
  EXPECT_EQ(screen.cell(19, 29).attribute, 0x0F);  // the "L" of "List"
  EXPECT_NE(screen.rowText(8).find("Exec.time:  2.00 [s]"), std::string::npos) << screen.rowText(8);
  EXPECT_FALSE(screen.keyLineShown());
}

TEST(RomisAuxScreen, KillStopsTheBridgeAndSetsItUpAgainInOrder) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) + "key F10\nwait \" AUX\"\nkey F9\nsleep 10\n"), "");
  const std::vector<std::string> tail(rig.commands.end() - 3, rig.commands.end());
  // Kill on the Aux screen has an "R" between "S" and "i", which Kill on the main screen does not
  // send.
  EXPECT_EQ(tail, (std::vector<std::string>{"S", "R", "i"}));
  EXPECT_NE(rig.row(1).find(" AUX"), std::string::npos);
}

// 44 is no field step, and the dialogue settles on 40 A/m. The line used below, solved for the
// byte, gives 40 x 0.50395 - 1.2 = 18.96, so 19; for 30 A/m it gives 13.92, so 14. 500 lies above
// the limit of 450 and is asked again.
TEST(RomisField, TheFieldDialogueSendsTheStepsPotentiometerByte) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field [2 to 450 A/m]\"\ntype \"44\\r\"\n"
                          "wait \" 40 A/m\"\nsleep 1\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.commands.back(), "F 19");  // the XOFF byte, intact
  EXPECT_NEAR(rig.bridge.field(), (19 + 1.2) / 0.50395, 1e-9);
  EXPECT_EQ(rig.screenText().find("Note:"), std::string::npos);

  RomisRig low;
  ASSERT_EQ(low.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field\"\ntype \"500\\r\"\nwait \"Enter Field\"\n"
                          "type \"30\\r\"\nwait \"--> Press any key continue\"\n"),
            "")
      << low.screenText();
  EXPECT_NE(low.screenText().find("For Fields about 30 A/m wait 20 minutes"), std::string::npos);
  EXPECT_EQ(low.commands.back(), "F 14");
}

TEST(RomisField, ARefusedPotentiometerValueKeepsTheFieldTheBridgeHolds) {
  RomisRig rig;
  // Step 7 (30 A/m) with a potentiometer value the straight line does not give.
  std::ifstream in(rig.file("CALQMB4.SAV"), std::ios::binary);
  // Binary mode keeps the CR LF pairs, which the search for the first line's end and the row
  // length rely on.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Rows of 38 bytes follow the first line, so row 7 starts 6 x 38 = 228 bytes after it. Three
  // characters then replace three, which leaves the later rows where they are.
  const std::size_t row7 = bytes.find("\r\n") + 2 + 6 * 38;
  bytes.replace(row7, 3, " 99");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // script starts.
  std::ofstream(rig.file("CALQMB4.SAV"), std::ios::binary) << bytes;

  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field\"\ntype \"30\\r\"\n"
                          "wait \"### Index Field Error  7  14\"\nkey Esc\nwait \"MAIN\"\n"
                          "key F1\nwait \"1 *Ax1\"\n"),
            "")
      << rig.screenText();
  EXPECT_NE(rig.row(1).find("300 A/m"), std::string::npos) << rig.row(1);
  // Had "F 14" gone out, the bridge would hold about 30 A/m while the screen says 300.
  EXPECT_EQ(std::count(rig.commands.begin(), rig.commands.end(), "F 14"), 0);
  // The measurement ran at the field the bridge holds, with that step's gains.
  EXPECT_NEAR(rig.bridge.field(), (150 + 1.2) / 0.50395, 1e-9);
}

TEST(RomisActualVolume, AVolumeOfZeroIsAskedAgain) {
  RomisRig rig;
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F6\nwait \"Any changes [Y/N]\"\nkey y\ntype \"0\\r\"\n"
                          "sleep 1\ntype \"-3\\r\"\nsleep 1\ntype \"12.5\\r\"\nwait \"12.50\"\n"
                          "sleep 2\n"),
            "")
      << rig.screenText();
  std::ifstream in(rig.file("ROMIS.SAV"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The tenth record, at offset 9 x 50 = 450. Its 50 bytes are 5 of number, 20 blanks, 7 of label,
  // 15 blanks, the bar and CR LF.
  EXPECT_EQ(bytes.substr(9 * 50, 50),
            " 12.5" + std::string(20, ' ') + "ACT VOL" + std::string(15, ' ') + "|\r\n");
}

TEST(RomisExchange, DeviceErrorStopShowsItselfOnlyForTheTestVolume) {
  std::vector<long> beeps;
  for (float volume : {8.88888f, 10.0f}) {
    simulator::Config config;
    config.actualVolume = volume;
    simulator::Fault f;
    f.when.command = "B";
    // Only the first "B" is spoilt, so the repeat after "S" succeeds and the job still gets its
    // star.
    f.when.occurrences = {1};
    f.kind = simulator::FaultKind::kRangeWord;
    f.word = 0;
    config.faults.push_back(f);
    RomisRig rig(config);
    ASSERT_EQ(rig.runScript(std::string(kAtMain) + "key F4\nwait \"4*TSus3\"\n"), "")
        << rig.screenText();
    const std::vector<std::string> tail(rig.commands.end() - 3, rig.commands.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"B", "S", "B"}));
    beeps.push_back(std::count_if(rig.machine.speaker().sounds().begin(),
                                  rig.machine.speaker().sounds().end(),
                                  [](const auto& s) { return s.beep; }));
  }
  // Taking the difference of the two runs cancels the beeps they have in common.
  EXPECT_EQ(beeps[0], beeps[1] + 1);  // the test volume's device error beeps, the other not
}

// Both times are needed. The 0.12 s push the stop reply into a later drain, and the 4 s make the
// answer to "i" outlast the limit of a line already begun. If a piece of "** STOP" counted as the
// start of that answer, the run would end with "No termination received".
TEST(RomisExchange, ALateStopReplyDrainedBeforeACommandDoesNotEndTheProgram) {
  simulator::Config config;
  config.actionTimes["i"] = 4.0;  // longer than the 3 s a line may take once it has begun
  simulator::Fault late;
  late.when.command = "S";
  late.kind = simulator::FaultKind::kDelay;
  late.seconds = 0.12;  // the "** STOP" comes after Stop's own drain, during the next one
  config.faults.push_back(late);
  RomisRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) + "key F1\nwait \"Error %\"\nsleep 1\n"
                                                 "key F8\nwait \"Setting position\"\n"
                                                 "sleep 10\nkey F2\nwait \"2 *Ax2\"\n"),
            "")
      << rig.screenText();
  EXPECT_EQ(rig.screenText().find("No termination received"), std::string::npos);
}

// Damages a file behind the program's back at a given time, as an editor could.
class DamageFile : public platform::WakeSource {
 public:
  DamageFile(platform::Pc& pc, std::string path, double at)
      : pc_(pc), path_(std::move(path)), at_(at) {}
  void pump() override {
    if (done_ || !platform::IsDue(at_, pc_.clock().now())) return;
    // Opening for both in and out neither creates nor empties the file, so only the bytes written
    // here change.
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    // The fifth record starts at 4 x 50 = 200, and the 26 characters written stay inside its 50
    // bytes.
    f.seekp(4 * 50);
    f << "GAINA is not a number here";
    done_ = true;
  }
  // Gives the waits a time to wake for, and none once the damage is done.
  std::optional<platform::Instant> nextDue() const override {
    if (done_) return std::nullopt;
    return at_;
  }

 private:
  platform::Pc& pc_;
  std::string path_;
  double at_;
  bool done_ = false;
};

// The start-up has already read the good file. The script sleeps past the damage at 60 and then
// goes to the Aux screen and back, where the settings are loaded again and the bad record is met.
TEST(RomisSettings, ADamagedRecordAtALaterLoadEndsWithTheFilesName) {
  RomisRig rig;
  DamageFile damage(rig.pc(), rig.file("ROMIS.SAV"), 60);
  rig.pc().addSource(damage);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "sleep 60\nkey F10\nwait \" AUX\"\nkey F10\n"
                          "wait \"####  MISSING OR DAMAGED FILE  ROMIS.SAV\"\n"
                          "wait \"Press any key to abort program\"\nkey Space\nsleep 1\n"),
            "")
      << rig.screenText();
  // The abort has to close the serial port on its way out.
  EXPECT_FALSE(rig.pc().serialOpen());
  rig.pc().removeSource(damage);
}

}  // namespace
}  // namespace romis
