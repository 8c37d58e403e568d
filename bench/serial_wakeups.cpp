// How often the wait primitive wakes while THERV's exchange takes its replies and bulk blocks on
// the real clock: the simulated bridge served on a pseudo-terminal in real time (as qmb-sim
// serves it), the program's side on the termios port, through the same exchange the program
// runs. Each run step is the run's three exchanges: "B" with its 802-byte block after the
// 19-byte header, "T" and "H" with its four digits. Counted: the wait primitive's wake-ups
// (`Pc::wakeUps`), the main thread's voluntary context switches and its processor time.
//
//   build/bench/bench_serial_wakeups [STEPS]     (default 4; a step takes about 5 s)

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "measurement_library/wire.h"
#include "platform/pc.h"
#include "simulator/bridge.h"
#include "simulator/config.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/heating.h"
#include "therv_cryval/state.h"

namespace {

class NoPrinter : public platform::Printer {
 protected:
  void emit(std::string_view) override {}
};

struct ThreadUsage {
  double cpu = 0;
  long switches = 0;
};

ThreadUsage MainThreadUsage() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return {static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6,
          u.ru_nvcsw};
}

// The bridge on the master side of a pseudo-terminal, in real time: its reply bytes written as
// they fall due, one at a time as a 4800-baud line delivers them, the commands read as they
// come (qmb-sim's loop).
void ServeBridge(int master, const std::atomic<bool>& stop) {
  platform::RealClock clock;
  simulator::Config config;
  simulator::Bridge bridge(config);
  while (!stop) {
    const platform::Instant now = clock.now();
    std::string out;
    for (const platform::SerialDevice::Byte& b : bridge.takeDue(now)) {
      out.push_back(static_cast<char>(b.value));
    }
    while (!out.empty()) {
      const ssize_t n = ::write(master, out.data(), out.size());
      if (n > 0) {
        out.erase(0, static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        return;
      }
    }
    double remaining = 0.05;
    if (const auto due = bridge.nextByteDue()) remaining = std::min(remaining, *due - clock.now());
    pollfd p{master, POLLIN, 0};
    ::poll(&p, 1, std::max(0, static_cast<int>(std::ceil(remaining * 1000))));
    if (p.revents & POLLIN) {
      char buf[256];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) bridge.receive(std::string_view(buf, static_cast<std::size_t>(n)), clock.now());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc > 1 ? std::atoi(argv[1]) : 4;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("bench_serial_wakeups: pseudo-terminal");
    return 1;
  }
  const std::string slave = ptsname(master);
  std::atomic<bool> stop{false};
  std::thread server(ServeBridge, master, std::cref(stop));

  platform::RealClock clock;
  const std::string dir = std::filesystem::temp_directory_path().string();
  platform::Files files(dir);
  platform::SilentSpeaker speaker;
  NoPrinter printer;
  platform::Pc pc(clock, files, speaker, printer,
                  [&](int) { return std::make_unique<platform::PosixSerialPort>(slave); });
  therv_cryval::TemperatureState state(pc, therv_cryval::ThervProfile());
  pc.openSerial(1);
  state.lib.scaleBase = 1;
  state.lib.bulkGain = 1;

  using measurement::Command;
  double blockWall = 0;
  std::uint64_t blockWakes = 0;
  long blockSwitches = 0;
  int blocks = 0;
  const std::uint64_t wakes0 = pc.wakeUps();
  const ThreadUsage usage0 = MainThreadUsage();
  const double t0 = clock.now();
  try {
    for (int step = 0; step < steps; ++step) {
      const std::uint64_t w = pc.wakeUps();
      const long s = MainThreadUsage().switches;
      const double b0 = clock.now();
      const core::ExchangeResult bulk = therv_cryval::ExchangeCommand(state, Command::kBulk);
      if (bulk.blockReceived()) {
        blockWakes += pc.wakeUps() - w;
        blockSwitches += MainThreadUsage().switches - s;
        blockWall += clock.now() - b0;
        ++blocks;
      }
      const therv_cryval::SentCommand t = therv_cryval::SentCommand::Of(Command::kTemperature);
      therv_cryval::Send(state, t);
      therv_cryval::ReceiveReplyLine(state, t, 15);
      therv_cryval::SendHeatingPower(state, "0100", 15);
    }
  } catch (...) {
    std::fprintf(stderr, "bench_serial_wakeups: the exchange ended: %s\n", state.lastReply.c_str());
  }
  const double wall = clock.now() - t0;
  const ThreadUsage usage = MainThreadUsage();
  const std::uint64_t wakes = pc.wakeUps() - wakes0;
  stop = true;
  server.join();
  pc.closeSerial();
  ::close(master);

  std::printf("steps (B, T, H)          %d in %.1f s\n", steps, wall);
  std::printf("bulk exchange            %.0f wake-ups, %.0f context switches, %.2f s each (%d)\n",
              blocks ? double(blockWakes) / blocks : 0.0,
              blocks ? double(blockSwitches) / blocks : 0.0, blocks ? blockWall / blocks : 0.0,
              blocks);
  std::printf(
      "whole steps              %.1f wake-ups/s, %.1f context switches/s, %.3f %% of a core\n",
      double(wakes) / wall, double(usage.switches - usage0.switches) / wall,
      100.0 * (usage.cpu - usage0.cpu) / wall);
  return 0;
}
