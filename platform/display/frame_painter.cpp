/*
 * Compares each cell's present look with the one last painted and redraws only those that differ,
 * joining neighbours in a row into runs. The looks, palette, mode and graphics pixels of the last
 * paint are remembered for this, so they must change together with the frame. The returned runs
 * are a member that the next paint overwrites, and the font is held by reference and must outlive
 * the painter.
 */
#include "platform/display/frame_painter.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr std::uint8_t kGlyphShown = 1;
constexpr std::uint8_t kCursorHere = 2;

}  // namespace

FramePainter::Look FramePainter::LookOf(const MonitorImage& image, BlinkPhase phase, int row,
                                        int column) {
  const ScreenImage& text = image.text;
  const Cell& cell = text.at(row, column);
  Look look;
  look.character = cell.character;
  look.foreground = text.palette[ForegroundOf(cell.attribute)];
  look.background = text.palette[BackgroundOf(cell.attribute)];
  // In graphics mode nothing blinks but the cursor.
  if (!BlinksIn(cell.attribute) || phase.characters || ShowsPicture(image)) {
    look.flags |= kGlyphShown;
  }
  if (text.cursorShown && phase.cursor && text.cursor.row == row && text.cursor.column == column) {
    look.flags |= kCursorHere;
  }
  return look;
}

// Compares the cell's 14 rows of 8 pixels with the remembered picture. Both must be whole
// pictures, which holds because paint asks only when the previous paint also showed one.
bool FramePainter::pictureChangedUnder(const MonitorImage& image, int row, int column) const {
  const int x0 = (column - 1) * kGlyphWidth;
  const int y0 = (row - 1) * kGlyphHeight;
  for (int y = y0; y < y0 + kGlyphHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kFrameWidth + x0;
    if (std::memcmp(&image.pixels[at], &pixels_[at], kGlyphWidth) != 0) return true;
  }
  return false;
}

const std::vector<CellRun>& FramePainter::paint(const MonitorImage& image, BlinkPhase phase) {
  runs_.clear();
  const bool picture = ShowsPicture(image);
  // A new mode or palette recolours everything.
  const bool everything = !painted_ || picture != picture_ || image.text.palette != palette_;
  // One comparison of the whole picture spares the cell-by-cell comparisons when only text or the
  // blink phase has changed.
  const bool pictureChanged = picture && (everything || image.pixels != pixels_);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Look look = LookOf(image, phase, row, column);
      Look& painted = looks_[(row - 1) * kScreenColumns + (column - 1)];
      if (!everything && look == painted &&
          !(pictureChanged && pictureChangedUnder(image, row, column))) {
        continue;
      }
      RenderMonitorCell(image, font_, phase, row, column, frame_);
      painted = look;
      // A run grows only while the redrawn cells are adjacent: columns 3, 4 and 6 give the runs
      // 3-4 and 6-6.
      if (!runs_.empty() && runs_.back().row == row && runs_.back().lastColumn == column - 1) {
        runs_.back().lastColumn = column;
      } else {
        runs_.push_back(CellRun{row, column, column});
      }
    }
  }
  painted_ = true;
  picture_ = picture;
  palette_ = image.text.palette;
  // Saved only after the loop, because the cells are compared with the old picture until then.
  if (pictureChanged) {
    pixels_ = image.pixels;
  } else if (!picture) {
    pixels_.clear();
  }
  return runs_;
}

}  // namespace platform
