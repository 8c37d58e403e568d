#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/emergency_words.h"

namespace platform {

namespace {

// The write end of the installed object's pipe, for the handlers; -1 when none is installed.
volatile sig_atomic_t gWriteFd = -1;
// What each signal had before the object took it, and whether it took it.
struct sigaction gPrevious[NSIG];
bool gTaken[NSIG];

// The crash handler's own stack, for the thread that installs the object (the program's), so that
// a stack overflow still gets the emergency words out.
constexpr std::size_t kAltStackBytes = 64 * 1024;
alignas(16) char gAltStack[kAltStackBytes];

std::vector<int> MakeRequestSignals() {
  std::vector<int> out = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                          SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};
#ifdef SIGIO
  out.push_back(SIGIO);
#endif
#ifdef SIGPWR
  out.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  out.push_back(SIGSTKFLT);
#endif
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) out.push_back(s);
  return out;
}

bool HasHandler(const struct sigaction& action) {
  if (action.sa_flags & SA_SIGINFO) return true;
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  TerminationSignals::Request(signal);
  errno = savedErrno;
}

// The emergency words, then the death the signal brings: through the handler that was there
// before (a sanitizer's, which reports), else by the default action. A fault the processor
// raised (SIGSEGV at an address, say) comes again when the handler returns and the instruction
// runs again, now to that disposition, with its own address; any other is raised once more,
// pending until the handler returns (the signal is blocked in here).
extern "C" void OnCrashSignal(int signal, siginfo_t* info, void*) {
  const int savedErrno = errno;
  WriteEmergencyWords();
  struct sigaction next = gPrevious[signal];
  if (!HasHandler(next)) {
    std::memset(&next, 0, sizeof next);
    next.sa_handler = SIG_DFL;
    sigemptyset(&next.sa_mask);
  }
  ::sigaction(signal, &next, nullptr);
  const bool refaults =
      info != nullptr && info->si_code > 0 &&
      (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL);
  if (!refaults) ::raise(signal);
  errno = savedErrno;
}

// The signal's default action, now: the process ends as it would have without us.
[[noreturn]] void EndByDefaultAction(int signal) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(signal, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // a default action that did not end us (it always does for these)
}

}  // namespace

const std::vector<int>& TerminationSignals::RequestSignals() {
  static const std::vector<int> signals = MakeRequestSignals();
  return signals;
}

const std::vector<int>& TerminationSignals::CrashSignals() {
  static const std::vector<int> signals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                           SIGABRT, SIGTRAP, SIGSYS};
  return signals;
}

bool TerminationSignals::Request(int reason) {
  const int fd = gWriteFd;
  if (fd < 0) return false;
  const unsigned char number = static_cast<unsigned char>(reason);
  // A full pipe already holds a request: losing this one loses nothing.
  [[maybe_unused]] const ssize_t n = ::write(fd, &number, 1);
  return true;
}

TerminationSignals::TerminationSignals(Pc& pc) : pc_(pc) {
  if (gWriteFd >= 0) throw std::runtime_error("termination signals are already taken");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error(std::string("no pipe for the termination signals: ") +
                             std::strerror(errno));
  }
  readFd_ = fds[0];
  writeFd_ = fds[1];
  gWriteFd = writeFd_;

  // A thread that has an alternate stack already (the sanitizers give every thread one) keeps it.
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t own{};
    own.ss_sp = gAltStack;
    own.ss_size = kAltStackBytes;
    ownStack_ = ::sigaltstack(&own, nullptr) == 0;
  }

  struct sigaction request {};
  request.sa_handler = OnTerminationSignal;
  sigemptyset(&request.sa_mask);
  request.sa_flags = SA_RESTART;  // file and line I/O carry on; poll() returns early all the same
  for (int signal : RequestSignals()) {
    struct sigaction old {};
    ::sigaction(signal, nullptr, &old);
    if (HasHandler(old)) continue;  // someone else's (a profiler's): left to it
    gTaken[signal] = ::sigaction(signal, &request, &gPrevious[signal]) == 0;
  }

  struct sigaction crash {};
  crash.sa_sigaction = OnCrashSignal;
  sigfillset(&crash.sa_mask);  // no request runs in the middle of the words
  crash.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (int signal : CrashSignals()) {
    gTaken[signal] = ::sigaction(signal, &crash, &gPrevious[signal]) == 0;
  }
  pc_.addSource(*this);
}

TerminationSignals::~TerminationSignals() {
  pc_.removeSource(*this);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!gTaken[signal]) continue;
    ::sigaction(signal, &gPrevious[signal], nullptr);
    gTaken[signal] = false;
  }
  if (ownStack_) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
  }
  gWriteFd = -1;
  ::close(readFd_);
  ::close(writeFd_);
}

void TerminationSignals::pump() {
  unsigned char numbers[64];
  for (;;) {
    const ssize_t n = ::read(readFd_, numbers, sizeof numbers);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      const int reason = numbers[i];
      const bool taken = pc_.events().requestTermination();
      if (reason == kDisplayLost) {
        std::cerr << "The connection to the display is lost: the program "
                  << (taken ? "ends." : "cannot go on.") << std::endl;
        if (!taken) ::_exit(1);
      } else if (!taken) {
        EndByDefaultAction(reason);
      }
    }
  }
}

}  // namespace platform
