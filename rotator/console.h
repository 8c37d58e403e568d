#pragma once
// The operator's keys and alarms, and the full-screen text viewer of the help file and the
// result page. ROMIS's routines, taken over by the other programs; where they differ the
// difference is a profile, not a copy.

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/pc.h"

namespace rotator {

struct ConsoleProfile {
  // ROMIS, THERV and CRYVAL drop typed-ahead keys before a yes/no answer or a wait for a key.
  bool discardPendingKeys = true;
};

// One key: "Y" (either case) or "N" for anything else, echoed with a line end.
std::string AskYesNo(platform::Pc& pc, const ConsoleProfile& profile = {});
// Drops up to 10 waiting keys, then waits for a key and returns it.
platform::KeyEvent WaitAnyKey(platform::Pc& pc, const ConsoleProfile& profile = {});
// Reads keys until Esc comes; every other key is dropped.
void WaitForEscape(platform::Pc& pc);
// F1 to F10 off, each with the label " ".
void ClearSoftKeys(platform::Pc& pc);
// Beep, 1 s, beep, 1 s, beep; a key pressed meanwhile cuts a pause short.
void SoundAlarm(platform::Pc& pc);
// A pause that a key pressed meanwhile cuts short.
void Pause(platform::Pc& pc, double seconds);

inline constexpr int kViewerChannel = 6;

// What the viewer shows and where the cursor goes back afterwards.
struct Viewer {
  std::string fileName;
  platform::CursorPosition savedCursor;
  std::vector<std::string> lines;  // the file's lines, each cut or padded to 76 characters
};

// The whole file on page 2 in swapped colours, scrolled with Up, Down, PgUp, PgDn, left with
// Esc. The file stays open on channel 6 afterwards. Opening or reading it raises FileError for
// the caller's handler. The soft keys are off while it runs and are left in the states it found.
void ViewTextFile(platform::Pc& pc, Viewer& viewer);

// The scroll bar's thumb row for a window whose first line is `top` in a text of `count` lines.
int ViewerThumbRow(int top, int count);

}  // namespace rotator
