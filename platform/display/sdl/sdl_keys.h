#pragma once
// Key presses of the SDL window as the PC delivered them (platform/keyboard.h).
//
// Characters come from SDL's text input, so the operator's keyboard layout is honoured; every
// other key, and any key pressed with Ctrl or Alt, comes from the key-down event with the real
// modifier and lock states, so Ctrl+Q and Alt+Shift+J arrive as such. AltGr (reported as the
// "mode" modifier) is not Alt: it types characters.
//
// PC codes: Enter 13, Esc 27, Backspace 8, Tab 9 (Shift+Tab extended 15), Ctrl+letter 1-26,
// Alt+letter extended with the letter's scan code, Alt+1..Alt+0 extended 120-129, F1-F10
// extended 59-68 (with Shift 84-93, Ctrl 94-103, Alt 104-113), F11/F12 133/134 (Shift 135/136,
// Ctrl 137/138, Alt 139/140), the cursor block and the keypad without NumLock extended 71-83.

#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

// The PC key of a key press; nullopt when the press types a character (which then arrives as
// text) or is a key the PC did not have.
std::optional<KeyEvent> KeyFromSdl(SDL_Keycode sym, Uint16 mod);
// Whether the press of `sym` is taken by KeyFromSdl, so that any text SDL sends for it must be
// dropped (Ctrl+letter, Alt+letter, Enter, ...).
bool TakenAsKey(SDL_Keycode sym, Uint16 mod);
// Typed text (UTF-8) as PC character keys; characters outside CP437 are dropped.
std::vector<KeyEvent> KeysFromText(const char* utf8, Uint16 mod);

// Joins the two event kinds in the order SDL sends them: a key-down, then maybe its text.
class SdlKeyTranslator {
 public:
  std::vector<KeyEvent> keyDown(const SDL_KeyboardEvent& event);
  std::vector<KeyEvent> text(const SDL_TextInputEvent& event);

 private:
  bool dropText_ = false;
  Uint16 lastMod_ = 0;
};

}  // namespace platform
