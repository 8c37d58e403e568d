/*
 * Exercises event traps on a simulated PC with its own clock, plus the jump from one screen to
 * another out of nested waits. Each trap test binds a handler to a trap, gives the trap a state,
 * feeds in a key or serial byte, and then lets the handler run by waiting or by calling service().
 * The state at the moment of the press decides whether the press is latched for the handler or
 * left in the keyboard queue.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

using testing::VirtualPc;

TEST(EventTraps, LatchedKeyFiresDuringAWait) {
  VirtualPc v;
  std::vector<double> ranAt;
  v.pc.events().bind(Events::FunctionKey(1), [&] { ranAt.push_back(v.clock.now()); });
  v.pc.events().setState(Events::FunctionKey(1), TrapState::kOn);
  v.keys.at(1.0, KeyEvent::Function(1));
  EXPECT_FALSE(v.pc.waitFor(5.0));
  // One run stamped 1.0 shows the handler ran when the key came, not at the end of the five-second
  // wait.
  ASSERT_EQ(ranAt.size(), 1u);
  EXPECT_DOUBLE_EQ(ranAt[0], 1.0);
  EXPECT_FALSE(v.pc.keyboard().available());
}

TEST(EventTraps, HeldKeyFiresWhenTurnedOn) {
  VirtualPc v;
  int runs = 0;
  TrapId f5 = Events::FunctionKey(5);
  v.pc.events().bind(f5, [&] { ++runs; });
  v.pc.events().setState(f5, TrapState::kStopped);
  v.keys.at(1.0, KeyEvent::Function(5));
  // The press at 1.0 is latched but not run, since the trap is stopped; it never reaches the
  // keyboard queue either.
  v.pc.waitFor(3.0);
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(v.pc.events().latched(f5));
  v.pc.events().setState(f5, TrapState::kOn);
  v.pc.service();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(v.pc.keyboard().available());
}

TEST(EventTraps, KeyPressedWhileOffIsAnOrdinaryKey) {
  VirtualPc v;
  int runs = 0;
  TrapId f2 = Events::FunctionKey(2);
  v.pc.events().bind(f2, [&] { ++runs; });
  v.keys.at(1.0, KeyEvent::Function(2));
  v.pc.waitFor(2.0);
  // Turning the trap on later does not claim a key that is already queued.
  v.pc.events().setState(f2, TrapState::kOn);
  v.pc.waitFor(1.0);
  EXPECT_EQ(runs, 0);
  auto key = v.pc.keyboard().read();
  ASSERT_TRUE(key);
  // The length is given because the text starts with NUL; without it the string would be built
  // empty.
  EXPECT_EQ(key->text(), std::string("\0<", 2));  // NUL and scan code 60
}

TEST(EventTraps, TurningOffDropsALatchedPress) {
  VirtualPc v;
  int runs = 0;
  TrapId f3 = Events::FunctionKey(3);
  v.pc.events().bind(f3, [&] { ++runs; });
  v.pc.events().setState(f3, TrapState::kStopped);
  v.pc.pressKey(KeyEvent::Function(3));
  // Off discards the latched press, so switching back on leaves service() nothing to run.
  v.pc.events().setState(f3, TrapState::kOff);
  v.pc.events().setState(f3, TrapState::kOn);
  v.pc.service();
  EXPECT_EQ(runs, 0);
}

TEST(EventTraps, HandlersOwnTrapIsHeldWhileItRunsAndOnAfterwards) {
  VirtualPc v;
  std::vector<std::string> log;
  TrapId f1 = Events::FunctionKey(1);
  v.pc.events().bind(f1, [&] {
    log.push_back("start " + std::to_string(static_cast<int>(v.clock.now())));
    EXPECT_EQ(v.pc.events().state(f1), TrapState::kStopped);
    v.pc.waitFor(2.0);  // a second F1 comes in meanwhile: latched, not nested
    log.push_back("end");
  });
  v.pc.events().setState(f1, TrapState::kOn);
  v.keys.at(1.0, KeyEvent::Function(1));
  v.keys.at(2.0, KeyEvent::Function(1));
  v.pc.waitFor(10.0);
  // The first run waits from 1 to 3, and the F1 pressed at 2 starts only then. Nesting would have
  // put "start 2" ahead of the first "end".
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end", "start 3", "end"}));
  EXPECT_EQ(v.pc.events().state(f1), TrapState::kOn);
}

TEST(EventTraps, HandlerThatTurnsItsTrapOffLeavesItOff) {
  VirtualPc v;
  TrapId f4 = Events::FunctionKey(4);
  // The handler's own choice must outlast the automatic return to on that follows a handler.
  v.pc.events().bind(f4, [&] { v.pc.events().setState(f4, TrapState::kOff); });
  v.pc.events().setState(f4, TrapState::kOn);
  v.pc.pressKey(KeyEvent::Function(4));
  v.pc.service();
  EXPECT_EQ(v.pc.events().state(f4), TrapState::kOff);
}

// Only the running handler's own trap is held: F1's wait lasts from 1 to 6, so F2 at 2 runs inside
// it, before -1 is logged.
TEST(EventTraps, OtherTrapsFireInsideAHandler) {
  VirtualPc v;
  std::vector<int> order;
  v.pc.events().bind(Events::FunctionKey(1), [&] {
    order.push_back(1);
    v.pc.waitFor(5.0);
    order.push_back(-1);
  });
  v.pc.events().bind(Events::FunctionKey(2), [&] { order.push_back(2); });
  v.pc.events().setSoftKeys(TrapState::kOn);
  v.keys.at(1.0, KeyEvent::Function(1));
  v.keys.at(2.0, KeyEvent::Function(2));
  v.pc.waitFor(10.0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, -1}));
}

TEST(EventTraps, ChordsHonourModifiersAndLockStates) {
  VirtualPc v;
  int service = 0, quit = 0;
  // This chord demands NumLock on and accepts either CapsLock state, so two of the three
  // Alt+Shift+J presses match.
  KeyChord altShiftJ{scan::kJ, true, false, true, KeyChord::Lock::kOn, KeyChord::Lock::kAny};
  KeyChord ctrlQ{scan::kQ, false, true, false};
  TrapId j = v.pc.events().addKeyTrap(altShiftJ);
  TrapId q = v.pc.events().addKeyTrap(ctrlQ);
  v.pc.events().bind(j, [&] { ++service; });
  v.pc.events().bind(q, [&] { ++quit; });
  v.pc.events().setState(j, TrapState::kOn);
  v.pc.events().setState(q, TrapState::kOn);

  KeyEvent withoutNum = KeyEvent::AltShift('J');
  KeyEvent withNum = withoutNum;
  withNum.numLock = true;
  KeyEvent withNumAndCaps = withNum;
  withNumAndCaps.capsLock = true;
  KeyEvent ctrlQWithCaps = KeyEvent::Ctrl('q');
  ctrlQWithCaps.capsLock = true;

  v.pc.pressKey(withoutNum);
  v.pc.pressKey(withNum);
  // Serviced after each matching press, so the count of 2 does not depend on how two presses
  // latched together would be treated.
  v.pc.service();
  v.pc.pressKey(withNumAndCaps);
  v.pc.service();
  v.pc.pressKey(KeyEvent::Character('q'));
  v.pc.pressKey(ctrlQWithCaps);
  v.pc.service();
  EXPECT_EQ(service, 2);
  EXPECT_EQ(quit, 1);
  EXPECT_EQ(v.pc.keyboard().waiting(), 2u);  // Alt+Shift+J without NumLock, and the plain q
}

TEST(EventTraps, SerialArrivalLatchesOnlyWhileArmed) {
  VirtualPc v;
  v.pc.openSerial(1);
  int arrivals = 0;
  TrapId com = Events::SerialArrival();
  v.pc.events().bind(com, [&] {
    v.pc.events().setState(com, TrapState::kOff);  // as the byte-arrival handler does
    ++arrivals;
  });
  v.device.send(1.0, "A");
  v.pc.waitFor(2.0);
  EXPECT_EQ(arrivals, 0);  // disarmed: no event
  v.pc.events().setState(com, TrapState::kOn);
  v.device.send(3.0, "BC");
  v.pc.waitFor(2.0);
  EXPECT_EQ(arrivals, 1);
  // The handler reads nothing, so "A", which raised no event, and "BC" are all still waiting.
  EXPECT_EQ(v.pc.serial().waiting(), 3u);
}

// The value handed to Abandon, which Trampoline passes to the next call of the screen function.
enum class Screen { kMain, kAux };

TEST(Abandoning, ResumesNothingAndKeepsTheStackFlat) {
  VirtualPc v;
  TrapId f1 = Events::FunctionKey(1);
  TrapId f10 = Events::FunctionKey(10);
  int entries = 0;
  int resumed = 0;
  std::vector<const void*> frames;
  constexpr int kRoundTrips = 10000;

  // Each screen waits; F1's handler waits in turn, and F10 abandons from inside that nested
  // handler: neither the handler nor the screen's wait may ever be resumed.
  auto run = [&](Screen screen) {
    // The address of this local stands for the stack depth: if abandoned screens piled up, later
    // entries would get other addresses. It is only compared, never read through.
    int marker = 0;
    frames.push_back(&marker);
    ++entries;
    // The one normal return, which ends the Trampoline: 10000 entries are abandoned and entry
    // 10001 stops here.
    if (entries > kRoundTrips) return;
    v.pc.events().bind(f1, [&] {
      // The condition is never true and the time has no limit, so an abandon is the only way out
      // of this wait.
      v.pc.waitUntil(kForever, [] { return false; });
      ++resumed;
    });
    // Bound anew on each entry, because the handler carries a copy of the current screen to pick
    // the other one.
    v.pc.events().bind(
        f10, [screen] { Abandon(screen == Screen::kMain ? Screen::kAux : Screen::kMain); });
    v.pc.events().setState(f1, TrapState::kOn);
    v.pc.events().setState(f10, TrapState::kOn);
    // F1 has to come first, so that F10 arrives while F1's handler is waiting.
    v.keys.then(KeyEvent::Function(1), 0.05);
    v.keys.then(KeyEvent::Function(10), 0.05);
    v.pc.waitUntil(kForever, [] { return false; });
    ++resumed;
  };
  Trampoline(Screen::kMain, run);

  EXPECT_EQ(entries, kRoundTrips + 1);
  EXPECT_EQ(resumed, 0);
  for (const void* f : frames) ASSERT_EQ(f, frames.front());
  // The traps held by the abandoned handlers are on again.
  EXPECT_EQ(v.pc.events().state(f1), TrapState::kOn);
  EXPECT_EQ(v.pc.events().state(f10), TrapState::kOn);
}

}  // namespace
}  // namespace platform
