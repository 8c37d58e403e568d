#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

// The write end of the installed object's pipe, for the handler; -1 when none is installed.
volatile sig_atomic_t gWriteFd = -1;
std::array<struct sigaction, kSignals.size()> gPrevious{};

extern "C" void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  const int fd = gWriteFd;
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request: losing this one loses nothing.
    [[maybe_unused]] const ssize_t n = ::write(fd, &number, 1);
  }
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
  struct sigaction sa {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;  // file and line I/O carry on; poll() returns early all the same
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &sa, &gPrevious[i]);
  pc_.addSource(*this);
}

TerminationSignals::~TerminationSignals() {
  pc_.removeSource(*this);
  for (std::size_t i = 0; i < kSignals.size(); ++i)
    ::sigaction(kSignals[i], &gPrevious[i], nullptr);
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
      if (!pc_.events().requestTermination()) EndByDefaultAction(numbers[i]);
    }
  }
}

}  // namespace platform
