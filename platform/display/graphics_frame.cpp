// The graphics mode of the shared renderer (platform/display/frame.h).

#include <cmath>

#include "platform/display/frame.h"

namespace platform {

namespace {

// A cell the picture shows through: nothing was written there but blanks on the background.
bool LetsThePictureThrough(const Cell& cell) {
  // The test is on the attribute's background number, before the palette is applied; the
  // foreground plays no part.
  return (cell.character == ' ' || cell.character == 0 || cell.character == 255) &&
         BackgroundOf(cell.attribute) == 0;
}

}  // namespace

// The size check also guards the pixel indexing in RenderMonitorCell: a graphics mode without a
// full picture is drawn as text.
bool ShowsPicture(const MonitorImage& image) {
  return image.mode != ScreenMode::kText && image.pixels.size() == kFrameWidth * kFrameHeight;
}

// Lays down the picture first, then the character or cursor over it, so a cell can be redrawn
// alone whatever the frame held there. Over a picture phase.cursor is consulted, but
// phase.characters is not.
void RenderMonitorCell(const MonitorImage& image, const Font& font, BlinkPhase phase, int row,
                       int column, Frame& frame) {
  const ScreenImage& text = image.text;
  if (!ShowsPicture(image)) {
    RenderTextCell(text, font, phase, row, column, frame);
    return;
  }
  const int x0 = (column - 1) * kGlyphWidth;
  const int y0 = (row - 1) * kGlyphHeight;
  for (int y = y0; y < y0 + kGlyphHeight; ++y) {
    for (int x = x0; x < x0 + kGlyphWidth; ++x) {
      frame.at(x, y) = text.palette[image.pixels[y * kFrameWidth + x] & 0x0F];
    }
  }
  const Cell& cell = text.at(row, column);
  const bool cursorHere =
      text.cursorShown && phase.cursor && text.cursor.row == row && text.cursor.column == column;
  const bool covers = !LetsThePictureThrough(cell);
  // A blank cell still has work to do when the cursor stands on it.
  if (!covers && !cursorHere) return;
  const std::uint8_t fg = text.palette[ForegroundOf(cell.attribute)];
  const std::uint8_t bg = text.palette[BackgroundOf(cell.attribute)];
  const auto& glyph = font.glyph(cell.character);
  for (int line = 0; line < kGlyphHeight; ++line) {
    const bool cursorLine = cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine;
    // On a see-through cell just the cursor's lines are painted, and the picture stays visible
    // above and below them.
    if (!covers && !cursorLine) continue;
    const std::uint8_t bits = cursorLine ? 0xFF : glyph[line];
    for (int x = 0; x < kGlyphWidth; ++x) {
      // The top bit is the leftmost pixel: bits 0xC0 light x0 and x0 + 1.
      frame.at(x0 + x, y0 + line) = (bits & (0x80 >> x)) ? fg : bg;
    }
  }
}

void RenderMonitor(const MonitorImage& image, const Font& font, BlinkPhase phase, Frame& frame) {
  if (!ShowsPicture(image)) {
    RenderText(image.text, font, phase, frame);
    return;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      RenderMonitorCell(image, font, phase, row, column, frame);
    }
  }
}

Frame RenderMonitor(const MonitorImage& image, const Font& font, BlinkPhase phase) {
  Frame frame;
  RenderMonitor(image, font, phase, frame);
  return frame;
}

double SecondsToNextToggle(const MonitorImage& image, double seconds) {
  if (!ShowsPicture(image)) return SecondsToNextToggle(image.text, seconds);
  if (!image.text.cursorShown) return -1;
  return (std::floor(seconds / kCursorToggleSeconds) + 1) * kCursorToggleSeconds - seconds;
}

}  // namespace platform
