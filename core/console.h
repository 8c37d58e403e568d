#pragma once
// The operator's keys and alarms: the small helpers every program's screens and procedures use,
// and the status-line and working-window writes they share. Where the programs differ (whether
// keys typed ahead are dropped) the difference is a profile value.

#include <initializer_list>
#include <string>
#include <string_view>

#include "measurement_library/library.h"
#include "platform/keyboard.h"
#include "platform/pc.h"

namespace core {

struct ConsoleProfile {
  // The rotator and temperature programs drop typed-ahead keys before a yes/no answer or a wait
  // for a key; the manual-position program does not.
  bool discardPendingKeys = true;
  // What clearing the soft keys leaves: the label of each key, and whether the key line stays
  // shown (the temperature programs hide it and leave the labels empty).
  std::string_view clearedLabel = " ";
  bool keyLineStaysShown = true;
};

// One key: "Y" (either case) or "N" for anything else, echoed with a line end.
std::string AskYesNo(platform::Pc& pc, const ConsoleProfile& profile = {});
// Drops up to 10 waiting keys, then waits for a key and returns it.
platform::KeyEvent WaitAnyKey(platform::Pc& pc, const ConsoleProfile& profile = {});
// Reads keys until Esc comes; every other key is dropped.
void WaitForEscape(platform::Pc& pc);
// F1 to F10 off, each with the label " " (or the profile's label, with its key line).
void ClearSoftKeys(platform::Pc& pc, const ConsoleProfile& profile = {});
// Beep, 1 s, beep, 1 s, beep; a key pressed meanwhile cuts a pause short.
void SoundAlarm(platform::Pc& pc);
// A pause that a key pressed meanwhile cuts short.
void Pause(platform::Pc& pc, double seconds);

// Prints each text on a line of its own, from the cursor.
void PrintLines(platform::Pc& pc, std::initializer_list<std::string_view> lines);
// Rows first to last of the screen overwritten with blanks.
void BlankRows(platform::Pc& pc, int first, int last);

// Writes `text` on the status line at row 1, `column`, in the given colours.
void ShowOnStatusLine(measurement::Library& lib, int column, std::string_view text,
                      int foreground = 0, int background = 7);

// Puts the menu entry's letter (the one between the angle brackets) in bright white at its
// second occurrence in the row above the cursor; the cursor goes to the start of the row.
void HighlightMenuLetter(platform::Pc& pc);

}  // namespace core
