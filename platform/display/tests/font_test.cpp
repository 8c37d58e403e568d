/*
 * Checks that Font reads both versions of the PC screen font format, finds a glyph for each CP437
 * code through the font's Unicode table, and refuses unusable data with a FontError. The fonts are
 * built in memory from lists of entries, and the rows of a glyph hold the glyph's own number, so
 * one row tells which glyph a code was led to. Only the last test reads an installed font, and it
 * is skipped where there is none.
 */
#include "platform/display/font.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/display/tests/test_fonts.h"

namespace platform {
namespace {

using testing::Cp437Entries;
using testing::FontEntry;
using testing::Psf1Font;
using testing::Psf2Font;

int GlyphNumber(const Font& font, int code) {
  return font.glyph(static_cast<std::uint8_t>(code))[0];
}

TEST(ConsoleFont, BothVersionsMapCp437ThroughTheUnicodeTable) {
  // Glyph 200 carries the box corner 201 stands for, and 201's glyph carries 200's: the table,
  // not the glyph order, decides.
  std::vector<FontEntry> entries = Cp437Entries({200, 201});
  entries.push_back({200, {Cp437ToUnicode(201)}, {}});
  entries.push_back({201, {Cp437ToUnicode(200)}, {}});
  for (const auto& bytes : {Psf1Font(entries), Psf2Font(entries)}) {
    Font font = Font::FromBytes(bytes, "test");
    EXPECT_EQ(GlyphNumber(font, 'A'), 'A');
    EXPECT_EQ(GlyphNumber(font, 219), 219);
    EXPECT_EQ(GlyphNumber(font, 200), 201);
    EXPECT_EQ(GlyphNumber(font, 201), 200);
    EXPECT_EQ(GlyphNumber(font, 0), ' ');  // byte 0 is drawn as a blank
    EXPECT_TRUE(font.missing().empty());
  }
}

TEST(ConsoleFont, MissingCharactersFallBackToTwinsOrTheReplacementGlyph) {
  // No entry for 16 (right triangle) but its twin U+25B6 on glyph 99; none for 236 (infinity);
  // the replacement character on glyph 7; 24's code point listed only inside a sequence.
  std::vector<FontEntry> entries = Cp437Entries({16, 236, 24, 99, 7});
  entries.push_back({99, {0x25B6}, {}});
  entries.push_back({7, {0xFFFD}, {}});
  entries.push_back({24, {}, {0x0041, 0x2191}});
  for (const auto& bytes : {Psf1Font(entries), Psf2Font(entries)}) {
    Font font = Font::FromBytes(bytes, "test");
    EXPECT_EQ(GlyphNumber(font, 16), 99);
    EXPECT_EQ(GlyphNumber(font, 236), 7);
    EXPECT_EQ(GlyphNumber(font, 24), 7);
    // Codes 7 and 99 are missing too, because their glyphs carry other code points here. Code 16
    // is not listed, since its twin served it. The list is in ascending order.
    EXPECT_EQ(font.missing(), (std::vector<int>{7, 24, 99, 236}));
  }
}

TEST(ConsoleFont, RefusesWhatItCannotDraw) {
  // True only for a FontError whose message contains the given words, so a refusal for the wrong
  // reason fails as well as an accepted font.
  auto refused = [](const std::vector<std::uint8_t>& bytes, const std::string& what) {
    try {
      Font::FromBytes(bytes, "f.psf");
    } catch (const FontError& e) {
      return std::string(e.what()).find(what) != std::string::npos;
    }
    return false;
  };
  EXPECT_TRUE(refused(Psf1Font(Cp437Entries(), 14, false), "no Unicode table"));
  EXPECT_TRUE(refused(Psf1Font(Cp437Entries(), 16), "not an 8 x 14 font"));
  EXPECT_TRUE(refused(Psf2Font(Cp437Entries(), 9), "not an 8 x 14 font"));
  EXPECT_TRUE(refused({'P', 'K', 3, 4}, "not a PC screen font"));
  std::vector<std::uint8_t> cut = Psf1Font(Cp437Entries());
  // Keeps the header but only a fraction of the 256 * 14 = 3584 glyph bytes, so the format is
  // recognised before the data runs out.
  cut.resize(100);
  EXPECT_TRUE(refused(cut, "cut short"));
  // Codes 63 and 65 are left out and no entry carries U+FFFD, so 'A' has no glyph to fall back on.
  std::vector<FontEntry> noFallback = Cp437Entries({'?', 65});
  EXPECT_TRUE(refused(Psf2Font(noFallback), "replacement"));
}

TEST(ConsoleFont, AMissingFileSaysWhereItComesFrom) {
  try {
    Font::Load("/nonexistent/Uni2-VGA14.psf.gz");
    // Reached only if Load returns; FAIL records a failure and does not throw, so the handler
    // below cannot swallow it.
    FAIL();
  } catch (const FontError& e) {
    EXPECT_NE(std::string(e.what()).find("console-setup-linux"), std::string::npos);
  }
}

TEST(ConsoleFont, TheSystemFontHasTheCharactersTheProgramsUse) {
  if (!std::filesystem::exists(kConsoleFontPath)) {
    GTEST_SKIP() << kConsoleFontPath << " is missing: install console-setup-linux";
  }
  Font font = Font::Load();
  // Other codes may be missing; these must have glyphs of their own or a twin's, not the
  // replacement.
  for (int code : font.missing()) {
    EXPECT_FALSE(code >= 32 && code < 127) << "ASCII " << code << " missing";
    EXPECT_NE(code, 219);
    EXPECT_NE(code, 178);
    EXPECT_NE(code, 24);
    EXPECT_NE(code, 25);
  }
  for (std::uint8_t row : font.glyph(219)) EXPECT_EQ(row, 0xFF);  // the full block
  for (std::uint8_t row : font.glyph(' ')) EXPECT_EQ(row, 0x00);
}

}  // namespace
}  // namespace platform
