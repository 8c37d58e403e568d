/*
 * Turns a text screen image into pixels in two stages. Each cell's attribute goes through the
 * image's palette to give colour numbers, which a Frame stores one byte per pixel; only the
 * conversion to RGB looks those numbers up as real colours. Blinking is a pure function of elapsed
 * seconds, so drawing keeps no state between calls.
 */
#include "platform/display/frame.h"

#include <cmath>

namespace platform {

Rgb PcColour(int colour) {
  static constexpr std::array<Rgb, 16> kColours = {{
      {0x00, 0x00, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0x55, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  // The mask keeps the index inside the table for any input: 16 wraps to 0.
  return kColours[colour & 0x0F];
}

BlinkPhase PhaseAt(double seconds) {
  BlinkPhase phase;
  // Even periods are "on". At 0.3 s characters are in period 0 (visible), the cursor in period 1
  // (hidden).
  phase.characters = static_cast<long long>(std::floor(seconds / kBlinkToggleSeconds)) % 2 == 0;
  phase.cursor = static_cast<long long>(std::floor(seconds / kCursorToggleSeconds)) % 2 == 0;
  return phase;
}

double SecondsToNextToggle(const ScreenImage& image, double seconds) {
  auto untilNext = [seconds](double period) {
    // Exactly on a toggle this gives a whole period, not zero.
    return (std::floor(seconds / period) + 1) * period - seconds;
  };
  // The cursor's period is half the characters', so every character toggle falls on a cursor
  // toggle and this one answer serves both.
  if (image.cursorShown) return untilNext(kCursorToggleSeconds);
  if (image.hasBlinkingCharacters()) return untilNext(kBlinkToggleSeconds);
  return -1;
}

std::vector<std::uint8_t> Frame::rgb() const {
  std::vector<std::uint8_t> out;
  out.reserve(pixels_.size() * 3);
  for (std::uint8_t p : pixels_) {
    Rgb c = PcColour(p);
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
  return out;
}

RgbImage ToRgbImage(const Frame& frame) {
  return RgbImage{kFrameWidth, kFrameHeight, frame.rgb()};
}

void RenderTextCell(const ScreenImage& image, const Font& font, BlinkPhase phase, int row,
                    int column, Frame& frame) {
  const Cell& cell = image.at(row, column);
  const std::uint8_t fg = image.palette[ForegroundOf(cell.attribute)];
  const std::uint8_t bg = image.palette[BackgroundOf(cell.attribute)];
  const bool showGlyph = !BlinksIn(cell.attribute) || phase.characters;
  const bool cursorHere =
      image.cursorShown && phase.cursor && image.cursor.row == row && image.cursor.column == column;
  const auto& glyph = font.glyph(cell.character);
  // Cells count from 1, pixels from 0: column 80 starts at x = 632.
  const int x0 = (column - 1) * kGlyphWidth;
  const int y0 = (row - 1) * kGlyphHeight;
  for (int line = 0; line < kGlyphHeight; ++line) {
    std::uint8_t bits = showGlyph ? glyph[line] : 0;
    // Comes after the blink choice, so the cursor stays visible over a character in its "off"
    // phase.
    if (cursorHere && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
    for (int x = 0; x < kGlyphWidth; ++x) {
      frame.at(x0 + x, y0 + line) = (bits & (0x80 >> x)) ? fg : bg;
    }
  }
}

// The cells cover the whole frame, so its earlier contents don't matter.
void RenderText(const ScreenImage& image, const Font& font, BlinkPhase phase, Frame& frame) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      RenderTextCell(image, font, phase, row, column, frame);
    }
  }
}

Frame RenderText(const ScreenImage& image, const Font& font, BlinkPhase phase) {
  Frame frame;
  RenderText(image, font, phase, frame);
  return frame;
}

}  // namespace platform
