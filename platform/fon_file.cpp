/*
 * Turns the bytes of a .FON file into a list of RasterFont values. ParseFonFile calls ReadFonts,
 * which follows the MZ and NE headers to the resource table and hands each font resource to
 * ReadFnt as a window of its own, so that offsets inside a font count from that font's start.
 * Reads go through Bytes, which throws Damaged when one would leave its window; ParseFonFile
 * catches that and turns it into the error text. One ink budget is passed by reference through all
 * fonts of a file.
 */
#include "platform/fon_file.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace platform {

namespace {

// Limits no real raster font comes near; beyond them a file is taken as damaged rather than
// allowed to ask for absurd amounts of memory.
constexpr int kMaxGlyphWidth = 1024;
constexpr int kMaxGlyphHeight = 512;
constexpr int kMaxFonts = 256;
// Glyphs may share their bitmaps, so the bytes of a file do not bound what its fonts unpack to.
constexpr std::size_t kMaxInkPerFile = 32u << 20;
constexpr std::uint16_t kFontResource = 0x8008;  // integer type id 8, high bit set

// Versions and flags of the FNT header.
constexpr std::uint16_t kVersion2 = 0x0200;
constexpr std::uint16_t kVersion3 = 0x0300;
constexpr std::uint16_t kVectorType = 0x0001;
constexpr std::uint32_t kAbcWidths = 0x0004 | 0x0008;
constexpr std::uint32_t kColourBitmaps = 0x0020 | 0x0040 | 0x0080;

struct Damaged {
  std::string what;
};

// Bounds-checked little-endian reads from a window of the file.
class Bytes {
 public:
  Bytes(const std::vector<std::uint8_t>& all, std::size_t begin, std::size_t size)
      : all_(all), begin_(begin), size_(size) {}
  std::size_t size() const { return size_; }

  std::uint8_t u8(std::size_t at, const char* what) const {
    need(at, 1, what);
    return all_[begin_ + at];
  }
  std::uint16_t u16(std::size_t at, const char* what) const {
    need(at, 2, what);
    return static_cast<std::uint16_t>(all_[begin_ + at] | (all_[begin_ + at + 1] << 8));
  }
  std::uint32_t u32(std::size_t at, const char* what) const {
    need(at, 4, what);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | all_[begin_ + at + i];
    return v;
  }
  // Comparing count with size_ - at avoids the sum at + count, which could wrap; the first test
  // keeps the subtraction from going below zero. A count of 0 at the very end passes, so a glyph
  // of width 0 may have an empty window there.
  void need(std::size_t at, std::size_t count, const char* what) const {
    if (at > size_ || count > size_ - at) throw Damaged{std::string(what) + " lies outside"};
  }
  Bytes window(std::size_t at, std::size_t count, const char* what) const {
    need(at, count, what);
    return Bytes(all_, begin_ + at, count);
  }

 private:
  // Windows share this reference and copy nothing, so the vector must outlive every Bytes made
  // from it.
  const std::vector<std::uint8_t>& all_;
  std::size_t begin_;
  std::size_t size_;
};

RasterFont ReadFnt(const Bytes& r, std::size_t& inkBudget) {
  const std::uint16_t version = r.u16(0, "font version");
  if (version != kVersion2 && version != kVersion3) throw Damaged{"unknown font version"};
  const std::uint32_t declared = r.u32(2, "font size");
  if (declared > r.size()) throw Damaged{"font larger than its resource"};
  // From here on reads are checked against the size the font declares, not the resource's length,
  // which may include padding.
  const Bytes font = r.window(0, declared, "font");
  if (font.u16(66, "font type") & kVectorType) throw Damaged{"vector font"};
  const std::size_t tableStart = version == kVersion2 ? 118 : 148;
  // A version 2 entry is a 16-bit width and a 16-bit offset; version 3 widens the offset to 32
  // bits.
  const std::size_t entrySize = version == kVersion2 ? 4 : 6;
  if (version == kVersion3) {
    // Only version 3 has flags here; in version 2 the character table already starts at byte 118.
    const std::uint32_t flags = font.u32(118, "font flags");
    if (flags & kColourBitmaps) throw Damaged{"colour font"};
    if (flags & kAbcWidths) throw Damaged{"font with ABC widths"};
  }

  RasterFont f;
  f.points = font.u16(68, "point size");
  f.ascent = font.u16(74, "ascent");
  f.height = font.u16(88, "pixel height");
  f.firstChar = font.u8(95, "first character");
  f.lastChar = font.u8(96, "last character");
  if (f.height < 1 || f.height > kMaxGlyphHeight) throw Damaged{"impossible glyph height"};
  if (f.lastChar < f.firstChar) throw Damaged{"no characters"};
  if (f.ascent > f.height) f.ascent = f.height;
  // The file stores the default character relative to the first one: with firstChar 32, a stored
  // 31 means byte 63, "?". A result past lastChar counts as no default.
  const int defaultChar = f.firstChar + font.u8(97, "default character");
  f.defaultChar = defaultChar <= f.lastChar ? defaultChar : -1;

  const std::uint32_t faceAt = font.u32(105, "face name");
  // A face offset of zero or past the end leaves the name empty and does not refuse the font. The
  // name stops at a zero byte or at the font's end.
  if (faceAt != 0 && faceAt < font.size()) {
    for (std::size_t i = faceAt; i < font.size(); ++i) {
      const char c = static_cast<char>(font.u8(i, "face name"));
      if (c == '\0') break;
      f.face.push_back(c);
    }
  }

  const int count = f.lastChar - f.firstChar + 1;
  font.need(tableStart, static_cast<std::size_t>(count) * entrySize, "character table");
  f.glyphs.resize(count);
  for (int i = 0; i < count; ++i) {
    const std::size_t entry = tableStart + static_cast<std::size_t>(i) * entrySize;
    const int width = font.u16(entry, "character width");
    const std::size_t at = version == kVersion2 ? font.u16(entry + 2, "character offset")
                                                : font.u32(entry + 2, "character offset");
    if (width > kMaxGlyphWidth) throw Damaged{"impossible character width"};
    // Rounds up to whole bytes: a glyph 9 pixels wide has 2 columns, which at height 12 take 24
    // bytes.
    const int columns = (width + 7) / 8;
    const Bytes bits = font.window(at, static_cast<std::size_t>(columns) * f.height, "glyph");
    const std::size_t area = static_cast<std::size_t>(width) * f.height;
    // Tested before the subtraction, which would otherwise wrap, and before the ink is allocated.
    if (area > inkBudget) throw Damaged{"fonts larger than any raster font"};
    inkBudget -= area;
    RasterGlyph& g = f.glyphs[i];
    g.width = width;
    g.ink.assign(area, 0);
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < f.height; ++y) {
        // For x = 10, y = 3 and height 12 this reads byte 1 * 12 + 3 = 15 and takes bit 7 - 2 = 5.
        const std::uint8_t byte = bits.u8(static_cast<std::size_t>(x / 8) * f.height + y, "glyph");
        g.ink[static_cast<std::size_t>(y) * width + x] = (byte >> (7 - x % 8)) & 1;
      }
    }
  }
  return f;
}

std::vector<RasterFont> ReadFonts(const std::vector<std::uint8_t>& all) {
  const Bytes file(all, 0, all.size());
  // The size test comes first and also covers the four-byte read at 0x3C, which ends at 0x40.
  if (file.size() < 0x40 || file.u8(0, "MZ") != 'M' || file.u8(1, "MZ") != 'Z') {
    throw Damaged{"not an executable"};
  }
  const std::uint32_t ne = file.u32(0x3C, "NE header offset");
  if (file.u8(ne, "NE header") != 'N' || file.u8(ne + 1, "NE header") != 'E') {
    throw Damaged{"no NE header"};
  }
  const std::size_t table = ne + file.u16(ne + 0x24, "resource table offset");
  const std::size_t names = ne + file.u16(ne + 0x26, "resident names offset");
  // The resource table ends where the resident names begin (when they follow it).
  const std::size_t end = names > table ? std::min(names, file.size()) : file.size();
  // Also catches a table that starts past the end of the file, and keeps end - table from
  // wrapping.
  if (table >= end) throw Damaged{"no resource table"};
  const Bytes rt = file.window(table, end - table, "resource table");
  // Resource offsets and lengths are counted in units of 1 << shift bytes: with a shift of 4, a
  // stored offset of 32 means byte 512.
  const int shift = rt.u16(0, "alignment shift");
  if (shift > 24) throw Damaged{"impossible alignment shift"};

  std::vector<RasterFont> fonts;
  std::size_t inkBudget = kMaxInkPerFile;
  std::size_t at = 2;
  for (;;) {
    const std::uint16_t type = rt.u16(at, "resource type");
    if (type == 0) break;
    const std::uint16_t count = rt.u16(at + 2, "resource count");
    at += 8;
    rt.need(at, static_cast<std::size_t>(count) * 12, "resource entries");
    // Stepping at in the loop header moves it past entries of other types too, so it ends on the
    // next type block.
    for (int i = 0; i < count; ++i, at += 12) {
      if (type != kFontResource) continue;
      const std::size_t offset = static_cast<std::size_t>(rt.u16(at, "resource offset")) << shift;
      const std::size_t length = static_cast<std::size_t>(rt.u16(at + 2, "resource length"))
                                 << shift;
      if (offset >= file.size()) throw Damaged{"font resource lies outside"};
      if (fonts.size() == kMaxFonts) throw Damaged{"more fonts than a font file holds"};
      // The last resource's length is rounded up to the alignment and may reach past the end.
      fonts.push_back(ReadFnt(
          file.window(offset, std::min(length, file.size() - offset), "font resource"), inkBudget));
    }
  }
  if (fonts.empty()) throw Damaged{"no fonts in the file"};
  return fonts;
}

}  // namespace

const RasterGlyph* RasterFont::glyph(std::uint8_t code) const {
  int c = code;
  if (c < firstChar || c > lastChar) c = defaultChar;
  // Without a default, c is now -1 and fails here, as firstChar is not negative in a font that was
  // read. The pointer returned points into glyphs and lasts only as long as that vector is
  // unchanged.
  if (c < firstChar || c > lastChar) return nullptr;
  return &glyphs[c - firstChar];
}

FonFile ParseFonFile(const std::vector<std::uint8_t>& bytes) {
  FonFile out;
  try {
    // Assigned only once every font has been read, so a result with an error has an empty font
    // list. Exceptions other than Damaged pass through to the caller.
    out.fonts = ReadFonts(bytes);
  } catch (const Damaged& d) {
    out.error = d.what;
  }
  return out;
}

}  // namespace platform
