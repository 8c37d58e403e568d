#include "platform/emergency_words.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial.h"
#include "platform/termination_signals.h"
#include "platform/tests/virtual_pc.h"

#if defined(__SANITIZE_ADDRESS__)
#define QMB_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QMB_TEST_ASAN 1
#endif
#endif

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Short pauses, so a test waits a fraction of a second; the programs' own are longer.
const EmergencyWords kWords = {{"S", 0.05}, {"H", 0.2}, {"0000", 0}};

class EmergencyWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slavePath_ = ::ptsname(master_);
  }
  void TearDown() override {
    ArmEmergencyWords(-1, {});
    if (master_ >= 0) ::close(master_);
  }

  // The bytes that came through, each with the seconds since `t0` at which it was read, until
  // `done` says so and nothing more comes for a moment.
  struct Arrival {
    char byte;
    double at;
  };
  std::vector<Arrival> readMaster(Clock::time_point t0, const std::function<bool()>& done) {
    std::vector<Arrival> got;
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      const bool finished = done();
      if (::poll(&p, 1, finished ? 100 : 20) <= 0) {
        if (finished || SecondsSince(t0) > 20) break;
        continue;
      }
      char buf[64];
      const ssize_t k = ::read(master_, buf, sizeof buf);
      if (k <= 0) {
        if (finished) break;
        continue;
      }
      for (ssize_t i = 0; i < k; ++i) got.push_back({buf[i], SecondsSince(t0)});
    }
    return got;
  }
  static std::string Text(const std::vector<Arrival>& arrivals) {
    std::string s;
    for (const Arrival& a : arrivals) s.push_back(a.byte);
    return s;
  }
  // Whether byte `index` came no sooner than `pauses` seconds after `t0`, the moment before the
  // words began. A busy machine only makes the reader later, never the bytes earlier, so this
  // holds however loaded it is (a gap between two readings would not: a late first reading
  // shortens it).
  static bool NotBefore(const std::vector<Arrival>& arrivals, std::size_t index, double pauses) {
    constexpr double kClockSlack = 0.005;
    return arrivals[index].at >= pauses - kClockSlack;
  }

  int master_ = -1;
  std::string slavePath_;
};

TEST_F(EmergencyWordsTest, GoToThePortWithTheirPausesAndNothingElseAfterThem) {
  PosixSerialPort port(slavePath_);
  EXPECT_EQ(EmergencyWordsDescriptor(), -1);
  port.setEmergencyWords(kWords);
  EXPECT_EQ(port.emergencyWords(), kWords);
  EXPECT_NE(EmergencyWordsDescriptor(), -1);

  const auto t0 = Clock::now();
  std::atomic<bool> wrote{false};
  std::atomic<bool> done{false};
  std::thread crash([&] {
    wrote = WriteEmergencyWords();
    // Whatever the program still writes afterwards is cut off: the words are the last thing
    // the far end hears.
    port.write("H0040");
    done = true;
  });
  const std::vector<Arrival> got = readMaster(t0, [&] { return done.load(); });
  crash.join();
  EXPECT_TRUE(wrote);
  EXPECT_GE(SecondsSince(t0), 0.25);
  ASSERT_EQ(Text(got), "SH0000");
  EXPECT_TRUE(NotBefore(got, 1, 0.05));        // "H" after the pause that follows "S"
  EXPECT_TRUE(NotBefore(got, 2, 0.05 + 0.2));  // the digits after the one that follows "H"
  // Written once: they are disarmed now.
  EXPECT_EQ(EmergencyWordsDescriptor(), -1);
  EXPECT_FALSE(WriteEmergencyWords());
}

TEST_F(EmergencyWordsTest, ThePortClosingDisarmsThem) {
  {
    PosixSerialPort port(slavePath_);
    port.setEmergencyWords(kWords);
  }
  EXPECT_EQ(EmergencyWordsDescriptor(), -1);
  EXPECT_FALSE(WriteEmergencyWords());
  // Empty words disarm too.
  PosixSerialPort port(slavePath_);
  port.setEmergencyWords(kWords);
  port.setEmergencyWords({});
  EXPECT_EQ(EmergencyWordsDescriptor(), -1);
}

TEST(EmergencyWords, WhatTheFixedStorageCannotHoldIsRefused) {
  EXPECT_THROW(ArmEmergencyWords(1, EmergencyWords(kMaxEmergencySteps + 1, {"x", 0})),
               std::invalid_argument);
  EXPECT_THROW(ArmEmergencyWords(1, {{std::string(kMaxEmergencyStepBytes + 1, 'x'), 0}}),
               std::invalid_argument);
  EXPECT_THROW(ArmEmergencyWords(1, {{"x", -1}}), std::invalid_argument);
  EXPECT_THROW(ArmEmergencyWords(1, {{"x", 11}}), std::invalid_argument);
  EXPECT_THROW(ArmEmergencyWords(-1, {{"x", 0}}), std::invalid_argument);
  EXPECT_EQ(EmergencyWordsDescriptor(), -1);
  // The simulated line keeps them for the tests, and arms nothing.
  testing::VirtualPc v;
  testing::FakeDevice device;
  SimulatedPort simulated(v.clock, device);
  simulated.setEmergencyWords(kWords);
  EXPECT_EQ(simulated.emergencyWords(), kWords);
  EXPECT_EQ(EmergencyWordsDescriptor(), -1);
}

// How a crash is brought about in the child.
enum class Crash { kRaise, kNullWrite, kTrap, kAbort, kStackOverflow };

[[gnu::noinline]] int Recurse(int depth) {
  volatile char filler[1024];
  filler[0] = static_cast<char>(depth);
  volatile int deeper = depth + 1;
  if (deeper < 0) return 0;  // never: the stack runs out first
  return Recurse(deeper) + filler[0];
}

// Whether the sanitizer build's AddressSanitizer reports this signal itself (its handler was
// there before ours, and runs after the words).
bool AsanReports(int signal) {
#ifdef QMB_TEST_ASAN
  return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE;
#else
  (void)signal;
  return false;
#endif
}

struct CrashCase {
  int signal;
  Crash how;
  const char* name;
};

// A process with the termination signals installed and the words armed on a pseudo-terminal
// dies by each crash signal: the words come out on the line, with their pauses, and the process
// dies as the signal would have it (killed by it; in the sanitizer build, where the sanitizer
// takes SIGSEGV, SIGBUS and SIGFPE, by its report).
TEST_F(EmergencyWordsTest, EveryCrashSignalSendsThemThenDiesAsTheSignalWould) {
  const std::vector<CrashCase> cases = {
      {SIGSEGV, Crash::kNullWrite, "SIGSEGV (a write through a null pointer)"},
      {SIGSEGV, Crash::kStackOverflow, "SIGSEGV (a stack overflow)"},
      {SIGSEGV, Crash::kRaise, "SIGSEGV (sent)"},
      {SIGBUS, Crash::kRaise, "SIGBUS"},
      {SIGFPE, Crash::kRaise, "SIGFPE"},
      {SIGILL, Crash::kTrap, "SIGILL (a trap instruction)"},
      {SIGABRT, Crash::kAbort, "SIGABRT (abort)"},
      {SIGTRAP, Crash::kRaise, "SIGTRAP"},
      {SIGSYS, Crash::kRaise, "SIGSYS"},
  };
  testing::VirtualPc v;  // made here, so its directory goes with the test and not with a child
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string errPath = ::testing::TempDir() + "/crash-" + std::to_string(::getpid());
    const auto t0 = Clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit none{};
      ::setrlimit(RLIMIT_CORE, &none);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      TerminationSignals signals(v.pc);
      PosixSerialPort port(slavePath_);
      port.setEmergencyWords(kWords);
      switch (c.how) {
        case Crash::kRaise:
          ::raise(c.signal);
          break;
        case Crash::kNullWrite: {
          volatile int* volatile nowhere = nullptr;
          *nowhere = 1;
          break;
        }
        case Crash::kTrap:
          __builtin_trap();
        case Crash::kAbort:
          std::abort();
        case Crash::kStackOverflow:
          Recurse(0);
          break;
      }
      ::_exit(99);  // still here: the signal did not end the process
    }
    int status = 0;
    bool ended = false;
    const std::vector<Arrival> got = readMaster(t0, [&] {
      if (!ended) ended = ::waitpid(child, &status, WNOHANG) == child;
      return ended;
    });
    if (!ended) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "the child did not end";
    }
    std::ifstream errFile(errPath);
    std::stringstream err;
    err << errFile.rdbuf();
    ::unlink(errPath.c_str());

    ASSERT_EQ(Text(got), "SH0000") << "status " << status << ": " << err.str();
    EXPECT_TRUE(NotBefore(got, 2, 0.05 + 0.2));
    if (AsanReports(c.signal)) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_NE(WEXITSTATUS(status), 0);
      EXPECT_NE(err.str().find("AddressSanitizer"), std::string::npos) << err.str();
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << err.str();
      EXPECT_EQ(WTERMSIG(status), c.signal) << err.str();
    }
  }
}

}  // namespace
}  // namespace platform
