/*
 * Puts keys into a virtual PC, some already waiting and some due later, then calls a console
 * function and checks its result. Time is the virtual clock's, so the tests can compare exact
 * seconds.
 */
#include "core/console.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace core {
namespace {

using platform::KeyEvent;
using platform::testing::VirtualPc;

TEST(AskYesNo, OnlyYIsYesAndTypedAheadKeysAreDropped) {
  struct Case {
    KeyEvent key;
    const char* answer;
  } cases[] = {
      {KeyEvent::Character('y'), "Y"}, {KeyEvent::Character('Y'), "Y"},
      {KeyEvent::Enter(), "N"},        {KeyEvent::Character('n'), "N"},
      {KeyEvent::Character('j'), "N"}, {KeyEvent::Function(2), "N"},
  };
  for (const Case& c : cases) {
    VirtualPc v;
    v.pc.pressKey(KeyEvent::Character('y'));  // typed before the question: dropped
    // Due at 1.0, so it comes after the waiting y is dropped. If that y counted, the four N cases
    // would answer Y.
    v.keys.at(1.0, c.key);
    EXPECT_EQ(AskYesNo(v.pc), c.answer);
    EXPECT_EQ(v.pc.screen().rowText(1).substr(0, 1), c.answer);
    EXPECT_EQ(v.pc.screen().cursor().row, 2);
  }
}

TEST(WaitAnyKey, DropsTenWaitingKeysAndTakesTheEleventh) {
  VirtualPc v;
  // Eleven keys, a to k: a to j are dropped, and k is returned without any wait, so the clock
  // stays at 0.
  for (char c = 'a'; c <= 'k'; ++c) v.pc.pressKey(KeyEvent::Character(c));
  EXPECT_EQ(WaitAnyKey(v.pc).ascii, 'k');
  EXPECT_EQ(v.clock.now(), 0.0);
}

TEST(SoundAlarm, ThreeBeepsASecondApart) {
  VirtualPc v;
  SoundAlarm(v.pc);
  ASSERT_EQ(v.speaker.sounds().size(), 3u);
  EXPECT_DOUBLE_EQ(v.speaker.sounds()[1].at, 1.0);
  EXPECT_DOUBLE_EQ(v.speaker.sounds()[2].at, 2.0);
}

}  // namespace
}  // namespace core
