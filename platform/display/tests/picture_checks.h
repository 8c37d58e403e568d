#pragma once
// The monitor's picture checked cell by cell against the screen it shows: in each cell its
// character's glyph, lit pixels in the foreground colour and the rest in the background colour,
// both through the palette; a blinking character only in the "on" phase (text mode); the
// cursor's two lines in the foreground colour; in graphics mode the picture through a blank on
// background 0. The glyphs are those of the font the picture was drawn with, so the check holds
// for any version of the system's console font; drawn with the numbered font of test_fonts.h
// (each row of a glyph is its own byte) a cell's pixels tell which character it holds.

#include <gtest/gtest.h>

#include <string>

#include "platform/display/font.h"
#include "platform/display/frame.h"
#include "platform/display/tests/test_fonts.h"
#include "platform/graphics.h"

namespace platform::testing {

inline Font NumberedFont() {
  return Font::FromBytes(Psf1Font(Cp437Entries()), "numbered");
}

inline void ExpectCellsShowTheScreen(const Frame& frame, const MonitorImage& monitor,
                                     BlinkPhase phase, const Font& font) {
  const ScreenImage& text = monitor.text;
  const bool graphics = monitor.mode == ScreenMode::kGraphics;
  int wrong = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = text.at(row, column);
      const int fg = text.palette[ForegroundOf(cell.attribute)];
      const int bg = text.palette[BackgroundOf(cell.attribute)];
      const bool blank = cell.character == ' ' || cell.character == 0 || cell.character == 255;
      const bool through = graphics && blank && BackgroundOf(cell.attribute) == 0;
      const bool shown = graphics || !BlinksIn(cell.attribute) || phase.characters;
      const bool cursor = text.cursorShown && phase.cursor && text.cursor.row == row &&
                          text.cursor.column == column;
      for (int line = 0; line < kGlyphHeight; ++line) {
        const bool cursorLine = cursor && line >= kCursorFirstLine && line <= kCursorLastLine;
        for (int x = 0; x < kGlyphWidth; ++x) {
          const int px = (column - 1) * kGlyphWidth + x, py = (row - 1) * kGlyphHeight + line;
          const bool lit =
              cursorLine || (shown && ((font.glyph(cell.character)[line] << x) & 0x80));
          int expected = lit ? fg : bg;
          if (through && !cursorLine)
            expected = text.palette[monitor.pixels[py * kFrameWidth + px]];
          if (frame.at(px, py) != expected && ++wrong <= 5) {
            ADD_FAILURE() << "row " << row << ", column " << column << " (byte "
                          << int{cell.character} << ", attribute " << int{cell.attribute}
                          << "): pixel " << x << ", " << line << " is colour "
                          << int{frame.at(px, py)} << ", not " << expected;
          }
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels that differ from the screen they show";
}

}  // namespace platform::testing
