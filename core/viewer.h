#pragma once
// The full-screen text viewer of the help file and the result page, shared by the programs.

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace core {

inline constexpr int kViewerChannel = 6;
inline constexpr int kViewerLineLength = 76;

// Where the programs' viewers differ.
struct ViewerProfile {
  // Esc sets the colours back to 7 on 0 (the manual-position program leaves them as they are).
  bool resetColoursOnEscape = true;
};

// What the viewer shows and where the cursor goes back afterwards.
struct Viewer {
  std::string fileName;
  platform::CursorPosition savedCursor;
  std::vector<std::string> lines;  // the file's lines, each cut or padded to 76 characters
};

// One line of a file as the viewer shows it: a TAB moves on to the next tab stop (every eight
// columns, as an editor wrote it), then the line is cut or padded to 76 characters.
std::string ViewerLine(std::string_view line);

// The whole file on page 2 in swapped colours, scrolled with Up, Down, PgUp, PgDn, left with
// Esc. The file stays open on channel 6 afterwards. Opening or reading it raises FileError for
// the caller's handler. The soft keys are off while it runs and are left in the states it found.
void ViewTextFile(platform::Pc& pc, Viewer& viewer, const ViewerProfile& profile = {});

// The scroll bar's thumb row for a window whose first line is `top` in a text of `count` lines.
int ViewerThumbRow(int top, int count);

}  // namespace core
