#include "core/viewer.h"

#include <array>
#include <cmath>

#include "platform/runtime_error.h"

namespace core {

using platform::Events;
using platform::KeyEvent;
using platform::Pc;
using platform::TrapState;

namespace {
constexpr int kViewerRows = 25;
constexpr std::size_t kTabStop = 8;
}  // namespace

std::string ViewerLine(std::string_view line) {
  std::string shown;
  for (char c : line) {
    if (c == '\t') {
      shown.append(kTabStop - shown.size() % kTabStop, ' ');
    } else {
      shown += c;
    }
    if (shown.size() >= kViewerLineLength) break;
  }
  shown.resize(kViewerLineLength, ' ');
  return shown;
}

int ViewerThumbRow(int top, int count) {
  // A text that fits the screen has nothing to scroll: the thumb stays on row 1 (the formula
  // below would divide by zero, or by a negative count).
  if (count <= kViewerRows) return 1;
  double position = static_cast<double>(top - 1) * 23 / static_cast<double>(count - 25);
  return static_cast<int>(std::floor((position + 0.99) * 1.00087 + 1));
}

namespace {

void Draw(Pc& pc, const Viewer& viewer, int top, int bottom, int& thumbRow) {
  platform::Screen& screen = pc.screen();
  const int count = static_cast<int>(viewer.lines.size());
  screen.locate(1, 1);
  for (int i = top; i <= bottom; ++i) {
    screen.tab(3);
    // Past the end of a short text the rows are blank: only the file's own lines are shown.
    screen.print(i <= count ? viewer.lines[i - 1] : std::string(kViewerLineLength, ' '));
    screen.print("\xDB");
    if (i < bottom) screen.newline();
  }
  screen.locate(thumbRow, 80);
  screen.print(" ");
  screen.locate(1, 80);
  screen.print(top > 1 ? "\x18" : "\xB2");
  screen.locate(25, 80);
  screen.print(count > bottom ? "\x19" : "\xB2");
  thumbRow = ViewerThumbRow(top, count);
  screen.locate(thumbRow, 80);
  screen.print("\xB2");
}

}  // namespace

void ViewTextFile(Pc& pc, Viewer& viewer, const ViewerProfile& profile) {
  platform::Screen& screen = pc.screen();
  // The keys are off while the text is shown and come back as they were: enabling every one
  // of them afterwards would let a key bound by the caller's caller start a nested job.
  std::array<TrapState, 10> keyStates;
  for (int n = 1; n <= 10; ++n) {
    keyStates[n - 1] = pc.events().state(Events::FunctionKey(n));
    pc.events().setState(Events::FunctionKey(n), TrapState::kOff);
  }
  const bool keyLineWasShown = screen.keyLineShown();
  screen.showKeyLine(false);
  auto restoreKeys = [&] {
    for (int n = 1; n <= 10; ++n) pc.events().setState(Events::FunctionKey(n), keyStates[n - 1]);
  };

  platform::Files& files = pc.files();
  try {
    files.close(kViewerChannel);
    files.openInput(kViewerChannel, viewer.fileName);
    viewer.lines.clear();
    while (!files.atEnd(kViewerChannel)) {
      viewer.lines.push_back(ViewerLine(files.readLine(kViewerChannel)));
    }
  } catch (const platform::FileError&) {
    restoreKeys();
    screen.showKeyLine(keyLineWasShown);
    throw;
  }
  const int count = static_cast<int>(viewer.lines.size());

  screen.setPages(2, 2);
  screen.viewPrint(1, 25);
  screen.exchangePalette(0, 7);
  screen.clearScreen();
  int top = 1;
  int bottom = top + 24;
  int thumbRow = 1;
  screen.clearScreen();
  Draw(pc, viewer, top, bottom, thumbRow);

  for (;;) {
    KeyEvent key = pc.waitKey();
    if (key.extended() && (key.scan == platform::scan::kUp || key.scan == platform::scan::kPgUp)) {
      top -= key.scan == platform::scan::kUp ? 1 : 20;
      if (top < 1) top = 1;
      bottom = top + 24;
      Draw(pc, viewer, top, bottom, thumbRow);
    } else if (key.extended() &&
               (key.scan == platform::scan::kDown || key.scan == platform::scan::kPgDn)) {
      bottom += key.scan == platform::scan::kDown ? 1 : 20;
      if (bottom > count) bottom = count;
      top = bottom - 24;
      // A text of 25 lines or fewer does not scroll.
      if (top < 1) {
        top = 1;
        bottom = top + 24;
      }
      Draw(pc, viewer, top, bottom, thumbRow);
    } else if (!key.extended() && key.ascii == platform::ascii::kEsc) {
      screen.setPages(1, 1);
      if (profile.resetColoursOnEscape) screen.color(7, 0);
      screen.resetPalette();
      screen.viewPrint(3, 24);
      screen.locate(viewer.savedCursor.row, viewer.savedCursor.column);
      restoreKeys();
      screen.showKeyLine(true);
      return;
    }
  }
}

}  // namespace core
