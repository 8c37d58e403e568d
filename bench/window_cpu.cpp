// bench_window_cpu [SECONDS]: what the window costs while a program waits, in the states a
// program spends its hours in: a still screen, a blinking mark or value, the cursor of a
// question. Each state is shown for SECONDS (default 10) of real time on the real clock while
// the program thread waits in poll(), as a program does; the figures are the processor time of
// the whole process (all threads) per wall second and its wake-ups a second.
//
// It needs an X display: the one in DISPLAY, or else an Xvfb of its own (Debian package xvfb),
// whose CPU it shows as well. Xvfb has no graphics card behind it, so anything drawn through
// OpenGL is drawn in software there: the worst case a lab PC can be. Without either it says so
// and does nothing.
//
//   build/bench/bench_window_cpu 10

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/measure.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/display/tests/sample_screens.h"

namespace {

class NoPrinter : public platform::Printer {
 protected:
  void emit(std::string_view) override {}
};

// The main screen with nothing blinking: the value that blinks in the sample drawn steady.
void SteadyMainScreen(platform::Screen& s) {
  platform::testing::DrawMainScreen(s);
  s.color(7, 0);
  s.locate(12, 39);
  s.print("-2.345E-05");
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  bench::VirtualX x;
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::printf(
        "bench_window_cpu: skipped: no display, and no Xvfb to start one "
        "(install the Debian package xvfb)\n");
    return 0;
  }
  if (x.started()) std::printf("on Xvfb %s (software drawing only)\n", x.display().c_str());

  platform::RealClock clock;
  platform::Files files(std::filesystem::temp_directory_path().string());
  platform::SilentSpeaker speaker;
  NoPrinter printer;
  platform::Pc pc(clock, files, speaker, printer, {});
  platform::SdlDisplay display(pc);
  platform::Screen& s = pc.screen();

  struct State {
    const char* name;
    std::function<void()> draw;
  };
  const State states[] = {
      {"main screen, nothing blinking", [&] { SteadyMainScreen(s); }},
      {"blinking job mark (1 character)",
       [&] {
         SteadyMainScreen(s);
         s.color(31, 0);
         s.locate(23, 4);
         s.print("*");
         s.color(7, 0);
       }},
      {"blinking value (10 characters)", [&] { platform::testing::DrawMainScreen(s); }},
      {"typed-answer prompt (cursor)",
       [&] {
         SteadyMainScreen(s);
         s.locate(22, 1);
         s.print("Enter Field [2 to 450 A/m] ");
         s.setCursorVisible(true);
       }},
  };
  std::printf("%.0f s in each state\n", seconds);
  for (const State& state : states) {
    s.setCursorVisible(false);
    s.clearScreen();
    state.draw();
    pc.waitFor(1.0);  // the first picture, and the window settled
    const double server = x.started() ? bench::ProcessCpuSeconds(x.pid()) : -1;
    const bench::Usage from = bench::Now();
    pc.waitFor(seconds);
    const bench::Usage to = bench::Now();
    bench::Report(state.name, from, to,
                  x.started() ? bench::ProcessCpuSeconds(x.pid()) - server : -1);
  }
  return 0;
}
