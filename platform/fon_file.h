#pragma once
// Raster fonts and the Windows raster font file (.FON) they come in, read from its published
// layout: an MZ executable header pointing to an NE header, whose resource table lists the
// fonts as FNT resources (type 8). Each FNT resource is one font of one size: a header (version
// 2.0 or 3.0), a table of character widths and offsets, and per character a monochrome bitmap
// stored in byte-wide columns: the first column's bytes (the leftmost 8 pixels, most significant
// bit leftmost) for every pixel row from the top, then the next column's, and so on.
//
// The reader is a pure function of the file's bytes and checks every offset and length against
// them before it uses one; a file that is damaged or not what it should be is refused with a
// reason, never half read. Refused as well: vector fonts and fonts of more than one colour (the
// toolbox drew monochrome raster fonts only), and the old version 1.0 layout. Resources of
// other types (the font directory, names, versions) are passed over.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct RasterGlyph {
  int width = 0;
  std::vector<std::uint8_t> ink;  // width x height, row by row from the top, 1 where it is lit
};

struct RasterFont {
  std::string face;  // "Tms Rmn", say
  int points = 0;    // the nominal size
  int height = 0;    // pixel rows of every glyph
  int ascent = 0;    // rows from the top to the base line
  int firstChar = 0;
  int lastChar = -1;
  int defaultChar =
      -1;  // the byte drawn for one the font lacks; -1: none (such bytes are left out)
  std::vector<RasterGlyph> glyphs;  // firstChar to lastChar

  // The glyph a byte is drawn with, or nullptr when the font has neither it nor a default.
  const RasterGlyph* glyph(std::uint8_t code) const;
  bool inked(const RasterGlyph& g, int x, int y) const { return g.ink[y * g.width + x] != 0; }
};

struct FonFile {
  std::vector<RasterFont> fonts;  // in the order of the resource table
  std::string error;              // empty when the file was read
  bool ok() const { return error.empty(); }
};

// Reads every font of a .FON file; a file without any font resource is refused as well.
FonFile ParseFonFile(const std::vector<std::uint8_t>& bytes);

}  // namespace platform
