// bench_session_speed [CYCLES]: how fast a scripted session runs on virtual time when its script
// waits for texts rather than sleeping fixed times. CYCLES (default 50) rounds of the three axes
// and the total susceptibility (F1-F4) of ROMIS against the in-process simulator, once with each
// key followed by `wait`s for the measurement to start and end, once with fixed `sleep`s long
// enough for it; prints wall and simulated time of both and their ratio.
//
//   build/bench/bench_session_speed 50

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "session/session.h"

namespace {

struct Run {
  int status = -1;
  double wall = 0;
  double simulated = 0;  // the time of the last exchange with the bridge
};

Run RunScript(const std::string& script, const std::string& dir) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  session::SessionOptions o;
  o.program = "ROMIS";
  o.directory = dir;
  o.script = script;
  o.seed = true;
  o.logFile = dir + "/bridge.log";
  std::ostringstream out, err;
  const auto start = std::chrono::steady_clock::now();
  Run run;
  run.status = session::RunSession(o, out, err);
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (run.status != 0) std::fprintf(stderr, "%s", err.str().c_str());
  std::ifstream log(o.logFile);
  std::string line, last;
  while (std::getline(log, line)) last = line;
  run.simulated = std::atof(last.c_str());
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 50;
  std::string waits = "timeout 120\nwait \"MAIN\"\n";
  std::string sleeps = waits;
  for (int i = 0; i < cycles; ++i) {
    for (int key = 1; key <= 4; ++key) {
      waits += "key F" + std::to_string(key) + "\nwait \"8 Stop\"\nwait \"9 Kill\"\n";
      sleeps += "key F" + std::to_string(key) + (key < 4 ? "\nsleep 15\n" : "\nsleep 8\n");
    }
  }
  waits += "expect \"4*TSus3\"\n";
  sleeps += "expect \"4*TSus3\"\n";
  const std::string dir = (std::filesystem::temp_directory_path() / "qmb-bench-session").string();
  const Run w = RunScript(waits, dir + "/wait");
  const Run s = RunScript(sleeps, dir + "/sleep");
  std::filesystem::remove_all(dir);
  if (w.status != 0 || s.status != 0) {
    std::printf("bench_session_speed: a script failed (wait %d, sleep %d)\n", w.status, s.status);
    return 1;
  }
  std::printf("%d cycles of F1-F4\n", cycles);
  std::printf("with wait : %7.3f s wall, %7.0f s simulated, %8.0f simulated s per real s\n", w.wall,
              w.simulated, w.simulated / w.wall);
  std::printf("with sleep: %7.3f s wall, %7.0f s simulated, %8.0f simulated s per real s\n", s.wall,
              s.simulated, s.simulated / s.wall);
  std::printf("wait / sleep wall time: %.2f\n", w.wall / s.wall);
  return 0;
}
