#pragma once
// Two screens as the programs draw them, for the display tests: the main screen (status line,
// a working window that has scrolled, a blinking value, the soft-key line) and the text viewer
// on page 2 with black and white exchanged.

#include <string>

#include "platform/screen.h"

namespace platform::testing {

inline void DrawMainScreen(Screen& s) {
  s.viewPrint(3, 24);
  // The status line, written the way the status-line switch frames it.
  s.viewPrint(1, 24);
  s.color(0, 7);
  s.locate(1, 1);
  s.print(std::string(80, ' '));
  s.locate(1, 39);
  s.print("MAIN  ");
  s.locate(1, 45);
  s.print("  300 A/m    ");
  s.locate(1, 60);
  s.print("** READY");
  s.viewPrint(3, 24);
  s.color(7, 0);
  // Thirty lines into a window of 22 rows: lines 9 to 30 remain.
  s.locate(3, 1);
  for (int i = 1; i <= 30; ++i) {
    s.print("Line " + std::to_string(i));
    if (i < 30) s.newline();
  }
  // A value outside its tolerance blinks; a warning in light red.
  s.locate(12, 30);
  s.print("HOLDER = ");
  s.color(23, 0);
  s.print("-2.345E-05");
  s.color(12, 0);
  s.locate(14, 10);
  s.print("Run this routine only in case the QMB-4S is at least 1 hour on !");
  s.color(15, 0);
  s.locate(16, 30);
  s.print("u");
  s.color(7, 0);
  const char* labels[] = {" *Ax1",  "  Ax2",  "  Ax3", " TSus3", " Field",
                          "ActVol", " Help ", " ",     " Kill ", " Aux "};
  for (int k = 1; k <= 10; ++k) s.setKeyLabel(k, labels[k - 1]);
  s.showKeyLine(true);
}

// What the viewer draws for a 60-line file at its top.
inline void DrawViewerPage(Screen& s) {
  s.showKeyLine(false);
  s.setPages(2, 2);
  s.viewPrint(1, 25);
  s.exchangePalette(0, 7);
  s.clearScreen();
  s.locate(1, 1);
  for (int line = 1; line <= 25; ++line) {
    s.tab(3);
    std::string text = "Help line " + std::to_string(line);
    text.resize(76, ' ');
    s.print(text);
    s.print("\xDB");
    if (line < 25) s.newline();
  }
  s.locate(1, 80);
  s.print("\xB2");  // top of the file: the dark shade, no up arrow
  s.locate(25, 80);
  s.print("\x19");  // more below: the down arrow
  s.locate(1, 80);
  s.print("\xB2");  // the thumb at row 1
}

}  // namespace platform::testing
