// What a program costs while it waits for the bridge on the real clock: a 25 s reply limit on a
// quiet serial line must cost well under 1 % of a core. The wait blocks in poll(); this measures
// the processor time a wait of a few real seconds takes (counter cpu_percent).
//
//   build/bench/bench_wait_cpu

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "platform/pc.h"

namespace {

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class NoPrinter : public platform::Printer {
 protected:
  void emit(std::string_view) override {}
};

void QuietSerialWait(benchmark::State& state) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(master);
  unlockpt(master);
  std::string slave = ptsname(master);
  platform::RealClock clock;
  platform::Files files(std::filesystem::temp_directory_path().string());
  platform::SilentSpeaker speaker;
  NoPrinter printer;
  platform::Pc pc(clock, files, speaker, printer,
                  [&](int) { return std::make_unique<platform::PosixSerialPort>(slave); });
  platform::SerialPort& line = pc.openSerial(1);
  const double seconds = static_cast<double>(state.range(0));
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpu0 = ProcessCpuSeconds();
    const double t0 = clock.now();
    pc.waitFor(seconds, [&] { return line.waiting() > 0; });
    cpu += ProcessCpuSeconds() - cpu0;
    wall += clock.now() - t0;
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  close(master);
}

BENCHMARK(QuietSerialWait)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
