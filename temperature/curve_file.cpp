#include "temperature/curve_file.h"

#include "rotator/core/console.h"
#include "temperature/ends.h"

namespace temperature {

namespace {
[[noreturn]] void StopHere(TemperatureState& state, std::string_view where) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  screen.viewPrint(1, 24);
  screen.color(7, 0);
  screen.clearScreen();
  screen.locate(3, 1);
  core::PrintLines(pc, {std::string("*** ") + std::string(where) + " is not built yet ***", "",
                        "<CTRL+Q>  EXIT"});
  // Only Ctrl+Q (its trap) leaves; every other key is dropped.
  for (;;) pc.waitKey();
}
}  // namespace

void SelectCurveFile(TemperatureState& state) {
  state.startUpDone = true;
  StopHere(state, "Curve file dialog");
}

void TemperatureRunMenu(TemperatureState& state) {
  // Reached before the start-up is through only from a refused field: the zeroing, the
  // instrument's initialisation, the cooling test, the fonts and the curve file have not
  // happened, so no run can follow.
  if (!state.startUpDone) CloseAndAbort(state);
  StopHere(state, "Run screen");
}

}  // namespace temperature
