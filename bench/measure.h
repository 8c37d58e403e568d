#pragma once
// What the benchmarks measure a waiting program by: the processor time of the whole process (all
// its threads, those that have ended included) and how often its threads were woken up (context
// switches), over a stretch of wall time; and an X server to open windows on when there is none.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace bench {

struct Usage {
  double cpuSeconds = 0;
  long wakeups = 0;
  std::chrono::steady_clock::time_point at;
};

inline Usage Now() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  Usage usage;
  usage.cpuSeconds = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                     static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  usage.wakeups = u.ru_nvcsw + u.ru_nivcsw;
  usage.at = std::chrono::steady_clock::now();
  return usage;
}

// The processor time another process has used so far (from /proc), or a negative value.
inline double ProcessCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One line of figures: CPU as a share of one core over the stretch, wake-ups a second.
inline void Report(const char* what, const Usage& from, const Usage& to, double otherCpu = -1) {
  const double wall = std::chrono::duration<double>(to.at - from.at).count();
  std::printf("%-34s %7.3f %% of a core  %7.1f wake-ups/s", what,
              100.0 * (to.cpuSeconds - from.cpuSeconds) / wall,
              static_cast<double>(to.wakeups - from.wakeups) / wall);
  if (otherCpu >= 0) std::printf("  (X server %.3f %%)", 100.0 * otherCpu / wall);
  std::printf("\n");
  std::fflush(stdout);
}

// An X server for the window when there is no display: Xvfb on a free display number, ended
// with the object. Empty when there is a display already or no Xvfb to start.
class VirtualX {
 public:
  VirtualX() {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], number, sizeof number - 1) : 0;
    close(fds[0]);
    if (n <= 0) {
      stop();
      return;
    }
    display_ = ":" + std::string(number, static_cast<std::size_t>(n));
    while (!display_.empty() && (display_.back() == '\n' || display_.back() == ' ')) {
      display_.pop_back();
    }
    setenv("DISPLAY", display_.c_str(), 1);
  }
  ~VirtualX() { stop(); }
  VirtualX(const VirtualX&) = delete;
  VirtualX& operator=(const VirtualX&) = delete;

  bool started() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace bench
