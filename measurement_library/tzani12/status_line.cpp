/*
 * Saves the cursor in the Library before widening the window for row 1, and restores it only after
 * the lower window is back.
 */
#include "measurement_library/tzani12/status_line.h"

namespace measurement {

void SelectStatusLine(Library& lib, std::int16_t mode) {
  platform::Screen& screen = lib.pc.screen();
  if (mode == 1) {
    lib.statusLineCursor = screen.cursor();
    screen.viewPrint(1, 24);
    screen.color(0, 7);
  } else if (mode == 0) {
    screen.viewPrint(3, 24);
    screen.locate(lib.statusLineCursor.row, lib.statusLineCursor.column);
    screen.color(7, 0);
  }
}

}  // namespace measurement
