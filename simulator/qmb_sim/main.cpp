// qmb-sim: the simulated bridge on a pseudo-terminal, in real time, for the demo and for manual
// runs. A program opens the terminal's slave side as its COM port (COM1=/dev/pts/N) and cannot
// tell it from an instrument on a serial line, except that nothing here is one: the bridge is
// the simulator library, paced by the wall clock.
//
//   qmb-sim [--config FILE] [--link PATH] [--print-pty] [--log FILE]
//
// Prints the slave's path on stdout (or links it at PATH), serves until SIGTERM, SIGINT or SIGHUP
// (a closed terminal), then removes its link and ends its log.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/clock.h"
#include "simulator/bridge.h"
#include "simulator/config.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void OnStopSignal(int) {
  stopRequested = 1;
}

struct Options {
  std::string configPath;
  std::string linkPath;
  std::string logPath;
  bool printPty = false;
};

void Usage(std::ostream& out) {
  out << "usage: qmb-sim [--config FILE] [--link PATH] [--print-pty] [--log FILE]\n"
         "  --config FILE  the bridge's configuration (JSON); defaults without it\n"
         "  --link PATH    make PATH a symbolic link to the pseudo-terminal\n"
         "  --print-pty    print the pseudo-terminal's path on stdout (the default\n"
         "                 without --link)\n"
         "  --log FILE     write every command and reply, with times, to FILE\n";
}

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& dst) {
      if (i + 1 >= argc) return false;
      dst = argv[++i];
      return true;
    };
    if (a == "--config") {
      if (!value(o.configPath)) return false;
    } else if (a == "--link") {
      if (!value(o.linkPath)) return false;
    } else if (a == "--log") {
      if (!value(o.logPath)) return false;
    } else if (a == "--print-pty") {
      o.printPty = true;
    } else {
      return false;
    }
  }
  if (o.linkPath.empty()) o.printPty = true;
  return true;
}

// A serial line does no line editing, echo or character mapping: make the terminal's slave side
// behave the same before any program opens it (a program that opens it sets raw mode again).
bool MakeRaw(int fd) {
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) return false;
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B4800);
  ::cfsetospeed(&tio, B4800);
  return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Replaces a symbolic link we may have left at `path`, never a file or directory.
bool MakeLink(const std::string& target, const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::cerr << "qmb-sim: " << path << " exists and is not a link; not replaced\n";
      return false;
    }
    ::unlink(path.c_str());
  }
  if (::symlink(target.c_str(), path.c_str()) != 0) {
    std::cerr << "qmb-sim: cannot link " << path << ": " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    Usage(std::cerr);
    return 2;
  }

  simulator::Config config;
  try {
    if (!options.configPath.empty()) config = simulator::LoadConfigFile(options.configPath);
  } catch (const simulator::ConfigError& e) {
    std::cerr << "qmb-sim: " << e.what() << "\n";
    return 2;
  }

  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::cerr << "qmb-sim: no pseudo-terminal: " << std::strerror(errno) << "\n";
    return 1;
  }
  char nameBuf[256];
  if (::ptsname_r(master, nameBuf, sizeof nameBuf) != 0) {
    std::cerr << "qmb-sim: no pseudo-terminal name: " << std::strerror(errno) << "\n";
    return 1;
  }
  const std::string slavePath = nameBuf;
  // Holding the slave side open keeps its settings and spares the master the hang-up a closed
  // slave reports; the bridge itself never reads from it.
  int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0 || !MakeRaw(slave)) {
    std::cerr << "qmb-sim: cannot set up " << slavePath << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);

  std::ofstream log;
  const bool logging = !options.logPath.empty();
  if (logging) {
    log.open(options.logPath, std::ios::out | std::ios::trunc);
    if (!log) {
      std::cerr << "qmb-sim: cannot write the log " << options.logPath << "\n";
      return 1;
    }
  }

  bool linked = false;
  if (!options.linkPath.empty()) {
    if (!MakeLink(slavePath, options.linkPath)) return 1;
    linked = true;
  }

  // Stop signals are taken only inside ppoll, so one that comes between two passes of the
  // loop is not lost until the next byte. A hang-up (the terminal it was started from closed)
  // stops it like the others: its link must not be left dangling nor its log cut.
  const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int sig : kStopSignals) sigaddset(&stopSignals, sig);
  ::sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  for (int sig : kStopSignals) sigdelset(&waitMask, sig);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kStopSignals) ::sigaction(sig, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  platform::RealClock clock;
  const platform::Instant startedAt = clock.now();
  simulator::Bridge bridge(config);
  if (logging) {
    log << "qmb-sim: simulated bridge on " << slavePath << ", started " << clock.dateText() << " "
        << clock.timeText() << std::endl;
    bridge.setLog([&](const simulator::Bridge::LogEntry& e) {
      char t[32];
      std::snprintf(t, sizeof t, "%10.3f", e.at - startedAt);
      log << t << (e.fromProgram ? "  <- " : "  -> ") << e.text << "\n";
      log.flush();
    });
  }

  std::cerr << "qmb-sim: this is a SIMULATED bridge, not an instrument; serving on " << slavePath
            << (linked ? " (linked at " + options.linkPath + ")" : std::string()) << "\n";
  if (options.printPty) {
    std::cout << slavePath << std::endl;
  }

  std::string outbox;
  bool lineErrorNoted = false;
  while (!stopRequested) {
    const platform::Instant now = clock.now();
    for (const platform::SerialDevice::Byte& b : bridge.takeDue(now)) {
      if (b.readError && !lineErrorNoted && logging) {
        // A pseudo-terminal cannot carry a framing error: the byte goes out as it is.
        log << "           (line errors cannot be shown on a pseudo-terminal; sent as data)\n";
        lineErrorNoted = true;
      }
      outbox.push_back(static_cast<char>(b.value));
    }
    while (!outbox.empty()) {
      ssize_t n = ::write(master, outbox.data(), outbox.size());
      if (n > 0) {
        outbox.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // the terminal's buffer is full: wait until it takes more
      }
    }

    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    if (auto due = bridge.nextByteDue(); due && outbox.empty()) {
      double remaining = std::max(0.0, *due - clock.now());
      timeout.tv_sec = static_cast<time_t>(remaining);
      timeout.tv_nsec = static_cast<long>((remaining - std::floor(remaining)) * 1e9);
      timeoutPtr = &timeout;
    }
    pollfd p{master, static_cast<short>(POLLIN | (outbox.empty() ? 0 : POLLOUT)), 0};
    int rc = ::ppoll(&p, 1, timeoutPtr, &waitMask);
    if (rc < 0) {
      if (errno == EINTR) continue;
      std::cerr << "qmb-sim: " << std::strerror(errno) << "\n";
      break;
    }
    if (rc > 0 && (p.revents & (POLLERR | POLLNVAL))) {
      std::cerr << "qmb-sim: the pseudo-terminal failed\n";
      break;
    }
    if (rc > 0 && (p.revents & POLLIN)) {
      char buf[512];
      for (;;) {
        ssize_t n = ::read(master, buf, sizeof buf);
        if (n > 0) {
          bridge.receive(std::string_view(buf, static_cast<std::size_t>(n)), clock.now());
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
      }
    }
  }

  if (linked) ::unlink(options.linkPath.c_str());
  ::close(slave);
  ::close(master);
  if (logging) log << "qmb-sim: stopped" << std::endl;
  return 0;
}
