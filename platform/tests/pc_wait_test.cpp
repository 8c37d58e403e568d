/*
 * Checks how waits on the virtual machine end: by a condition, a time limit, a key, or the
 * discovery that nothing more can happen. Keys and serial bytes are scheduled at given instants
 * and the clock jumps to them, so the tests compare exact times without real delay. The last test
 * covers polling for a key, which has to run pending traps first.
 */
#include <gtest/gtest.h>

#include "platform/pc.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

using testing::VirtualPc;

TEST(Wait, ALimitAcceptsAByteThatArrivesExactlyAtIt) {
  VirtualPc v;
  v.pc.openSerial(1);
  // An uneven start time makes t0 + 25.0 subject to rounding, so the limit and the arrival must
  // still compare as equal.
  v.clock.advanceTo(12.345678);
  Instant t0 = v.clock.now();
  v.device.send(t0 + 25.0, "x");
  EXPECT_TRUE(v.pc.waitFor(25.0, [&] { return v.pc.serial().waiting() > 0; }));
  EXPECT_DOUBLE_EQ(v.clock.now(), t0 + 25.0);
}

TEST(Wait, ALimitRefusesAByteOneMicrosecondLate) {
  VirtualPc v;
  v.pc.openSerial(1);
  Instant t0 = v.clock.now();
  v.device.send(t0 + 25.000001, "x");
  EXPECT_FALSE(v.pc.waitFor(25.0, [&] { return v.pc.serial().waiting() > 0; }));
  EXPECT_DOUBLE_EQ(v.clock.now(), t0 + 25.0);
}

TEST(Wait, TimeJumpsOverLongWaits) {
  VirtualPc v;
  v.pc.waitFor(9 * 3600.0);  // a furnace run's worth of waiting
  EXPECT_DOUBLE_EQ(v.clock.now(), 9 * 3600.0);
}

TEST(Wait, ConditionAlreadyTrueReturnsAtOnce) {
  VirtualPc v;
  EXPECT_TRUE(v.pc.waitFor(10.0, [] { return true; }));
  EXPECT_DOUBLE_EQ(v.clock.now(), 0.0);
}

TEST(Wait, WaitKeyTakesTheOldestKey) {
  VirtualPc v;
  v.keys.at(2.0, KeyEvent::Character('a'));
  v.keys.at(3.0, KeyEvent::Character('b'));
  EXPECT_EQ(v.pc.waitKey().ascii, 'a');
  EXPECT_DOUBLE_EQ(v.clock.now(), 2.0);
  // The b was not due until 3.0, so the second call waits again.
  EXPECT_EQ(v.pc.waitKey().ascii, 'b');
}

TEST(Wait, OnlyAKeyPressedDuringAPauseCutsItShort) {
  VirtualPc v;
  v.pc.pressKey(KeyEvent::Character('a'));  // typed before the pause
  v.keys.at(1.5, KeyEvent::Function(3));    // an untrapped function key is a key like any
  EXPECT_TRUE(v.pc.sleepOrKey(2.0));
  EXPECT_DOUBLE_EQ(v.clock.now(), 1.5);
  EXPECT_FALSE(v.pc.sleepOrKey(1.0));
  EXPECT_DOUBLE_EQ(v.clock.now(), 2.5);
  // A pause looks at the keys without reading them, so both a and F3 are still there. The second
  // pause ran its full second, from 1.5 to 2.5, although both were waiting.
  EXPECT_EQ(v.pc.keyboard().waiting(), 2u);
}

TEST(Wait, KeyCutsAPauseShortAndStaysInTheBuffer) {
  VirtualPc v;
  v.keys.at(0.4, KeyEvent::Character(' '));
  EXPECT_TRUE(v.pc.sleepOrKey(2.0));
  EXPECT_DOUBLE_EQ(v.clock.now(), 0.4);
  EXPECT_TRUE(v.pc.keyboard().available());
}

TEST(Wait, WaitingForAKeyThatNeverComesIsReported) {
  VirtualPc v;
  // No key is scheduled, so the virtual clock has no instant to jump to and the wait throws
  // instead of hanging.
  EXPECT_THROW(v.pc.waitKey(), WaitForever);
}

TEST(Wait, InkeyServicesTrapsBeforeReading) {
  VirtualPc v;
  int runs = 0;
  v.pc.events().bind(Events::FunctionKey(7), [&] { ++runs; });
  v.pc.events().setState(Events::FunctionKey(7), TrapState::kOn);
  v.pc.pressKey(KeyEvent::Function(7));
  v.pc.pressKey(KeyEvent::Character('x'));
  // F7 was pressed first, but its trap takes it out of the way, so the key returned is x.
  auto key = v.pc.inkey();
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ascii, 'x');
}

}  // namespace
}  // namespace platform
