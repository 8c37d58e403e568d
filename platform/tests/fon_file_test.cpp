/*
 * Feeds the fixture font file to ParseFonFile whole, edited by hand, cut short or with random
 * bytes changed, and checks either the parsed fonts or the error text. The tests that edit
 * particular fields start from FixtureFonLayout, whose bytes come with the offsets of the headers,
 * tables and fonts inside them, and they patch those bytes before parsing. Numbers in the file are
 * stored low byte first, which Put16 and Put32 take care of. A parse has two outcomes here: a list
 * of complete fonts, or an error with an empty list.
 */
#include "platform/fon_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/tests/fon_fixture.h"

namespace platform {
namespace {

using testing::FixtureFonLayout;
using testing::FixtureFontSpec;
using testing::FonLayout;

// The width is asserted before the pixels because it bounds the x loop. An ASSERT in here leaves
// only this helper, so the calling test goes on to its next font.
void ExpectFontIsTheFixtures(const RasterFont& font, const FixtureFontSpec& spec) {
  EXPECT_EQ(font.face, spec.face);
  EXPECT_EQ(font.points, spec.points);
  EXPECT_EQ(font.height, spec.height);
  EXPECT_EQ(font.ascent, spec.ascent);
  EXPECT_EQ(font.firstChar, 32);
  EXPECT_EQ(font.lastChar, 126);
  EXPECT_EQ(font.defaultChar, '?');
  // 32 to 126 inclusive is 126 - 32 + 1 = 95 glyphs.
  ASSERT_EQ(font.glyphs.size(), 95u);
  for (int c = 32; c <= 126; ++c) {
    const RasterGlyph* g = font.glyph(static_cast<std::uint8_t>(c));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->width, testing::FixtureWidth(spec, c)) << spec.face << " " << c;
    for (int y = 0; y < font.height; ++y) {
      for (int x = 0; x < g->width; ++x) {
        ASSERT_EQ(font.inked(*g, x, y), testing::FixtureInk(spec, c, x, y))
            << spec.face << " byte " << c << " at " << x << "," << y;
      }
    }
  }
}

TEST(FonFile, ReadsBothFontsOfTheFixtureWithEveryGlyph) {
  FonFile file = ParseFonFile(testing::FixtureFonFile());
  ASSERT_TRUE(file.ok()) << file.error;
  ASSERT_EQ(file.fonts.size(), 2u);
  ExpectFontIsTheFixtures(file.fonts[0], testing::kFixtureSmall);  // version 2.0
  ExpectFontIsTheFixtures(file.fonts[1], testing::kFixtureLarge);  // version 3.0, two columns
  // Bytes the fonts lack are drawn with the default glyph.
  const RasterFont& small = file.fonts[0];
  // glyph() returns a pointer, so equality means the very same glyph and not just an equal
  // picture. 200 lies above the last character, 126, and 10 below the first, 32.
  EXPECT_EQ(small.glyph(200), small.glyph('?'));
  EXPECT_EQ(small.glyph(10), small.glyph('?'));
}

TEST(FonFile, GlyphBitmapsAreColumnsOfBytesLeftmostPixelHighest) {
  // Replace the bitmap of "E" in the large font (13 pixels wide: two byte columns of 16 rows)
  // by bytes written here by hand.
  FonLayout l = FixtureFonLayout();
  // The character table of this version 3.0 font starts 148 bytes in, with six bytes per
  // character: a 16-bit width, then a 32-bit bitmap offset. "E" is 69, so its entry is at 148 + 37
  // * 6 = 370 from the start of the font.
  const std::size_t entry = l.secondFont + 148 + ('E' - 32) * 6;
  ASSERT_EQ(l.bytes[entry], 13);
  // The bitmap offset counts from the start of the font, not of the file, so secondFont is added.
  const std::size_t bits =
      l.secondFont + (l.bytes[entry + 2] | (l.bytes[entry + 3] << 8) | (l.bytes[entry + 4] << 16));
  std::fill(l.bytes.begin() + bits, l.bytes.begin() + bits + 32, 0);
  l.bytes[bits + 0] = 0x80;        // column 0, row 0: pixel (0, 0)
  l.bytes[bits + 3] = 0x01;        // column 0, row 3: pixel (7, 3)
  l.bytes[bits + 16 + 0] = 0x40;   // column 1, row 0: pixel (9, 0)
  // A column is stored whole, 16 rows, before the next one starts. Column 1 begins at x 8 and 0x08
  // is the fifth bit from the top, so x is 8 + 4 = 12, the last of the 13 pixels.
  l.bytes[bits + 16 + 15] = 0x08;  // column 1, row 15: pixel (12, 15)
  FonFile file = ParseFonFile(l.bytes);
  ASSERT_TRUE(file.ok()) << file.error;
  const RasterFont& font = file.fonts[1];
  const RasterGlyph& e = *font.glyph('E');
  std::vector<std::pair<int, int>> lit;
  // Scanning row by row fixes the order of the list: (9, 0) comes before (7, 3).
  for (int y = 0; y < font.height; ++y) {
    for (int x = 0; x < e.width; ++x) {
      if (font.inked(e, x, y)) lit.push_back({x, y});
    }
  }
  EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{{0, 0}, {9, 0}, {7, 3}, {12, 15}}));
}

// Writes the low byte first: 5000 is 0x1388 and becomes 88 13. The bytes must already exist, as
// nothing here grows the vector.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, unsigned long v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(FonFile, DamagedFilesAreRefusedWithAReason) {
  struct Case {
    const char* name;
    std::function<void(FonLayout&)> damage;
    // Text that must occur somewhere in the error; the rest of the message is free.
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"not an executable", [](FonLayout& l) { l.bytes[0] = 'X'; }, "not an executable"},
      {"too short for a header", [](FonLayout& l) { l.bytes.resize(0x30); }, "not an executable"},
      {"NE header past the end", [](FonLayout& l) { Put32(l.bytes, 0x3C, 0xFFFFFFF0); },
       "NE header"},
      {"no NE signature", [](FonLayout& l) { l.bytes[l.ne + 1] = 'X'; }, "no NE header"},
      {"resource table past the end",
       [](FonLayout& l) {
         // These NE header words locate the resource table and the resident name table after it.
         // Both are moved, so they stay in ascending order and the table still has a positive
         // length.
         Put16(l.bytes, l.ne + 0x24, 0xFFF0);
         Put16(l.bytes, l.ne + 0x26, 0xFFF8);
       },
       "resource table"},
      {"resource table without its end",
       [](FonLayout& l) { Put16(l.bytes, l.fontEntries - 6, 60000); }, "resource entries"},
      {"impossible alignment", [](FonLayout& l) { Put16(l.bytes, l.resourceTable, 40); },
       "alignment"},
      {"font resource past the end", [](FonLayout& l) { Put16(l.bytes, l.fontEntries, 0xFFFF); },
       "font resource lies outside"},
      {"no font resources", [](FonLayout& l) { Put16(l.bytes, l.fontEntries - 8, 0x8009); },
       "no fonts"},
      {"old version 1.0", [](FonLayout& l) { Put16(l.bytes, l.firstFont, 0x0100); },
       "unknown font version"},
      {"vector font", [](FonLayout& l) { Put16(l.bytes, l.firstFont + 66, 1); }, "vector font"},
      {"colour font", [](FonLayout& l) { Put32(l.bytes, l.secondFont + 118, 0x0022); },
       "colour font"},
      {"ABC widths", [](FonLayout& l) { Put32(l.bytes, l.secondFont + 118, 0x0018); },
       "ABC widths"},
      {"height 0", [](FonLayout& l) { Put16(l.bytes, l.firstFont + 88, 0); }, "glyph height"},
      {"no characters", [](FonLayout& l) { l.bytes[l.firstFont + 96] = 31; }, "no characters"},
      {"declared size beyond the resource",
       [](FonLayout& l) { Put32(l.bytes, l.secondFont + 2, 0x7FFFFFFF); },
       "larger than its resource"},
      {"glyph offset beyond the font",
       [](FonLayout& l) { Put16(l.bytes, l.firstFont + 118 + 2, 0xFFF0); }, "glyph"},
      {"glyph wider than any font", [](FonLayout& l) { Put16(l.bytes, l.secondFont + 148, 5000); },
       "character width"},
      {"character table cut short", [](FonLayout& l) { Put32(l.bytes, l.firstFont + 2, 200); },
       "character table"},
      {"file cut in the second font", [](FonLayout& l) { l.bytes.resize(l.secondFont + 300); }, ""},
  };
  for (const Case& c : cases) {
    // A fresh layout for each case keeps one damage from adding to the next.
    FonLayout l = FixtureFonLayout();
    c.damage(l);
    FonFile file = ParseFonFile(l.bytes);
    EXPECT_FALSE(file.ok()) << c.name;
    // Fonts read before the fault was met must not be handed out either.
    EXPECT_TRUE(file.fonts.empty()) << c.name;
    EXPECT_NE(file.error.find(c.reason), std::string::npos) << c.name << ": " << file.error;
  }
}

TEST(FonFile, GlyphsSharingOneHugeBitmapCannotExhaustMemory) {
  // Every character of a font 1000 pixels wide and 500 high pointing at the same bitmap: a small
  // file that would unpack to gigabytes.
  FonLayout l = FixtureFonLayout();
  std::vector<std::uint8_t>& b = l.bytes;
  const std::size_t font = l.firstFont;
  const std::size_t bitmap = b.size();
  // 1000 pixels make 125 byte columns, each 500 rows high: 62500 bytes.
  b.resize(bitmap + 125 * 500, 0xFF);
  // The declared size has to take in the appended bytes, or the font would be too small for such a
  // bitmap.
  Put32(b, font + 2, b.size() - font);
  Put16(b, font + 88, 500);
  // Version 2.0 entries are four bytes, width then 16-bit offset, from byte 118. Offset 0 is the
  // start of the font itself, and 62500 bytes from there still fit in the declared size.
  for (int i = 0; i < 95; ++i) {
    Put16(b, font + 118 + i * 4, 1000);
    Put16(b, font + 118 + i * 4 + 2, 0);
  }
  // The resource (16-byte units) now reaches to the end of the file.
  Put16(b, l.fontEntries + 2, static_cast<unsigned>((b.size() - font + 15) / 16));
  FonFile file = ParseFonFile(b);
  EXPECT_NE(file.error.find("larger than any raster font"), std::string::npos) << file.error;
}

TEST(FonFile, NoDamageOfTheBytesMakesTheReaderMisbehave) {
  const std::vector<std::uint8_t> good = testing::FixtureFonFile();
  // A changed byte may leave the file readable, so success is accepted too, provided the glyph
  // count matches the character range and each glyph has one ink entry per pixel.
  auto check = [](const std::vector<std::uint8_t>& bytes) {
    FonFile file = ParseFonFile(bytes);
    if (!file.ok()) return file.fonts.empty() && !file.error.empty();
    for (const RasterFont& f : file.fonts) {
      if (f.glyphs.size() != static_cast<std::size_t>(f.lastChar - f.firstChar + 1)) return false;
      for (const RasterGlyph& g : f.glyphs) {
        if (g.ink.size() != static_cast<std::size_t>(g.width) * f.height) return false;
      }
    }
    return true;
  };
  for (std::size_t n = 0; n < good.size(); n += 7) {
    std::vector<std::uint8_t> cut(good.begin(), good.begin() + n);
    ASSERT_TRUE(check(cut)) << "cut at " << n;
  }
  // The fixed seed lets a failing round be repeated with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::size_t> place(0, good.size() - 1);
  std::uniform_int_distribution<int> value(0, 255);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = good;
    // One to four changes. Odd rounds, which stay within the first 700 bytes, get two or four.
    const int changes = 1 + round % 4;
    for (int i = 0; i < changes; ++i) {
      // Headers and tables more often than glyph bytes, where damage matters most.
      const std::size_t at = round % 2 ? place(random) % 700 : place(random);
      bytes[at] = static_cast<std::uint8_t>(value(random));
    }
    ASSERT_TRUE(check(bytes)) << "round " << round;
  }
}

}  // namespace
}  // namespace platform
