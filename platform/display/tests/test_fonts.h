#pragma once
// Hand-made console font files for tests: 256 glyphs of 8 x 14 whose every row is the glyph's
// own number, so a picked glyph tells which one it was.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace platform::testing {

struct FontEntry {
  int glyph;
  std::vector<char32_t> codePoints;
  std::vector<char32_t> sequence;  // a combining sequence listed after the code points
};

inline void PutGlyphs(std::vector<std::uint8_t>& bytes) {
  for (int g = 0; g < 256; ++g) {
    for (int row = 0; row < 14; ++row) bytes.push_back(static_cast<std::uint8_t>(g));
  }
}

// Version 1: 16-bit code points, 0xFFFE before a sequence, 0xFFFF after each glyph.
inline std::vector<std::uint8_t> Psf1Font(const std::vector<FontEntry>& entries, int charSize = 14,
                                          bool table = true) {
  std::vector<std::uint8_t> b = {0x36, 0x04, static_cast<std::uint8_t>(table ? 0x02 : 0x00),
                                 static_cast<std::uint8_t>(charSize)};
  PutGlyphs(b);
  auto put16 = [&](std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  for (int g = 0; g < 256; ++g) {
    for (const FontEntry& e : entries) {
      if (e.glyph != g) continue;
      for (char32_t cp : e.codePoints) put16(cp);
      if (!e.sequence.empty()) {
        put16(0xFFFE);
        for (char32_t cp : e.sequence) put16(cp);
      }
    }
    put16(0xFFFF);
  }
  return b;
}

// Version 2: UTF-8 code points, 0xFE before a sequence, 0xFF after each glyph.
inline std::vector<std::uint8_t> Psf2Font(const std::vector<FontEntry>& entries, int width = 8) {
  std::vector<std::uint8_t> b;
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put32(0x864AB572);
  put32(0);    // version
  put32(32);   // header size
  put32(1);    // has a Unicode table
  put32(256);  // glyphs
  put32(14);   // bytes per glyph
  put32(14);   // height
  put32(static_cast<std::uint32_t>(width));
  PutGlyphs(b);
  for (int g = 0; g < 256; ++g) {
    for (const FontEntry& e : entries) {
      if (e.glyph != g) continue;
      for (char32_t cp : e.codePoints) {
        for (char c : Utf8(cp)) b.push_back(static_cast<std::uint8_t>(c));
      }
      if (!e.sequence.empty()) {
        b.push_back(0xFE);
        for (char32_t cp : e.sequence) {
          for (char c : Utf8(cp)) b.push_back(static_cast<std::uint8_t>(c));
        }
      }
    }
    b.push_back(0xFF);
  }
  return b;
}

// Every CP437 byte on the glyph of its own number, except where `skip` says otherwise.
inline std::vector<FontEntry> Cp437Entries(const std::vector<int>& skip = {}) {
  std::vector<FontEntry> entries;
  for (int code = 0; code < 256; ++code) {
    bool skipped = false;
    for (int s : skip) skipped = skipped || s == code;
    if (code == 0 || skipped) continue;  // byte 0 shares the blank's code point
    entries.push_back({code, {Cp437ToUnicode(static_cast<std::uint8_t>(code))}, {}});
  }
  return entries;
}

}  // namespace platform::testing
