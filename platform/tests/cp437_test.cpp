#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(Cp437, CharactersTheProgramsDraw) {
  struct Case {
    int code;
    char32_t unicode;
  };
  const Case cases[] = {
      {219, 0x2588},                                // full block: the viewer's scroll bar
      {178, 0x2593},                                // dark shade: the viewer's thumb
      {24, 0x2191},                                 // up arrow
      {25, 0x2193},                                 // down arrow
      {0, 0x0020},                                  // shows as a blank
      {'A', 'A'},    {'~', '~'},    {132, 0x00E4},  // a umlaut
      {230, 0x00B5},                                // micro sign
      {248, 0x00B0},                                // degree sign
      {127, 0x2302}, {255, 0x00A0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode) << c.code;
  }
}

TEST(Cp437, EveryByteButZeroHasItsOwnCodePointAndComesBack) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(cp).second) << "code " << code << " shares its code point";
    auto back = UnicodeToCp437(cp);
    ASSERT_TRUE(back) << code;
    EXPECT_EQ(*back, code);
  }
  EXPECT_FALSE(UnicodeToCp437(0x20AC));  // the euro came after the PC
  EXPECT_EQ(UnicodeToCp437(' '), 32);
}

TEST(Cp437, Utf8Text) {
  EXPECT_EQ(Cp437ToUtf8("ab"), "ab");
  EXPECT_EQ(Cp437ToUtf8(std::string{'\xDB', '\x18', '\xE6'}), "\u2588\u2191\u00B5");
}

}  // namespace
}  // namespace platform
