/*
 * Turns SDL key-downs and typed text into PC key events. A key-down is looked up first among the
 * function keys, then the navigation keys, then by its modifiers; what finds no code there yields
 * no event and is left to the text that may follow. The translator carries two things from a
 * key-down to its text: whether to drop it, and the modifiers, so it must be given the events in
 * SDL's order.
 */
#include "platform/display/sdl/sdl_keys.h"

#include "platform/cp437.h"

namespace platform {

namespace {

// False while the mode modifier is down, even with Alt reported beside it, so TakenAsKey does not
// swallow the character.
bool Alt(Uint16 mod) {
  return (mod & KMOD_ALT) != 0 && (mod & KMOD_MODE) == 0;
}
bool Ctrl(Uint16 mod) {
  return (mod & KMOD_CTRL) != 0;
}
bool Shift(Uint16 mod) {
  return (mod & KMOD_SHIFT) != 0;
}

// Overwrites all five flags, so the event's state depends on `mod` alone, however the key was
// built.
KeyEvent WithState(KeyEvent key, Uint16 mod) {
  key.shift = Shift(mod);
  key.ctrl = Ctrl(mod);
  key.alt = Alt(mod);
  key.numLock = (mod & KMOD_NUM) != 0;
  key.capsLock = (mod & KMOD_CAPS) != 0;
  return key;
}

KeyEvent Plain(int asciiCode, int scanCode) {
  KeyEvent k;
  k.ascii = asciiCode;
  k.scan = scanCode;
  return k;
}

// Counts on F1 to F12 having consecutive keycodes; later function keys give nullopt.
std::optional<int> FunctionKeyNumber(SDL_Keycode sym) {
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return static_cast<int>(sym - SDLK_F1) + 1;
  return std::nullopt;
}

// With several modifiers held, Alt wins over Ctrl and Ctrl over Shift. Ctrl+F3 gives 94 + 3 - 1 =
// 96.
int FunctionScan(int n, Uint16 mod) {
  if (n <= 10) {
    if (Alt(mod)) return 104 + n - 1;
    if (Ctrl(mod)) return 94 + n - 1;
    if (Shift(mod)) return 84 + n - 1;
    return scan::kF1 + n - 1;
  }
  // F11 and F12 do not continue the ranges of the first ten, hence the offset of 0 or 1: Shift+F12
  // gives 135 + 1 = 136.
  const int base = n == 11 ? 0 : 1;
  if (Alt(mod)) return 139 + base;
  if (Ctrl(mod)) return 137 + base;
  if (Shift(mod)) return 135 + base;
  return scan::kF11 + base;
}

// The cursor block, and the keypad when NumLock is off.
std::optional<int> NavigationScan(SDL_Keycode sym, Uint16 mod) {
  // The separate cursor keys are matched before NumLock is looked at, so it affects the keypad
  // alone.
  switch (sym) {
    case SDLK_HOME:
      return scan::kHome;
    case SDLK_UP:
      return scan::kUp;
    case SDLK_PAGEUP:
      return scan::kPgUp;
    case SDLK_LEFT:
      return scan::kLeft;
    case SDLK_RIGHT:
      return scan::kRight;
    case SDLK_END:
      return scan::kEnd;
    case SDLK_DOWN:
      return scan::kDown;
    case SDLK_PAGEDOWN:
      return scan::kPgDn;
    case SDLK_INSERT:
      return scan::kIns;
    case SDLK_DELETE:
      return scan::kDel;
    default:
      break;
  }
  // With NumLock on, the keypad's digits must come as text.
  if (mod & KMOD_NUM) return std::nullopt;
  switch (sym) {
    case SDLK_KP_7:
      return scan::kHome;
    case SDLK_KP_8:
      return scan::kUp;
    case SDLK_KP_9:
      return scan::kPgUp;
    case SDLK_KP_4:
      return scan::kLeft;
    case SDLK_KP_6:
      return scan::kRight;
    case SDLK_KP_1:
      return scan::kEnd;
    case SDLK_KP_2:
      return scan::kDown;
    case SDLK_KP_3:
      return scan::kPgDn;
    case SDLK_KP_0:
      return scan::kIns;
    case SDLK_KP_PERIOD:
      return scan::kDel;
    default:
      return std::nullopt;
  }
}

bool Letter(SDL_Keycode sym) {
  return sym >= SDLK_a && sym <= SDLK_z;
}
bool Digit(SDL_Keycode sym) {
  return sym >= SDLK_0 && sym <= SDLK_9;
}
// Keys that type a character when pressed without Ctrl or Alt.
bool Printable(SDL_Keycode sym) {
  // 127 is Delete, a navigation key; SDL's keycodes for keys without a character lie far above
  // this range.
  return sym >= 32 && sym < 127;
}

}  // namespace

std::optional<KeyEvent> KeyFromSdl(SDL_Keycode sym, Uint16 mod) {
  if (auto n = FunctionKeyNumber(sym))
    return WithState(KeyEvent::Extended(FunctionScan(*n, mod)), mod);
  if (auto s = NavigationScan(sym, mod)) return WithState(KeyEvent::Extended(*s), mod);
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return WithState(Plain(ascii::kEnter, scan::kEnter), mod);
    case SDLK_ESCAPE:
      return WithState(Plain(ascii::kEsc, scan::kEsc), mod);
    case SDLK_BACKSPACE:
      return WithState(Plain(ascii::kBackspace, scan::kBackspace), mod);
    case SDLK_TAB:
      return WithState(Shift(mod) ? KeyEvent::Extended(scan::kTab) : Plain(ascii::kTab, scan::kTab),
                       mod);
    default:
      break;
  }
  // The narrowed value is used only once Letter or Digit has confirmed the range.
  const char c = static_cast<char>(sym);
  if (Alt(mod)) {
    if (Letter(sym)) return WithState(KeyEvent::Extended(scan::ForCharacter(c)), mod);
    // Zero follows nine on the keyboard's top row: Alt+1 gives 120, Alt+9 gives 128, Alt+0 gives
    // 129.
    if (Digit(sym))
      return WithState(KeyEvent::Extended(sym == SDLK_0 ? 129 : 120 + (c - '1')), mod);
    return std::nullopt;
  }
  if (Ctrl(mod)) {
    if (Letter(sym)) return WithState(KeyEvent::Ctrl(c), mod);
    return std::nullopt;
  }
  return std::nullopt;
}

bool TakenAsKey(SDL_Keycode sym, Uint16 mod) {
  if (KeyFromSdl(sym, mod)) return true;
  // With Ctrl or Alt held a printable key types nothing, even when the PC had no code for it.
  return Printable(sym) && (Ctrl(mod) || Alt(mod));
}

std::vector<KeyEvent> KeysFromText(const char* utf8, Uint16 mod) {
  std::vector<KeyEvent> keys;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    char32_t cp;
    int extra;
    if (*p < 0x80) {
      cp = *p;
      extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      extra = 2;
    } else {
      cp = *p & 0x07;
      extra = 3;
    }
    ++p;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233. The
    // terminating zero is no continuation byte, so a sequence cut short cannot run past the end.
    for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
    // Control characters such as Enter and Tab come from the key-down and would otherwise arrive
    // twice.
    if (cp < 32) continue;
    if (auto code = UnicodeToCp437(cp)) {
      KeyEvent k = KeyEvent::Character(static_cast<char>(*code));
      k.shift = Shift(mod);
      k.numLock = (mod & KMOD_NUM) != 0;
      k.capsLock = (mod & KMOD_CAPS) != 0;
      keys.push_back(k);
    }
  }
  return keys;
}

std::vector<KeyEvent> SdlKeyTranslator::keyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keycode sym = event.keysym.sym;
  const Uint16 mod = event.keysym.mod;
  // Both fields are set anew on each press, so a drop left over from a key that sent no text, F7
  // say, cannot eat the next character.
  lastMod_ = mod;
  dropText_ = TakenAsKey(sym, mod);
  if (auto key = KeyFromSdl(sym, mod)) return {*key};
  return {};
}

std::vector<KeyEvent> SdlKeyTranslator::text(const SDL_TextInputEvent& event) {
  // One press drops at most one text event.
  if (dropText_) {
    dropText_ = false;
    return {};
  }
  return KeysFromText(event.text, lastMod_);
}

}  // namespace platform
