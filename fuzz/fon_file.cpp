// The raster font file (.FON) reader, a pure function of the file's bytes. A file it refuses
// gives a reason and no fonts; one it reads gives fonts whose every glyph has the font's height
// and an ink map of exactly width x height zeros and ones, and whose default character and
// glyph lookups stay within the font. Each font read is written again into a file of its own
// (an FNT 3.0 resource in a one-font NE file, from the published layout) and must read back
// exactly as it was.

#include "platform/fon_file.h"

#include <algorithm>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace {

using platform::RasterFont;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::size_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

// One font as a .FON file: MZ and NE headers, a resource table with one FNT resource on a
// 4096-byte boundary, and the resource with its header, character table, face and bitmaps.
std::vector<std::uint8_t> Encode(const RasterFont& f) {
  constexpr int kShift = 12;
  constexpr std::size_t kFontAt = std::size_t{1} << kShift;
  const std::size_t count = f.glyphs.size();
  const std::size_t tableAt = 148;
  const std::size_t faceAt = tableAt + (count + 1) * 6;
  std::vector<std::uint8_t> fnt(faceAt, 0);
  fnt.insert(fnt.end(), f.face.begin(), f.face.end());
  fnt.push_back(0);
  std::vector<std::size_t> offsets;
  for (const platform::RasterGlyph& g : f.glyphs) {
    offsets.push_back(fnt.size());
    for (int column = 0; column < (g.width + 7) / 8; ++column) {
      for (int y = 0; y < f.height; ++y) {
        std::uint8_t byte = 0;
        for (int bit = 0; bit < 8 && column * 8 + bit < g.width; ++bit) {
          if (f.inked(g, column * 8 + bit, y)) byte |= static_cast<std::uint8_t>(0x80 >> bit);
        }
        fnt.push_back(byte);
      }
    }
  }
  Put16(fnt, 0, 0x0300);
  Put32(fnt, 2, fnt.size());
  Put16(fnt, 68, static_cast<unsigned>(f.points));
  Put16(fnt, 74, static_cast<unsigned>(f.ascent));
  Put16(fnt, 88, static_cast<unsigned>(f.height));
  fnt[95] = static_cast<std::uint8_t>(f.firstChar);
  fnt[96] = static_cast<std::uint8_t>(f.lastChar);
  // A default character beyond the last one stands for "none".
  fnt[97] = static_cast<std::uint8_t>(f.defaultChar < 0 ? 255 : f.defaultChar - f.firstChar);
  Put32(fnt, 105, faceAt);
  for (std::size_t i = 0; i < count; ++i) {
    Put16(fnt, tableAt + 6 * i, static_cast<unsigned>(f.glyphs[i].width));
    Put32(fnt, tableAt + 6 * i + 2, offsets[i]);
  }

  std::vector<std::uint8_t> file(kFontAt, 0);
  const std::size_t ne = 0x40, table = 0x80;
  file[0] = 'M';
  file[1] = 'Z';
  Put32(file, 0x3C, ne);
  file[ne] = 'N';
  file[ne + 1] = 'E';
  Put16(file, ne + 0x24, table - ne);
  Put16(file, ne + 0x26, table + 24 - ne);  // the resident names follow the table
  Put16(file, table, kShift);
  Put16(file, table + 2, 0x8008);
  Put16(file, table + 4, 1);
  const std::size_t units = (fnt.size() + kFontAt - 1) >> kShift;
  Put16(file, table + 10, 1);  // offset, in units of 4096 bytes
  Put16(file, table + 12, static_cast<unsigned>(units));
  file.insert(file.end(), fnt.begin(), fnt.end());
  file.resize(kFontAt + (units << kShift), 0);
  return file;
}

bool SameFont(const RasterFont& a, const RasterFont& b) {
  if (a.face != b.face || a.points != b.points || a.height != b.height || a.ascent != b.ascent ||
      a.firstChar != b.firstChar || a.lastChar != b.lastChar || a.defaultChar != b.defaultChar ||
      a.glyphs.size() != b.glyphs.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.glyphs.size(); ++i) {
    if (a.glyphs[i].width != b.glyphs[i].width || a.glyphs[i].ink != b.glyphs[i].ink) return false;
  }
  return true;
}

void CheckFont(const RasterFont& f, std::size_t& ink) {
  FUZZ_CHECK(f.height >= 1 && f.height <= 512, "height " + std::to_string(f.height));
  FUZZ_CHECK(f.ascent >= 0 && f.ascent <= f.height, "ascent " + std::to_string(f.ascent));
  FUZZ_CHECK(0 <= f.firstChar && f.firstChar <= f.lastChar && f.lastChar <= 255,
             std::to_string(f.firstChar) + " to " + std::to_string(f.lastChar));
  FUZZ_CHECK(f.glyphs.size() == static_cast<std::size_t>(f.lastChar - f.firstChar + 1),
             std::to_string(f.glyphs.size()) + " glyphs");
  FUZZ_CHECK(f.defaultChar == -1 || (f.firstChar <= f.defaultChar && f.defaultChar <= f.lastChar),
             "default character " + std::to_string(f.defaultChar));
  FUZZ_CHECK(f.face.find('\0') == std::string::npos, fuzz::Shown(f.face));
  for (const platform::RasterGlyph& g : f.glyphs) {
    FUZZ_CHECK(g.width >= 0 && g.width <= 1024, "width " + std::to_string(g.width));
    FUZZ_CHECK(g.ink.size() == static_cast<std::size_t>(g.width) * f.height, "ink map size");
    FUZZ_CHECK(std::all_of(g.ink.begin(), g.ink.end(), [](std::uint8_t b) { return b <= 1; }),
               "ink other than 0 and 1");
    ink += g.ink.size();
  }
  for (int code = 0; code < 256; ++code) {
    const platform::RasterGlyph* g = f.glyph(static_cast<std::uint8_t>(code));
    const bool own = code >= f.firstChar && code <= f.lastChar;
    FUZZ_CHECK(g == nullptr || (g >= f.glyphs.data() && g < f.glyphs.data() + f.glyphs.size()),
               "glyph of " + std::to_string(code) + " lies outside the font");
    FUZZ_CHECK(own ? g == &f.glyphs[code - f.firstChar] : (g == nullptr) == (f.defaultChar < 0),
               "glyph of " + std::to_string(code));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::FonFile file =
      platform::ParseFonFile(std::vector<std::uint8_t>(data, data + size));
  if (!file.ok()) {
    FUZZ_CHECK(file.fonts.empty(), "refused (" + file.error + ") but fonts kept");
    return 0;
  }
  FUZZ_CHECK(!file.fonts.empty(), "read without a font");
  std::size_t ink = 0;
  for (const RasterFont& f : file.fonts) CheckFont(f, ink);
  FUZZ_CHECK(ink <= std::size_t{32} << 20, std::to_string(ink) + " pixels of ink");

  for (const RasterFont& f : file.fonts) {
    std::size_t area = 0;
    for (const platform::RasterGlyph& g : f.glyphs) area += (g.width + 7) / 8 * f.height;
    if (area > (1u << 20)) continue;  // shared bitmaps can unpack to more than is worth writing
    const platform::FonFile again = platform::ParseFonFile(Encode(f));
    FUZZ_CHECK(again.ok(), "a font read does not read when written again: " + again.error);
    FUZZ_CHECK(again.fonts.size() == 1 && SameFont(f, again.fonts[0]),
               "a font read comes back otherwise when written again (" + fuzz::Shown(f.face) + ")");
  }
  return 0;
}
