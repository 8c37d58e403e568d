/*
 * Checks how RenderText turns a screen image into a Frame of colour numbers, how those numbers
 * become RGB, and when blinking changes the picture. Most rendering tests place one cell on an
 * otherwise blank screen and use a font whose glyphs are lit on the left and dark on the right, so
 * a left pixel shows the foreground and a right one the background. The palette is applied while
 * rendering, so the frame already holds the colours shown. The timing test passes in the seconds
 * itself and needs no clock.
 */
#include "platform/display/frame.h"

#include <gtest/gtest.h>

#include "platform/display/tests/test_fonts.h"

namespace platform {
namespace {

// A font whose glyph for every byte is four lit pixels, four dark, on every row.
Font HalfLitFont() {
  // Laid out by hand: a short header ending in the glyph height, 256 glyphs of 14 bytes, then the
  // code points of each glyph, low byte first and closed by 0xFFFF.
  std::vector<std::uint8_t> bytes = {0x36, 0x04, 0x02, 14};
  for (int g = 0; g < 256; ++g) {
    // The blank stays dark, so an empty cell shows only its background.
    for (int row = 0; row < 14; ++row) bytes.push_back(g == ' ' ? 0x00 : 0xF0);
  }
  for (int g = 0; g < 256; ++g) {
    if (g != 0) {
      char32_t cp = Cp437ToUnicode(static_cast<std::uint8_t>(g));
      bytes.push_back(static_cast<std::uint8_t>(cp & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(cp >> 8));
    }
    // This glyph also carries U+FFFD, which gives the font its replacement character.
    if (g == '?') {
      bytes.push_back(0xFD);
      bytes.push_back(0xFF);
    }
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
  }
  return Font::FromBytes(bytes, "half-lit");
}

ScreenImage ImageWith(int row, int column, Cell cell) {
  Screen screen;
  ScreenImage image = screen.image();
  // Rows and columns count from 1, so cell (2, 3) is index 1 * 80 + 2 = 82.
  image.cells[(row - 1) * kScreenColumns + (column - 1)] = cell;
  return image;
}

TEST(RenderText, CellsAreEightByFourteenInTheirColours) {
  Font font = HalfLitFont();
  // The low four bits of 0x1E are the foreground, 14, and the high ones the background, 1.
  Frame frame = RenderText(ImageWith(2, 3, Cell{'A', 0x1E}), font);  // yellow on blue
  // Cell (2, 3) spans x 16-23, y 14-27.
  for (int y = 14; y <= 27; ++y) {
    for (int x = 16; x <= 19; ++x) EXPECT_EQ(frame.at(x, y), 14) << x << "," << y;
    for (int x = 20; x <= 23; ++x) EXPECT_EQ(frame.at(x, y), 1) << x << "," << y;
  }
  EXPECT_EQ(frame.at(15, 14), 0);  // blank cell (2, 2) to its left: black
  EXPECT_EQ(frame.at(24, 27), 0);
  EXPECT_EQ(frame.at(16, 28), 0);
}

TEST(RenderText, BlinkingCharactersVanishInTheOffPhase) {
  Font font = HalfLitFont();
  // The top bit of 0x87 means blinking; the rest is foreground 7 on background 0.
  ScreenImage image = ImageWith(1, 1, Cell{'V', 0x87});  // blinking white on black
  EXPECT_EQ(RenderText(image, font, {true, true}).at(0, 0), 7);
  Frame off = RenderText(image, font, {false, true});
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(off.at(x, y), 0);
  }
  // A character that does not blink stays in either phase.
  EXPECT_EQ(RenderText(ImageWith(1, 1, Cell{'V', 0x07}), font, {false, false}).at(0, 0), 7);
}

TEST(RenderText, TheCursorLightsTwoLinesInTheForegroundColour) {
  Font font = HalfLitFont();
  ScreenImage image = ImageWith(25, 80, Cell{' ', 0x4E});  // yellow on red, blank
  image.cursorShown = true;
  image.cursor = {25, 80};
  Frame on = RenderText(image, font, {true, true});
  Frame off = RenderText(image, font, {true, false});
  // The last cell starts at x 79 * 8 = 632 and y 24 * 14 = 336. Being blank, it has no lit pixels
  // but the cursor's.
  for (int line = 0; line < 14; ++line) {
    const bool cursorLine = line == kCursorFirstLine || line == kCursorLastLine;
    EXPECT_EQ(on.at(639, 336 + line), cursorLine ? 14 : 4) << line;
    EXPECT_EQ(off.at(632, 336 + line), 4) << line;
  }
}

TEST(RenderText, ThePaletteDecidesTheColourShown) {
  Font font = HalfLitFont();
  ScreenImage image = ImageWith(1, 1, Cell{'T', 0x07});
  image.palette[0] = 7;  // the viewer's exchange: dark text on a light screen
  image.palette[7] = 0;
  Frame frame = RenderText(image, font);
  EXPECT_EQ(frame.at(0, 0), 0);
  EXPECT_EQ(frame.at(7, 0), 7);
  EXPECT_EQ(frame.at(639, 349), 7);  // every blank cell is colour 0, shown light grey
  EXPECT_EQ(frame.rgb()[0], 0x00);
  const std::size_t last = (kFrameWidth * kFrameHeight - 1) * 3;
  EXPECT_EQ(frame.rgb()[last], 0xAA);
}

TEST(PcColours, TheSixteenColoursOfTheTextPalette) {
  EXPECT_EQ(PcColour(0), (Rgb{0, 0, 0}));
  EXPECT_EQ(PcColour(6), (Rgb{0xAA, 0x55, 0x00}));  // brown, not dark yellow
  EXPECT_EQ(PcColour(7), (Rgb{0xAA, 0xAA, 0xAA}));
  EXPECT_EQ(PcColour(8), (Rgb{0x55, 0x55, 0x55}));
  EXPECT_EQ(PcColour(12), (Rgb{0xFF, 0x55, 0x55}));
  EXPECT_EQ(PcColour(15), (Rgb{0xFF, 0xFF, 0xFF}));
}

TEST(BlinkTiming, PhasesAndTheNextWakeUp) {
  // Characters change every 32/60 s, about 0.533, so they are shown at 0.5, gone at 0.55 and back
  // at 1.07. The cursor changes every 16/60 s, about 0.267, and is off at 0.27.
  EXPECT_TRUE(PhaseAt(0).characters);
  EXPECT_TRUE(PhaseAt(0.5).characters);
  EXPECT_FALSE(PhaseAt(0.55).characters);
  EXPECT_TRUE(PhaseAt(1.07).characters);
  EXPECT_FALSE(PhaseAt(0.27).cursor);

  Screen screen;
  ScreenImage still = screen.image();
  // A negative result stands for no toggle at all, so callers must not take it as a time to wait.
  EXPECT_LT(SecondsToNextToggle(still, 3.0), 0);  // nothing blinks: no timed wake-up
  ScreenImage blinking = ImageWith(5, 5, Cell{'x', 0x87});
  EXPECT_NEAR(SecondsToNextToggle(blinking, 0.0), 32.0 / 60, 1e-9);
  EXPECT_NEAR(SecondsToNextToggle(blinking, 0.5), 32.0 / 60 - 0.5, 1e-9);
  ScreenImage cursor = still;
  cursor.cursorShown = true;
  EXPECT_NEAR(SecondsToNextToggle(cursor, 0.1), 16.0 / 60 - 0.1, 1e-9);
}

}  // namespace
}  // namespace platform
