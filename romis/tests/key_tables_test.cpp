// ROMIS's soft keys as a pure function of its state: labels and which keys are on.

#include <gtest/gtest.h>

#include "core/tests/key_table_checks.h"
#include "platform/tests/virtual_pc.h"
#include "romis/screens.h"

namespace romis {
namespace {

using core::testing::ExpectKeys;
using Expected = core::testing::ExpectedKeys;

// Checks the key tables and the profile as plain values: a state record is filled in by hand and
// the result of the function under test compared, with no key pressed and no bridge involved. The
// screen tests expect ten labels with ten on/off flags, F1 first, for given done flags and up/down
// state. The profile tests read the reply time limits and the holder limits.
TEST(RomisKeyTables, TheMainScreenFollowsTheDoneJobsAndTheUpDownState) {
  struct Case {
    const char* what;
    // Indexed by key number, 1 to 4; entry 0 is false in every case. Key 5 depends on all four:
    // "Field" with none done, blank and off with some done, "Eval" with all done.
    std::array<bool, 5> done;
    // False blanks and turns off keys 1 to 4 even where a job is done: the last case has entry 1
    // set, yet no "*Ax1" shows.
    bool upDown;
    Expected keys;
  } cases[] = {
      {"nothing done",
       {},
       true,
       {{"  Ax1", "  Ax2", "  Ax3", " TSus3", " Field", "ActVol", " Help ", " ", " Kill ", " Aux "},
        {true, true, true, true, true, true, true, false, true, true}}},
      {"axis 2 done",
       {false, false, true, false, false},
       true,
       {{"  Ax1", " *Ax2", "  Ax3", " TSus3", "      ", "ActVol", " Help ", " ", " Kill ", " Aux "},
        {true, true, true, true, false, true, true, false, true, true}}},
      {"all four done",
       {false, true, true, true, true},
       true,
       {{" *Ax1", " *Ax2", " *Ax3", "*TSus3", " Eval ", "ActVol", " Help ", " ", " Kill ", " Aux "},
        {true, true, true, true, true, true, true, false, true, true}}},
      {"up/down disabled",
       {false, true, false, false, false},
       false,
       {{" ", " ", " ", " ", "      ", "ActVol", " Help ", " ", " Kill ", " Aux "},
        {false, false, false, false, false, true, true, false, true, true}}},
  };
  for (const Case& c : cases) {
    platform::testing::VirtualPc v;
    RomisState state(v.pc);
    state.doneFlags = c.done;
    state.upDownEnabled = c.upDown;
    ExpectKeys(MainScreenKeys(state), c.keys, c.what);
  }
}

TEST(RomisKeyTables, TheAuxScreenOffersCalAndHolOnlyWithUpDown) {
  for (bool upDown : {true, false}) {
    platform::testing::VirtualPc v;
    RomisState state(v.pc);
    state.upDownEnabled = upDown;
    const char* cal = upDown ? "  Cal " : " ";
    const char* hol = upDown ? "  Hol " : " ";
    ExpectKeys(
        AuxScreenKeys(state),
        {{" Bulk ", " CStd ", cal, hol, " Orpar", " Anfac", " Help ", " ACmd ", " Kill ", " Main "},
         {true, true, upDown, upDown, true, true, true, true, true, true}},
        upDown ? "enabled" : "disabled");
    const core::KeyTable keys = AuxScreenKeys(state);
    // The handlers stay in place when keys 3 and 4 are off, so whether a key may act is told by
    // its enabled flag and not by its having a handler.
    for (int n : {1, 2, 3, 4}) EXPECT_TRUE(keys[n].handler) << n;
  }
}

TEST(RomisKeyTables, TheServiceScreenHasEveryKeyOnAndAnUnlabelledF11) {
  platform::testing::VirtualPc v;
  RomisState state(v.pc);
  const core::KeyTable keys = ServiceScreenKeys(state);
  ExpectKeys(keys,
             {{"      ", "      ", "      ", "      ", "DirCom", "  Lst ", "      ", "      ",
               " Kill ", " Main "},
              {true, true, true, true, true, true, true, true, true, true}},
             "service");
  // Key 11 lies outside the ten entries that the expected table holds, so it is checked by itself.
  EXPECT_TRUE(keys[11].enabled);
  // DirCom, Lst, Kill, Main and the factory calibration act; the blank keys only return.
  for (int n = 1; n <= 11; ++n) {
    const bool acts = n == 5 || n == 6 || n == 9 || n == 10 || n == 11;
    EXPECT_EQ(static_cast<bool>(keys[n].handler), acts) << n;
  }
}

// Outside a measurement the limits come in three sizes, 5, 15 and 25 s. While measuring, the
// shorter ones tried here rise to 25 s, so kUp goes from 5 to 25.
TEST(RomisProfile, ReplyTimeLimitsPerCommandAndWhileMeasuring) {
  using measurement::Command;
  struct Case {
    Command command;
    bool measuring;
    double seconds;
  } cases[] = {
      {Command::kInitialise, false, 25}, {Command::kStop, false, 25},
      {Command::kBulk, false, 25},       {Command::kAnisotropy, false, 25},
      {Command::kZero, false, 25},       {Command::kUp, false, 5},
      {Command::kDown, false, 5},        {Command::kAutoRange, false, 15},
      {Command::kHaltUpDown, false, 15}, {Command::kContactRotator, false, 15},
      {Command::kVersion, false, 15},    {Command::kUp, true, 25},
      {Command::kDown, true, 25},        {Command::kAutoRange, true, 25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RomisProfile().exchange.timeouts.of(c.command, c.measuring), c.seconds)
        << measurement::Encode(measurement::BridgeCommand::Of(c.command)) << " " << c.measuring;
  }
}

// The holder limits a measurement accepts, and the flag a rated step gets.
TEST(RomisProfile, CalibrationValues) {
  const core::CalibrationProfile& c = RomisProfile().calibration;
  EXPECT_EQ(c.ratedFlag, 'F');
  // The exact comparison needs float literals: -20e-6 as a double is another number than the float
  // nearest to it.
  EXPECT_EQ(c.lowestHolder, -20e-6f);
  EXPECT_EQ(c.highestHolder, 5e-6f);
  // The lower limit itself is accepted; 0.1e-6 beyond it is not.
  EXPECT_TRUE(core::HolderWithinLimits(-20e-6f, c));
  EXPECT_FALSE(core::HolderWithinLimits(-20.1e-6f, c));
}

}  // namespace
}  // namespace romis
