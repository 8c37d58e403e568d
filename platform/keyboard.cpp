/*
 * Builds key events with the codes a PC keyboard gives them, and turns an event back into a
 * function key number or the string a program reads. An `ascii` of 0 marks an extended key, so
 * factories that leave it at 0 make keys known by scan code alone. Lock states stay false in every
 * event built here.
 */
#include "platform/keyboard.h"

#include <cctype>
#include <cstring>

namespace platform {

int scan::ForCharacter(char c) {
  static const char* const kRows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kFirst[] = {2, 16, 30, 44};
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == ' ') return kSpace;
  for (int r = 0; r < 4; ++r) {
    // strchr also finds the terminating NUL, so without the second test a NUL would get code 2 +
    // 10 = 12. 'D' becomes 'd', third in its row: 30 + 2 = 32.
    if (const char* p = std::strchr(kRows[r], lower); p && lower != '\0') {
      return kFirst[r] + static_cast<int>(p - kRows[r]);
    }
  }
  return 0;
}

int KeyEvent::functionKey() const {
  if (ascii != 0) return 0;
  if (scan >= scan::kF1 && scan < scan::kF1 + 10) return scan - scan::kF1 + 1;
  if (scan == scan::kF11) return 11;
  if (scan == scan::kF12) return 12;
  return 0;
}

std::string KeyEvent::text() const {
  if (ascii != 0) return std::string(1, static_cast<char>(ascii));
  // The brace list keeps the leading NUL as a real character; a C string would end there.
  return std::string{'\0', static_cast<char>(scan)};
}

KeyEvent KeyEvent::Character(char c) {
  KeyEvent k;
  k.ascii = static_cast<unsigned char>(c);
  k.scan = scan::ForCharacter(c);
  k.shift = std::isupper(static_cast<unsigned char>(c)) != 0;
  return k;
}

KeyEvent KeyEvent::Enter() {
  KeyEvent k;
  k.ascii = ascii::kEnter;
  k.scan = scan::kEnter;
  return k;
}

KeyEvent KeyEvent::Escape() {
  KeyEvent k;
  k.ascii = ascii::kEsc;
  k.scan = scan::kEsc;
  return k;
}

KeyEvent KeyEvent::Backspace() {
  KeyEvent k;
  k.ascii = ascii::kBackspace;
  k.scan = scan::kBackspace;
  return k;
}

KeyEvent KeyEvent::Extended(int scanCode) {
  KeyEvent k;
  k.scan = scanCode;
  return k;
}

KeyEvent KeyEvent::Function(int n) {
  // Codes are consecutive only up to F10: n = 3 gives 59 + 3 - 1 = 61.
  return Extended(n <= 10 ? scan::kF1 + n - 1 : (n == 11 ? scan::kF11 : scan::kF12));
}

KeyEvent KeyEvent::Ctrl(char letter) {
  KeyEvent k;
  char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  // 'c' gives 67 - 65 + 1 = 3.
  k.ascii = upper - 'A' + 1;
  k.scan = scan::ForCharacter(letter);
  k.ctrl = true;
  return k;
}

KeyEvent KeyEvent::AltShift(char letter) {
  KeyEvent k = Extended(scan::ForCharacter(letter));
  k.alt = true;
  k.shift = true;
  return k;
}

std::optional<KeyEvent> Keyboard::read() {
  if (buffer_.empty()) return std::nullopt;
  KeyEvent k = buffer_.front();
  buffer_.pop_front();
  return k;
}

}  // namespace platform
