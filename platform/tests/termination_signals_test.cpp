#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

#include "platform/scheduled_keys.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

using testing::VirtualPc;

TEST(TerminationEvent, IsLatchedAndDispatchedLikeAnyTrap) {
  VirtualPc v;
  Events& events = v.pc.events();
  std::vector<double> ranAt;
  events.bind(Events::Termination(), [&] { ranAt.push_back(v.clock.now()); });

  EXPECT_FALSE(events.requestTermination());  // Off: nobody takes it
  v.pc.service();
  EXPECT_TRUE(ranAt.empty());

  events.setState(Events::Termination(), TrapState::kStopped);
  EXPECT_TRUE(events.requestTermination());
  EXPECT_TRUE(events.requestTermination());  // two requests before it runs are one
  v.pc.service();
  EXPECT_TRUE(ranAt.empty());  // held
  events.setState(Events::Termination(), TrapState::kOn);
  v.pc.service();
  EXPECT_EQ(ranAt.size(), 1u);
  v.pc.service();
  EXPECT_EQ(ranAt.size(), 1u);

  // Scheduled on the virtual clock, it ends a wait where it falls.
  v.keys.terminationAt(2.5);
  EXPECT_FALSE(v.pc.waitFor(10.0));
  ASSERT_EQ(ranAt.size(), 2u);
  EXPECT_DOUBLE_EQ(ranAt[1], 2.5);
  // No key reached the trap or the type-ahead buffer on the way.
  EXPECT_FALSE(v.pc.keyboard().available());
}

TEST(TerminationEvent, ScheduledWhileNothingTakesItEndsTheWait) {
  VirtualPc v;
  v.keys.terminationAt(1.0);
  EXPECT_THROW(v.pc.waitFor(10.0), EndedBySignal);
  EXPECT_DOUBLE_EQ(v.clock.now(), 1.0);
}

// The real signals: each becomes the termination event at the next service point.
TEST(TerminationSignals, EachSignalBecomesTheEvent) {
  VirtualPc v;
  TerminationSignals signals(v.pc);
  int runs = 0;
  v.pc.events().bind(Events::Termination(), [&] { ++runs; });
  v.pc.events().setState(Events::Termination(), TrapState::kOn);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const int before = runs;
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(runs, before);  // nothing runs inside the signal handler
    v.pc.service();
    EXPECT_EQ(runs, before + 1) << signal;
  }
  EXPECT_THROW(TerminationSignals second(v.pc), std::runtime_error);
}

// The real clock's poll() wakes for a signal: its pipe is among the descriptors it watches.
// (Without it this block would sleep for its hour.)
TEST(TerminationSignals, TheRealClockWakesForASignal) {
  VirtualPc v;
  TerminationSignals signals(v.pc);
  v.pc.events().setState(Events::Termination(), TrapState::kOn);
  ASSERT_EQ(::raise(SIGTERM), 0);
  RealClock clock;
  clock.block(clock.now() + 3600, {&signals});
  signals.pump();
  EXPECT_TRUE(v.pc.events().latched(Events::Termination()));
}

// While the program has not taken the event (its trap Off), the signal ends the process as it
// always did.
TEST(TerminationSignalsDeathTest, UntakenSignalsEndTheProcessByTheirDefaultAction) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    EXPECT_EXIT(
        {
          VirtualPc v;
          TerminationSignals signals(v.pc);
          ::raise(signal);
          v.pc.service();
          ::_exit(0);
        },
        ::testing::KilledBySignal(signal), "")
        << signal;
  }
}

// Dispositions come back when the object goes.
TEST(TerminationSignals, RestoresThePreviousHandlers) {
  struct sigaction before {};
  ::sigaction(SIGHUP, nullptr, &before);
  {
    VirtualPc v;
    TerminationSignals signals(v.pc);
    struct sigaction during {};
    ::sigaction(SIGHUP, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  ::sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  VirtualPc v;
  TerminationSignals again(v.pc);  // a new one may be installed
}

}  // namespace
}  // namespace platform
