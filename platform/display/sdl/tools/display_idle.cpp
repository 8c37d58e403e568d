// qmb-display-idle: how much the window costs while the program waits for a key. Opens the
// real display, draws a screen and waits five seconds on the real clock, then prints the
// process's CPU time over the wait and how often the display thread woke up. Run it on a
// desktop or under Xvfb; the offscreen driver of the tests polls inside SDL and says nothing.
//
//   qmb-display-idle still    nothing blinks: expect no wake-ups at all
//   qmb-display-idle blink    a blinking value: about two wake-ups a second
//   qmb-display-idle cursor   a question's cursor: about four a second

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/display/sdl/real_machine.h"
#include "platform/display/tests/sample_screens.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "still";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::RealMachine machine;
  platform::Screen& screen = machine.pc().screen();
  if (std::strcmp(mode, "still") == 0) {
    platform::testing::DrawViewerPage(screen);
  } else {
    platform::testing::DrawMainScreen(screen);
    if (std::strcmp(mode, "cursor") == 0) {
      screen.color(7, 0);  // the blinking value gone, only the cursor blinks
      screen.locate(12, 39);
      screen.print("-2.345E-05");
      screen.setCursorVisible(true);
    }
  }
  machine.pc().waitFor(0.5);  // the first pictures
  const double cpu = CpuSeconds();
  const long wakeups = machine.display().wakeups();
  machine.pc().waitFor(5.0);
  std::printf("%s: %.3f s CPU in 5 s, %ld display wake-ups\n", mode, CpuSeconds() - cpu,
              machine.display().wakeups() - wakeups);
  return 0;
}
