/*
 * Turns a console font file into 256 glyph bitmaps, one for each CP437 byte. Load unpacks the file
 * through zlib and passes the bytes to FromBytes, which picks a parser by the leading magic
 * number. The parser checks the layout and returns offsets into those bytes with a map from code
 * point to glyph number. FromBytes then looks up each CP437 character, falls back where needed,
 * and copies the bitmap, so the finished font keeps nothing of the file. Failures leave through
 * Fail as a FontError.
 */
#include "platform/display/font.h"

#include <zlib.h>

#include <map>
#include <optional>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr std::uint16_t kPsf1Magic = 0x0436;
constexpr std::uint32_t kPsf2Magic = 0x864AB572;
constexpr int kPsf1Mode512 = 0x01;
constexpr int kPsf1ModeHasTable = 0x02;
constexpr std::uint32_t kPsf2HasTable = 0x01;

// Reads four bytes without a bounds check, so callers test the size first. The top byte is widened
// before the shift because 0x80 or more would not fit a signed int.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

struct Parsed {
  std::size_t glyphCount = 0;
  std::size_t glyphBytes = 0;
  std::size_t glyphOffset = 0;
  std::map<char32_t, std::size_t> byCodePoint;  // first glyph listed for a code point
};

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  throw FontError("console font " + name + ": " + what);
}

void CheckSize(const std::vector<std::uint8_t>& b, std::size_t need, const std::string& name) {
  if (b.size() < need) Fail(name, "file is cut short");
}

// Version 1: 16-bit little-endian code points per glyph, 0xFFFE starts a sequence (skipped),
// 0xFFFF ends the glyph's entry.
Parsed ParsePsf1(const std::vector<std::uint8_t>& b, const std::string& name) {
  Parsed p;
  CheckSize(b, 4, name);
  const int mode = b[2];
  p.glyphBytes = b[3];
  p.glyphCount = (mode & kPsf1Mode512) ? 512 : 256;
  p.glyphOffset = 4;
  if (!(mode & kPsf1ModeHasTable)) Fail(name, "has no Unicode table");
  if (p.glyphBytes != kGlyphHeight) Fail(name, "is not an 8 x 14 font");
  // The Unicode table follows the bitmaps: with 256 glyphs it starts at 4 + 256 * 14 = 3588.
  // Checking the size up to here also guarantees that every glyph can be copied later.
  std::size_t at = p.glyphOffset + p.glyphCount * p.glyphBytes;
  CheckSize(b, at, name);
  std::size_t glyph = 0;
  bool inSequence = false;
  while (at + 1 < b.size() && glyph < p.glyphCount) {
    const std::uint16_t v = static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
    at += 2;
    if (v == 0xFFFF) {
      ++glyph;
      inSequence = false;
    } else if (v == 0xFFFE) {
      inSequence = true;
    } else if (!inSequence) {
      // emplace keeps an existing entry, so when two glyphs list the same code point the earlier
      // one wins.
      p.byCodePoint.emplace(v, glyph);
    }
  }
  return p;
}

// Decodes one character at `at` and moves past it; when its bytes run beyond the end it returns
// nothing and leaves `at` alone. The lead byte gives the length and top bits, and each further
// byte adds six: E2 96 BA gives 2, then 0x96, then 0x25BA.
std::optional<char32_t> DecodeUtf8(const std::vector<std::uint8_t>& b, std::size_t& at) {
  const std::uint8_t lead = b[at];
  int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  char32_t cp = extra == 0   ? lead
                : extra == 1 ? (lead & 0x1F)
                : extra == 2 ? (lead & 0x0F)
                             : (lead & 0x07);
  if (at + extra >= b.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (b[at + i] & 0x3F);
  at += extra + 1;
  return cp;
}

// Version 2: UTF-8 code points per glyph, 0xFE starts a sequence (skipped), 0xFF ends the entry.
Parsed ParsePsf2(const std::vector<std::uint8_t>& b, const std::string& name) {
  Parsed p;
  CheckSize(b, 32, name);
  const std::uint32_t headerSize = Le32(b, 8);
  const std::uint32_t flags = Le32(b, 12);
  p.glyphCount = Le32(b, 16);
  p.glyphBytes = Le32(b, 20);
  const std::uint32_t height = Le32(b, 24);
  const std::uint32_t width = Le32(b, 28);
  p.glyphOffset = headerSize;
  if (!(flags & kPsf2HasTable)) Fail(name, "has no Unicode table");
  // The bytes per glyph are checked as well as the height, because FromBytes steps through the
  // bitmaps by that count and copies 14 bytes each time.
  if (width != kGlyphWidth || height != kGlyphHeight || p.glyphBytes != kGlyphHeight) {
    Fail(name, "is not an 8 x 14 font");
  }
  std::size_t at = p.glyphOffset + p.glyphCount * p.glyphBytes;
  CheckSize(b, at, name);
  std::size_t glyph = 0;
  bool inSequence = false;
  while (at < b.size() && glyph < p.glyphCount) {
    if (b[at] == 0xFF) {
      ++glyph;
      inSequence = false;
      ++at;
    } else if (b[at] == 0xFE) {
      inSequence = true;
      ++at;
    } else {
      auto cp = DecodeUtf8(b, at);
      // A character cut off by the end of the file ends the table quietly; the mappings read so
      // far stay in use.
      if (!cp) break;
      if (!inSequence) p.byCodePoint.emplace(*cp, glyph);
    }
  }
  return p;
}

// Code points to try when the font lacks a byte's own: the solid triangles of 16 and 17 are
// often kept only as their "black right/left-pointing triangle" twins.
std::optional<char32_t> Alternative(char32_t cp) {
  switch (cp) {
    case 0x25BA:
      return 0x25B6;
    case 0x25C4:
      return 0x25C0;
    default:
      return std::nullopt;
  }
}

}  // namespace

Font Font::FromBytes(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  Parsed p;
  // The size test must come first, since Le32 reads four bytes unconditionally.
  if (bytes.size() >= 4 && Le32(bytes, 0) == kPsf2Magic) {
    p = ParsePsf2(bytes, name);
  } else if (bytes.size() >= 2 && (bytes[0] | (bytes[1] << 8)) == kPsf1Magic) {
    p = ParsePsf1(bytes, name);
  } else {
    Fail(name, "is not a PC screen font");
  }
  auto find = [&](char32_t cp) -> std::optional<std::size_t> {
    auto it = p.byCodePoint.find(cp);
    if (it == p.byCodePoint.end()) return std::nullopt;
    return it->second;
  };
  std::optional<std::size_t> replacement = find(0xFFFD);
  if (!replacement) replacement = find('?');
  // Without a fallback glyph some bytes could end up with no bitmap, so the font is refused before
  // any glyph is copied.
  if (!replacement) Fail(name, "has neither a replacement glyph nor \"?\"");

  Font font;
  for (int code = 0; code < 256; ++code) {
    const char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    std::optional<std::size_t> g = find(cp);
    if (!g) {
      // The twin is tried before the replacement glyph, so a byte drawn with its twin is not
      // counted as missing.
      if (auto alt = Alternative(cp)) g = find(*alt);
    }
    if (!g) {
      g = replacement;
      font.missing_.push_back(code);
    }
    const std::uint8_t* src = bytes.data() + p.glyphOffset + *g * p.glyphBytes;
    std::copy(src, src + kGlyphHeight, font.glyphs_[code].begin());
  }
  return font;
}

Font Font::Load(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) {
    Fail(path, "cannot be opened (Debian installs it with the package console-setup-linux)");
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[16384];
  int n;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  // The result is saved and the file closed before Fail can throw, so the handle is released on
  // both paths.
  const bool failed = n < 0;
  gzclose(file);
  if (failed) Fail(path, "cannot be read");
  return FromBytes(bytes, path);
}

}  // namespace platform
