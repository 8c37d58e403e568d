#pragma once
// Keys as the PC delivered them: an ASCII code, or 0 and a scan code for an extended key, with
// the shift, control and alt state and the lock states at the moment of the press.
//
// A press first goes to the event traps (platform/events.h); a key no trap takes lands in the
// type-ahead buffer, from which the programs read it (INKEY$ style, with or without waiting).

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace platform {

namespace scan {
inline constexpr int kEsc = 1;
inline constexpr int kBackspace = 14;
inline constexpr int kTab = 15;
inline constexpr int kQ = 16;
inline constexpr int kEnter = 28;
inline constexpr int kJ = 36;
inline constexpr int kSpace = 57;
inline constexpr int kF1 = 59;  // F1..F10 are 59..68
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPgUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPgDn = 81;
inline constexpr int kIns = 82;
inline constexpr int kDel = 83;
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
// Scan code of the key that carries a letter or digit on a US keyboard (0 if none).
int ForCharacter(char c);
}  // namespace scan

namespace ascii {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
}  // namespace ascii

struct KeyEvent {
  int ascii = 0;  // 0 for an extended key
  int scan = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  bool capsLock = false;

  bool extended() const { return ascii == 0; }
  // Function key number 1..12, or 0.
  int functionKey() const;
  // The key as INKEY$ gives it: one character, or NUL followed by the scan code.
  std::string text() const;

  static KeyEvent Character(char c);  // a printable character (shift set for capitals)
  static KeyEvent Enter();
  static KeyEvent Escape();
  static KeyEvent Backspace();
  static KeyEvent Extended(int scanCode);
  static KeyEvent Function(int n);        // F1..F12
  static KeyEvent Ctrl(char letter);      // Ctrl+letter: ASCII 1..26
  static KeyEvent AltShift(char letter);  // Alt+Shift+letter: extended, letter's scan code
};

// The type-ahead buffer. Unbounded: a scripted session may type faster than the PC's 15 keys.
class Keyboard {
 public:
  void push(const KeyEvent& key) { buffer_.push_back(key); }
  bool available() const { return !buffer_.empty(); }
  std::size_t waiting() const { return buffer_.size(); }
  // Takes the oldest key without waiting.
  std::optional<KeyEvent> read();
  void discardAll() { buffer_.clear(); }

 private:
  std::deque<KeyEvent> buffer_;
};

}  // namespace platform
