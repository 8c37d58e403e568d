#pragma once
// The 8 x 14 console font the displays draw the text screen with, read from a PC Screen Font file
// (gzip-compressed, version 1 or 2, with its Unicode table) and indexed by CP437 byte through our
// own CP437 table (platform/cp437.h). A byte whose character the font lacks is drawn with the
// font's replacement glyph (U+FFFD, else "?").

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// The console font of Debian's console-setup-linux: PC glyph shapes, 8 x 14.
inline constexpr const char* kConsoleFontPath = "/usr/share/consolefonts/Uni2-VGA14.psf.gz";

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 14;

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Font {
 public:
  // Reads the font; throws FontError naming the file and what is wrong with it (missing, not a
  // console font, not 8 x 14, no Unicode table).
  static Font Load(const std::string& path = kConsoleFontPath);
  // Builds a font from the bytes of an uncompressed font file (tests hand-make them).
  static Font FromBytes(const std::vector<std::uint8_t>& bytes, const std::string& name);

  // The 14 rows of the glyph for a CP437 byte, the leftmost pixel in the highest bit.
  const std::array<std::uint8_t, kGlyphHeight>& glyph(std::uint8_t code) const {
    return glyphs_[code];
  }
  // CP437 bytes drawn with the replacement glyph.
  const std::vector<int>& missing() const { return missing_; }

 private:
  std::array<std::array<std::uint8_t, kGlyphHeight>, 256> glyphs_{};
  std::vector<int> missing_;
};

}  // namespace platform
