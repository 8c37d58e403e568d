/*
 * Checks how SDL key and text events turn into KeyEvents with PC character and scan codes.
 * KeyFromSdl and TakenAsKey are tried on single keys, KeysFromText on a UTF-8 string, and
 * SdlKeyTranslator on a sequence of both kinds of event. A plain character yields nothing on its
 * key press and arrives with the text event, while keys such as Enter or F1 are reported at once.
 * The translator carries state from call to call, so it must get its events in the order they
 * happened.
 */
#include "platform/display/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {
namespace {

// One key press and the event it must give. An ascii of 0 means that the key has no character, so
// scan has to identify it: F1 is 0 with 59.
struct KeyCase {
  const char* name;
  SDL_Keycode sym;
  Uint16 mod;
  int ascii;
  int scan;
  bool shift, ctrl, alt;
};

TEST(SdlKeys, PcCodesOfTheKeysThatAreNotText) {
  // Modifiers can change the codes: F1 has scan 59, but 84 with Shift, and the digit 1 with Alt
  // gives 120. Ctrl with a letter gives its place in the alphabet as ascii, so Q is 17 and C is 3.
  const std::vector<KeyCase> cases = {
      {"Enter", SDLK_RETURN, KMOD_NONE, 13, 28, false, false, false},
      {"keypad Enter", SDLK_KP_ENTER, KMOD_NONE, 13, 28, false, false, false},
      {"Esc", SDLK_ESCAPE, KMOD_NONE, 27, 1, false, false, false},
      {"Backspace", SDLK_BACKSPACE, KMOD_NONE, 8, 14, false, false, false},
      {"Tab", SDLK_TAB, KMOD_NONE, 9, 15, false, false, false},
      {"Shift+Tab", SDLK_TAB, KMOD_LSHIFT, 0, 15, true, false, false},
      {"F1", SDLK_F1, KMOD_NONE, 0, 59, false, false, false},
      {"F10", SDLK_F10, KMOD_NONE, 0, 68, false, false, false},
      {"F11", SDLK_F11, KMOD_NONE, 0, 133, false, false, false},
      {"F12", SDLK_F12, KMOD_NONE, 0, 134, false, false, false},
      {"Shift+F1", SDLK_F1, KMOD_RSHIFT, 0, 84, true, false, false},
      {"Ctrl+F7", SDLK_F7, KMOD_LCTRL, 0, 100, false, true, false},
      {"Alt+F10", SDLK_F10, KMOD_LALT, 0, 113, false, false, true},
      {"Shift+F12", SDLK_F12, KMOD_LSHIFT, 0, 136, true, false, false},
      {"Alt+F11", SDLK_F11, KMOD_LALT, 0, 139, false, false, true},
      {"Up", SDLK_UP, KMOD_NONE, 0, 72, false, false, false},
      {"Down", SDLK_DOWN, KMOD_NONE, 0, 80, false, false, false},
      {"PgUp", SDLK_PAGEUP, KMOD_NONE, 0, 73, false, false, false},
      {"PgDn", SDLK_PAGEDOWN, KMOD_NONE, 0, 81, false, false, false},
      {"keypad 8 without NumLock", SDLK_KP_8, KMOD_NONE, 0, 72, false, false, false},
      {"keypad 3 without NumLock", SDLK_KP_3, KMOD_NONE, 0, 81, false, false, false},
      {"Ctrl+Q", SDLK_q, KMOD_LCTRL, 17, 16, false, true, false},
      {"right Ctrl+C", SDLK_c, KMOD_RCTRL, 3, 46, false, true, false},
      {"Alt+Shift+J", SDLK_j, KMOD_LALT | KMOD_LSHIFT, 0, 36, true, false, true},
      {"Alt+X", SDLK_x, KMOD_LALT, 0, 45, false, false, true},
      {"Alt+1", SDLK_1, KMOD_LALT, 0, 120, false, false, true},
      {"Alt+0", SDLK_0, KMOD_LALT, 0, 129, false, false, true},
  };
  for (const KeyCase& c : cases) {
    std::optional<KeyEvent> key = KeyFromSdl(c.sym, c.mod);
    // An empty result ends the test here, before key is dereferenced.
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(key->ascii, c.ascii) << c.name;
    EXPECT_EQ(key->scan, c.scan) << c.name;
    EXPECT_EQ(key->shift, c.shift) << c.name;
    EXPECT_EQ(key->ctrl, c.ctrl) << c.name;
    EXPECT_EQ(key->alt, c.alt) << c.name;
    EXPECT_TRUE(TakenAsKey(c.sym, c.mod)) << c.name;
  }
  // Only the unshifted function keys are F1-F12 to the traps.
  EXPECT_EQ(KeyFromSdl(SDLK_F7, KMOD_NONE)->functionKey(), 7);
  EXPECT_EQ(KeyFromSdl(SDLK_F7, KMOD_LSHIFT)->functionKey(), 0);
}

TEST(SdlKeys, CharactersAreLeftToTheTextAndLocksAreReported) {
  for (SDL_Keycode sym : {SDLK_a, SDLK_SPACE, SDLK_1, SDLK_KP_5}) {
    EXPECT_FALSE(KeyFromSdl(sym, KMOD_NUM)) << sym;
    EXPECT_FALSE(TakenAsKey(sym, KMOD_SHIFT)) << sym;
  }
  EXPECT_FALSE(KeyFromSdl(SDLK_KP_8, KMOD_NUM));  // NumLock on: the keypad types digits
  // AltGr types characters, it is not Alt.
  EXPECT_FALSE(TakenAsKey(SDLK_q, KMOD_RALT | KMOD_MODE));
  // With Ctrl, a key the PC had no code for types nothing either.
  EXPECT_FALSE(KeyFromSdl(SDLK_PERIOD, KMOD_LCTRL));
  // Taken although no event came of it, so an empty KeyFromSdl does not by itself mean that text
  // will follow.
  EXPECT_TRUE(TakenAsKey(SDLK_PERIOD, KMOD_LCTRL));

  KeyEvent withLocks = *KeyFromSdl(SDLK_j, KMOD_LALT | KMOD_LSHIFT | KMOD_NUM | KMOD_CAPS);
  EXPECT_TRUE(withLocks.numLock);
  EXPECT_TRUE(withLocks.capsLock);
  EXPECT_FALSE(KeyFromSdl(SDLK_F1, KMOD_NONE)->numLock);
}

TEST(SdlKeys, TextBecomesCp437Characters) {
  // The literal is split because a hex escape takes in every hex digit after it, and the B would
  // otherwise join the A4.
  std::vector<KeyEvent> keys = KeysFromText(
      "a\xC3\xA4"
      "B \xE2\x82\xAC\xC2\xB0",
      KMOD_CAPS);
  std::vector<int> codes;
  for (const KeyEvent& k : keys) codes.push_back(k.ascii);
  // a, a umlaut (132), B, blank, the degree sign (248); the euro has no CP437 code.
  EXPECT_EQ(codes, (std::vector<int>{'a', 132, 'B', ' ', 248}));
  EXPECT_EQ(keys[0].scan, 30);
  EXPECT_TRUE(keys[0].capsLock);
}

SDL_KeyboardEvent Down(SDL_Keycode sym, Uint16 mod) {
  SDL_KeyboardEvent e{};
  e.type = SDL_KEYDOWN;
  e.state = SDL_PRESSED;
  e.keysym.sym = sym;
  e.keysym.mod = mod;
  return e;
}

SDL_TextInputEvent Text(const char* utf8) {
  SDL_TextInputEvent e{};
  e.type = SDL_TEXTINPUT;
  // Copies at most one byte less than the array holds; the zeroed struct supplies the terminator.
  std::strncpy(e.text, utf8, sizeof e.text - 1);
  return e;
}

TEST(SdlKeys, TextThatFollowsAKeyTakenAsSuchIsDropped) {
  SdlKeyTranslator t;
  std::string typed;
  auto take = [&](const std::vector<KeyEvent>& keys) {
    for (const KeyEvent& k : keys) typed += k.extended() ? '#' : static_cast<char>(k.ascii);
  };
  take(t.keyDown(Down(SDLK_x, KMOD_NONE)));
  take(t.text(Text("x")));
  take(t.keyDown(Down(SDLK_j, KMOD_LALT | KMOD_LSHIFT)));
  take(t.text(Text("J")));  // some systems still send the letter
  take(t.keyDown(Down(SDLK_RETURN, KMOD_NONE)));
  take(t.keyDown(Down(SDLK_y, KMOD_LSHIFT)));
  take(t.text(Text("Y")));
  // The x comes from its text event alone. Alt+Shift+J gives the # and its J is dropped. Enter has
  // no text event here, and the press of y must end any dropping, or Y would be lost.
  EXPECT_EQ(typed, "x#\rY");
}

}  // namespace
}  // namespace platform
