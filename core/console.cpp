/*
 * Handles the operator's keys, alarms and small screen writes through the Pc or Library passed in,
 * and keeps no state of its own between calls. Questions and waits block in waitKey, after
 * dropping waiting keys where the profile asks, so that an earlier keypress cannot answer a later
 * prompt. The printing helpers start at the cursor or at given rows, so the order of calls decides
 * where text lands.
 */
#include "core/console.h"

#include <cctype>
#include <cstdint>

#include "measurement_library/tzani12/status_line.h"

namespace core {

using platform::Events;
using platform::KeyEvent;
using platform::Pc;
using platform::TrapState;

namespace {
// Stops at the first empty read, so `most` is only an upper bound.
void DropWaitingKeys(Pc& pc, std::size_t most) {
  pc.service();
  for (std::size_t i = 0; i < most && pc.keyboard().read(); ++i) {
  }
}
}  // namespace

std::string AskYesNo(Pc& pc, const ConsoleProfile& profile) {
  if (profile.discardPendingKeys) DropWaitingKeys(pc, SIZE_MAX);
  KeyEvent key = pc.waitKey();
  std::string answer =
      !key.extended() && std::toupper(key.ascii) == 'Y' ? std::string("Y") : std::string("N");
  // Echoes the answer taken, not the key: "y" shows as "Y", and Esc or a function key as "N".
  pc.screen().print(answer);
  pc.screen().newline();
  return answer;
}

KeyEvent WaitAnyKey(Pc& pc, const ConsoleProfile& profile) {
  if (profile.discardPendingKeys) DropWaitingKeys(pc, 10);
  return pc.waitKey();
}

void WaitForEscape(Pc& pc) {
  for (;;) {
    KeyEvent key = pc.waitKey();
    if (!key.extended() && key.ascii == platform::ascii::kEsc) return;
  }
}

void ClearSoftKeys(Pc& pc, const ConsoleProfile& profile) {
  if (!profile.keyLineStaysShown) pc.screen().showKeyLine(false);
  for (int n = 1; n <= 10; ++n) {
    pc.events().setState(Events::FunctionKey(n), TrapState::kOff);
    pc.screen().setKeyLabel(n, profile.clearedLabel);
  }
}

void Pause(Pc& pc, double seconds) {
  pc.sleepOrKey(seconds);
}

void SoundAlarm(Pc& pc) {
  pc.speaker().beep();
  Pause(pc, 1);
  pc.speaker().beep();
  Pause(pc, 1);
  pc.speaker().beep();
}

void PrintLines(Pc& pc, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    pc.screen().print(line);
    pc.screen().newline();
  }
}

void BlankRows(Pc& pc, int first, int last) {
  platform::Screen& screen = pc.screen();
  for (int row = first; row <= last; ++row) {
    screen.locate(row, 1);
    screen.print(std::string(platform::kScreenColumns, ' '));
  }
}

void ShowOnStatusLine(measurement::Library& lib, int column, std::string_view text, int foreground,
                      int background) {
  platform::Screen& screen = lib.pc.screen();
  measurement::SelectStatusLine(lib, 1);
  screen.locate(1, column);
  screen.color(foreground, background);
  screen.print(text);
  measurement::SelectStatusLine(lib, 0);
}

// With "  <A> Anisotropy" in the row, `first` is 2, the letter is text[3], and its second
// occurrence at index 6 is repainted at column 7, since columns count from 1. The search is
// case-sensitive; without a second occurrence nothing is repainted.
void HighlightMenuLetter(Pc& pc) {
  platform::Screen& screen = pc.screen();
  const int row = screen.row() - 1;
  const std::string text = screen.rowText(row);
  const std::size_t first = text.find_first_not_of(' ');
  if (first != std::string::npos && first + 1 < text.size()) {
    const char letter = text[first + 1];
    const std::size_t one = text.find(letter);
    const std::size_t two = text.find(letter, one + 1);
    if (two != std::string::npos) {
      screen.locate(row, static_cast<int>(two) + 1);
      screen.color(15, 0);
      screen.print(std::string(1, letter));
      screen.color(7, 0);
    }
  }
  screen.locate(row + 1, 1);
}

}  // namespace core
