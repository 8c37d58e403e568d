#include "platform/printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/termination_signals.h"
#include "platform/tests/test_files.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

TEST(Printer, LinesEndInCrLfAndTabCountsColumnsFromOne) {
  testing::StringPrinter p;
  p.print("ab");
  p.tab(5);
  p.print("c");
  p.newline();
  p.tab(3);
  p.print("xyz");
  p.tab(2);  // already passed: next line
  p.print("d");
  p.formFeed();
  // After ab the column is 3, so tab(5) adds two blanks. After xyz it is 6, so tab(2) ends the
  // line and adds one.
  EXPECT_EQ(p.bytes, "ab  c\r\n  xyz\r\n d\f");
  EXPECT_EQ(p.column(), 1);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(FilePrinter, AppendsEveryPageToItsFile) {
  testing::TempDir dir;
  FilePrinter printer(dir.file("lpt1.out"));
  printer.print("page one");
  printer.formFeed();
  printer.print("two");
  printer.newline();
  FilePrinter again(dir.file("lpt1.out"));
  again.print("three");
  std::ifstream in(dir.file("lpt1.out"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "page one\ftwo\r\nthree");
  EXPECT_TRUE(printer.idle());
  EXPECT_EQ(printer.takeFailure(), std::nullopt);
}

// A file that cannot be written is said, not lost without a word; the printer goes on with the
// next page once it can.
TEST(FilePrinter, AFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  FilePrinter printer(dir.file("no such directory/lpt1.out"));
  printer.print("lost");
  printer.formFeed();
  EXPECT_TRUE(printer.idle());
  EXPECT_EQ(printer.takeFailure(), "Path not found");
  EXPECT_EQ(printer.takeFailure(), std::nullopt);  // said once
}

// --- Printers that block ----------------------------------------------------------------------
//
// These run real processes on the real clock: a printer that blocks the program would hang the
// test, so each runs in a child process that is killed when it has not ended after a bound, and
// the test fails instead.

// How the child ends.
enum ChildEnd : int {
  kReturned = 10,            // the wait for the printer came back
  kEndedByTermination = 42,  // the termination request's handler ran inside the wait
  kEndedByKey = 43,          // a key's handler ran inside the wait
  kTimedOut = -1,            // still running at the bound: killed
};

struct Ended {
  int how;
};

// Runs `body` in a child and gives back its exit status (kTimedOut when it had not ended after
// `seconds`). The child writes a byte to the descriptor it is given when it is ready for
// `whenReady`, which the parent then runs with the child's process id.
int RunBounded(const std::function<int(int ready)>& body, double seconds,
               const std::function<void(pid_t)>& whenReady = {}) {
  int ready[2];
  if (::pipe(ready) != 0) return -2;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    // What the child leaves running (a spooler that never exits, until its alarm) must not hold
    // the test's output open.
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    int status = 1;
    try {
      status = body(ready[1]);
    } catch (...) {
      status = 2;
    }
    ::_exit(status);
  }
  ::close(ready[1]);
  const RealClock clock;
  const Instant bound = clock.now() + seconds;
  bool ended = false;
  while (!ended) {
    const int left = static_cast<int>(std::ceil((bound - clock.now()) * 1000));
    if (left <= 0) break;
    pollfd fd{ready[0], POLLIN, 0};
    if (::poll(&fd, 1, left) <= 0) continue;
    char byte;
    const ssize_t n = ::read(ready[0], &byte, 1);
    if (n == 1 && whenReady) whenReady(child);
    if (n == 0) ended = true;  // the child has gone: its end of the pipe is closed
  }
  ::close(ready[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended) return kTimedOut;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

// The machine a program runs on where printing is concerned: the real clock, the printer given,
// the termination signals as the program's end, and Ctrl+Q as a key that ends it too. Each byte
// that comes on `keys` is a press of Ctrl+Q, as a display would deliver it.
class RealPc : public WakeSource {
 public:
  RealPc(Printer& printer, int keys = -1)
      : files_(dir_.path), pc_(clock_, files_, speaker_, printer, {}), keys_(keys) {
    pc_.addSource(*this);
    Events& events = pc_.events();
    events.bind(Events::Termination(), [] { throw Ended{kEndedByTermination}; });
    events.setState(Events::Termination(), TrapState::kOn);
    const TrapId quit = events.addKeyTrap(KeyChord{scan::kQ, false, true, false});
    events.bind(quit, [] { throw Ended{kEndedByKey}; });
    events.setState(quit, TrapState::kOn);
  }
  ~RealPc() override { pc_.removeSource(*this); }
  Pc& pc() { return pc_; }

  void pump() override {
    char byte;
    pollfd fd{keys_, POLLIN, 0};
    while (keys_ >= 0 && ::poll(&fd, 1, 0) == 1 && ::read(keys_, &byte, 1) == 1) {
      pc_.pressKey(KeyEvent::Ctrl('q'));
    }
  }
  int pollFd() const override { return keys_; }

 private:
  TempDir dir_;
  RealClock clock_;
  Files files_;
  SilentSpeaker speaker_;
  Pc pc_;
  TerminationSignals signals_{pc_};
  int keys_;
};

// A page as the programs print one.
void PrintPage(Printer& printer) {
  printer.print("   A12B     ANISOTROPY OF SUSCEPTIBILITY");
  printer.newline();
  printer.formFeed();
  printer.newline();
}

// A directory holding an `lp` that runs `script` (a shell script's body), put first on PATH.
void FakeSpooler(const TempDir& dir, const std::string& script) {
  const std::string lp = dir.file("lp");
  WriteFile(lp, "#!/bin/sh\n" + script + "\n");
  ::chmod(lp.c_str(), 0755);
  ::setenv("PATH", (dir.path + ":/usr/bin:/bin").c_str(), 1);
}

// The printer the child prints with: a FIFO that nobody reads, or a spooler that never exits
// (which says when it has started, in the file `started`).
struct BlockingPrinter {
  const char* what;
  std::function<std::unique_ptr<Printer>(const TempDir&, double limit)> make;
  bool spooler;
};

const BlockingPrinter kBlockingPrinters[] = {
    {"LPT1 a FIFO nobody reads",
     [](const TempDir& dir, double limit) -> std::unique_ptr<Printer> {
       ::mkfifo(dir.file("lpt1").c_str(), 0644);
       return std::make_unique<FilePrinter>(dir.file("lpt1"), limit);
     },
     false},
    {"an lp that never exits",
     [](const TempDir& dir, double limit) -> std::unique_ptr<Printer> {
       FakeSpooler(dir, "echo $$ > \"" + dir.file("started") + "\"\nexec sleep 600");
       return std::make_unique<SpoolerPrinter>(limit);
     },
     true},
};

// Waits (as a program does, a short wait at a time: nothing wakes the wait for a file) until the
// fake spooler runs.
bool SpoolerStarted(Pc& pc, const TempDir& dir) {
  for (int i = 0; i < 500; ++i) {
    if (testing::Exists(dir.file("started"))) return true;
    pc.waitFor(0.01);
  }
  return false;
}

// While the printer takes nothing, the program stays live: a key and the termination request
// (SIGTERM) reach their handlers inside the wait for the printer.
TEST(PrinterThatBlocks, KeysAndTheTerminationRequestStayLive) {
  struct Poke {
    const char* what;
    ChildEnd expected;
  } pokes[] = {{"SIGTERM", kEndedByTermination}, {"Ctrl+Q", kEndedByKey}};
  for (const BlockingPrinter& kind : kBlockingPrinters) {
    for (const Poke& poke : pokes) {
      SCOPED_TRACE(std::string(kind.what) + ", " + poke.what);
      int keys[2];
      ASSERT_EQ(::pipe(keys), 0);
      const int end = RunBounded(
          [&](int ready) {
            ::close(keys[1]);
            TempDir dir;
            // A limit far beyond the test's bound; the spooler's own alarm ends it soon after.
            std::unique_ptr<Printer> printer = kind.make(dir, 2.0);
            RealPc machine(*printer, keys[0]);
            PrintPage(*printer);
            if (kind.spooler && !SpoolerStarted(machine.pc(), dir)) return 4;
            if (::write(ready, "r", 1) != 1) return 3;
            try {
              machine.pc().finishPrinting();
            } catch (const Ended& e) {
              return e.how;
            }
            return static_cast<int>(kReturned);
          },
          10.0,
          [&](pid_t child) {
            if (poke.expected == kEndedByTermination) {
              ::kill(child, SIGTERM);
            } else {
              (void)!::write(keys[1], "q", 1);
            }
          });
      ::close(keys[0]);
      ::close(keys[1]);
      EXPECT_EQ(end, poke.expected)
          << "-1: the program was stuck in the printer; 4: no spooler ran";
    }
  }
}

// A printer that takes nothing within its time limit is given up and said to be not ready; the
// spooler that did not finish is killed and reaped (no zombie left), and its page was handed
// over whole.
TEST(PrinterThatBlocks, IsGivenUpAfterItsTimeLimitAndReported) {
  for (const BlockingPrinter& kind : kBlockingPrinters) {
    SCOPED_TRACE(kind.what);
    const int end = RunBounded(
        [&](int) {
          TempDir dir;
          std::unique_ptr<Printer> printer = kind.make(dir, 1.0);
          if (kind.spooler) {
            FakeSpooler(dir, "cat > \"" + dir.file("page") + "\"\necho $$ > \"" +
                                 dir.file("started") + "\"\nexec sleep 600");
          }
          RealPc machine(*printer);
          Pc& pc = machine.pc();
          PrintPage(*printer);
          if (pc.finishPrinting() != "Printer not ready") return 4;
          if (!printer->idle()) return 5;
          if (pc.finishPrinting() != std::nullopt) return 6;  // said once
          if (kind.spooler) {
            const std::string page = ReadFile(dir.file("page"));
            if (page != "   A12B     ANISOTROPY OF SUSCEPTIBILITY\r\n\f") return 7;
            const pid_t lp = std::stoi(ReadFile(dir.file("started")));
            // Reaped by the waits: then, and only then, the process is gone.
            if (!pc.waitFor(5, [&] { return ::kill(lp, 0) != 0 && errno == ESRCH; })) return 8;
          }
          return static_cast<int>(kReturned);
        },
        10.0);
    EXPECT_EQ(end, kReturned) << "4: not reported, 7: page not handed over, 8: left a zombie";
  }
}

// The spooler gets each page whole, as it always did; one that is missing or fails is said.
TEST(SpoolerPrinter, EachPageWholeAndAFailingSpoolerReported) {
  struct Case {
    const char* what;
    std::string script;  // empty: no lp on PATH
    std::optional<std::string> failure;
  } cases[] = {
      {"lp takes the pages", "cat > \"$LPOUT.$$\"", std::nullopt},
      {"no lp", "", "No print spooler (lp)"},
      {"lp refuses", "cat > /dev/null\nexit 1", "Print spooler failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int end = RunBounded(
        [&](int) {
          TempDir dir;
          if (c.script.empty()) {
            ::setenv("PATH", dir.path.c_str(), 1);
          } else {
            FakeSpooler(dir, c.script);
          }
          ::setenv("LPOUT", dir.file("out").c_str(), 1);
          SpoolerPrinter printer(5.0);
          RealPc machine(printer);
          printer.print("page one");
          printer.formFeed();
          printer.print("page two");
          printer.newline();
          printer.flush();
          if (machine.pc().finishPrinting() != c.failure) return 4;
          if (c.failure) return static_cast<int>(kReturned);
          std::vector<std::string> pages;
          for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
            if (e.path().filename().string().starts_with("out.")) {
              pages.push_back(ReadFile(e.path().string()));
            }
          }
          std::sort(pages.begin(), pages.end());
          if (pages != std::vector<std::string>{"page one\f", "page two\r\n"}) return 5;
          return static_cast<int>(kReturned);
        },
        10.0);
    EXPECT_EQ(end, kReturned) << "4: the wrong report, 5: pages not as printed";
  }
}

}  // namespace
}  // namespace platform
