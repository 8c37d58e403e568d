// The stand-in faces: outline fonts rendered once, without anti-aliasing, into raster fonts of
// the same kind a font file gives, so the toolbox draws them the same way.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

#include "platform/fonts.h"

namespace platform {

namespace {

constexpr const char* kLiberationDirectory = "/usr/share/fonts/truetype/liberation/";
// The old monitor's resolution, for which the raster originals were made: 640 x 350 pixels on a
// 4:3 screen have pixels taller than wide.
constexpr int kHorizontalDpi = 96;
constexpr int kVerticalDpi = 72;
constexpr int kFirstChar = 32;
constexpr int kLastChar = 126;

struct LibraryCloser {
  void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceCloser {
  void operator()(FT_Face f) const { FT_Done_Face(f); }
};

}  // namespace

std::vector<StandInFace> DefaultStandInFaces() {
  const std::string dir = kLiberationDirectory;
  return {
      {dir + "LiberationSerif-Regular.ttf", 8},
      {dir + "LiberationSerif-Regular.ttf", 10},
      {dir + "LiberationSerif-Regular.ttf", 12},
      {dir + "LiberationSerif-Bold.ttf", 18},
  };
}

std::optional<RasterFont> RenderStandInFont(const StandInFace& face) {
  // The limit also keeps points * 64 below far from overflowing.
  if (face.points < 1 || face.points > 200) return std::nullopt;
  FT_Library rawLibrary = nullptr;
  if (FT_Init_FreeType(&rawLibrary) != 0) return std::nullopt;
  std::unique_ptr<FT_LibraryRec_, LibraryCloser> library(rawLibrary);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), face.path.c_str(), 0, &rawFace) != 0) return std::nullopt;
  // Declared after library, so it is destroyed first: a face has to be released before the
  // FreeType library it belongs to.
  std::unique_ptr<FT_FaceRec_, FaceCloser> ft(rawFace);
  // Sizes are in 64ths of a point, and a width of 0 means the same as the height. At these
  // resolutions 12 points give an em 16 pixels wide and 12 high.
  if (FT_Set_Char_Size(ft.get(), 0, face.points * 64, kHorizontalDpi, kVerticalDpi) != 0) {
    return std::nullopt;
  }

  RasterFont font;
  font.face = std::string(ft->family_name ? ft->family_name : "") +
              (ft->style_name ? std::string(" ") + ft->style_name : "");
  font.points = face.points;
  // Metrics are in 64ths of a pixel and are rounded up: 720 (11.25 pixels) gives 783 >> 6 = 12
  // rows. The descender is negative below the base line, hence the sign change on the next line.
  const long ascender = (ft->size->metrics.ascender + 63) >> 6;
  const long descender = (-ft->size->metrics.descender + 63) >> 6;
  font.ascent = static_cast<int>(ascender);
  font.height = static_cast<int>(ascender + descender);
  font.firstChar = kFirstChar;
  font.lastChar = kLastChar;
  font.defaultChar = '?';
  if (font.height < 1) return std::nullopt;

  for (int c = kFirstChar; c <= kLastChar; ++c) {
    RasterGlyph g;
    // Each load overwrites the face's one glyph slot, so the bitmap is copied out before the next
    // character. One failure refuses the whole font, because RasterFont::glyph needs an entry for
    // every code in the range.
    if (FT_Load_Char(ft.get(), static_cast<FT_ULong>(c),
                     FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
      return std::nullopt;
    }
    const FT_GlyphSlot slot = ft->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // The cell is widened when ink reaches past the advance, so the right edge is not cut off;
    // drawText then starts the next glyph further right.
    g.width = std::max(advance, slot->bitmap_left + static_cast<int>(bitmap.width));
    g.width = std::max(g.width, 0);
    g.ink.assign(static_cast<std::size_t>(g.width) * font.height, 0);
    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.pitch > 0) {
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        // bitmap_top counts rows from the base line up to the bitmap's top: with ascent 12 and
        // bitmap_top 9, row 0 lands on y = 3.
        const int y = font.ascent - slot->bitmap_top + static_cast<int>(row);
        if (y < 0 || y >= font.height) continue;
        const unsigned char* bits = bitmap.buffer + static_cast<std::size_t>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int x = slot->bitmap_left + static_cast<int>(col);
          // Ink left of the origin, from a negative bitmap_left, is dropped.
          if (x < 0 || x >= g.width) continue;
          if (bits[col / 8] & (0x80 >> (col % 8))) {
            g.ink[static_cast<std::size_t>(y) * g.width + x] = 1;
          }
        }
      }
    }
    font.glyphs.push_back(std::move(g));
  }
  return font;
}

}  // namespace platform
