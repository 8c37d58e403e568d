#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <thread>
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

bool Has(const std::vector<int>& signals, int signal) {
  return std::find(signals.begin(), signals.end(), signal) != signals.end();
}

// Every signal whose default action ends the process is one kind or the other; the kinds are
// apart, and the signals that only stop or are ignored by default are in neither.
TEST(TerminationSignals, EverySignalThatWouldEndTheProcessIsTaken) {
  const std::vector<int>& requests = TerminationSignals::RequestSignals();
  const std::vector<int>& crashes = TerminationSignals::CrashSignals();
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                     SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT}) {
    EXPECT_TRUE(Has(requests, signal)) << signal;
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) EXPECT_TRUE(Has(requests, signal));
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    EXPECT_TRUE(Has(crashes, signal)) << signal;
    EXPECT_FALSE(Has(requests, signal)) << signal;
  }
  for (int signal :
       {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU, SIGSTOP, SIGKILL}) {
    EXPECT_FALSE(Has(requests, signal) || Has(crashes, signal)) << signal;
  }
}

// The real signals: each request becomes the termination event at the next service point.
TEST(TerminationSignals, EachRequestSignalBecomesTheEvent) {
  VirtualPc v;
  TerminationSignals signals(v.pc);
  int runs = 0;
  v.pc.events().bind(Events::Termination(), [&] { ++runs; });
  v.pc.events().setState(Events::Termination(), TrapState::kOn);
  for (int signal : TerminationSignals::RequestSignals()) {
    const int before = runs;
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_EQ(runs, before);  // nothing runs inside the signal handler
    v.pc.service();
    EXPECT_EQ(runs, before + 1) << signal;
  }
  EXPECT_THROW(TerminationSignals second(v.pc), std::runtime_error);
}

// The lost display is a request of its own, made on another thread (the display's), as a
// signal handler makes one.
TEST(TerminationSignals, ALostDisplayIsARequestToEndFromAnyThread) {
  EXPECT_FALSE(TerminationSignals::Request(TerminationSignals::kDisplayLost));  // none installed
  VirtualPc v;
  TerminationSignals signals(v.pc);
  int runs = 0;
  v.pc.events().bind(Events::Termination(), [&] { ++runs; });
  v.pc.events().setState(Events::Termination(), TrapState::kOn);
  std::atomic<bool> requested{false};
  std::thread display(
      [&] { requested = TerminationSignals::Request(TerminationSignals::kDisplayLost); });
  display.join();
  EXPECT_TRUE(requested);
  EXPECT_EQ(runs, 0);
  // The real clock wakes for it, as for a signal.
  RealClock clock;
  clock.block(clock.now() + 3600, {&signals});
  v.pc.service();
  EXPECT_EQ(runs, 1);
}

TEST(TerminationSignalsDeathTest, ALostDisplayThatNothingTakesEndsWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        VirtualPc v;
        TerminationSignals signals(v.pc);
        TerminationSignals::Request(TerminationSignals::kDisplayLost);
        v.pc.service();
        ::_exit(0);
      },
      ::testing::ExitedWithCode(1), "connection to the display is lost");
}

// A signal that has a handler of someone else's when the object comes is left to it.
int gOwnHandlerRuns = 0;
extern "C" void OwnHandler(int) {
  ++gOwnHandlerRuns;
}

TEST(TerminationSignals, ASignalWithSomeoneElsesHandlerIsLeftToIt) {
  struct sigaction own {};
  own.sa_handler = OwnHandler;
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGPROF, &own, &before);
  {
    VirtualPc v;
    TerminationSignals signals(v.pc);
    v.pc.events().setState(Events::Termination(), TrapState::kOn);
    ASSERT_EQ(::raise(SIGPROF), 0);
    v.pc.service();
    EXPECT_EQ(gOwnHandlerRuns, 1);
    EXPECT_FALSE(v.pc.events().latched(Events::Termination()));
  }
  struct sigaction after {};
  ::sigaction(SIGPROF, &before, &after);
  EXPECT_EQ(after.sa_handler, OwnHandler);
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
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGPIPE, SIGRTMIN}) {
    EXPECT_EXIT(
        {
          rlimit none{};
          ::setrlimit(RLIMIT_CORE, &none);  // SIGQUIT's default action dumps a core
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

// Dispositions come back when the object goes, the crash signals' too, and the alternate stack
// it gave the thread.
TEST(TerminationSignals, RestoresThePreviousHandlers) {
  for (int signal : {SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
    struct sigaction before {};
    ::sigaction(signal, nullptr, &before);
    stack_t stackBefore{};
    ::sigaltstack(nullptr, &stackBefore);
    {
      VirtualPc v;
      TerminationSignals signals(v.pc);
      struct sigaction during {};
      ::sigaction(signal, nullptr, &during);
      EXPECT_NE(during.sa_handler, before.sa_handler) << signal;
      stack_t stackDuring{};
      ::sigaltstack(nullptr, &stackDuring);
      EXPECT_FALSE(stackDuring.ss_flags & SS_DISABLE);
    }
    struct sigaction after {};
    ::sigaction(signal, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << signal;
    stack_t stackAfter{};
    ::sigaltstack(nullptr, &stackAfter);
    EXPECT_EQ(stackAfter.ss_flags & SS_DISABLE, stackBefore.ss_flags & SS_DISABLE);
  }
  VirtualPc v;
  TerminationSignals again(v.pc);  // a new one may be installed
}

}  // namespace
}  // namespace platform
