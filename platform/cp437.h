#pragma once
// The PC's character set (code page 437): the screen holds these bytes, files hold them, and the
// displays draw them from a Unicode console font. The table is our own, one code point per byte;
// the graphic forms of the control codes (smileys, arrows, note signs) are the ones the PC showed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The code point the PC showed for `code`. Byte 0 shows as a blank and so maps to U+0020.
char32_t Cp437ToUnicode(std::uint8_t code);

// The byte that shows `codePoint`, if the PC had one (typed characters from a display).
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// CP437 bytes as UTF-8 text (text dumps of the screen, for people and scripts).
std::string Cp437ToUtf8(std::string_view bytes);

// One code point as UTF-8.
std::string Utf8(char32_t codePoint);

}  // namespace platform
