#include <gtest/gtest.h>

#include "platform/display/frame.h"
#include "platform/display/tests/test_fonts.h"

namespace platform {
namespace {

// Every glyph's rows are its own number: "A" (0x41) lights pixels 1 and 7 of each row, the blank
// (0x20) pixel 2.
Font NumberedFont() {
  return Font::FromBytes(testing::Psf1Font(testing::Cp437Entries()), "numbered");
}

// A graphics-mode monitor whose picture is colour 8 everywhere but pixel (3, 30), colour 12.
MonitorImage GreyPicture() {
  Screen screen;
  MonitorImage image{ScreenMode::kGraphics, screen.image(),
                     std::vector<std::uint8_t>(kGraphicsWidth * kGraphicsHeight, 8)};
  image.pixels[30 * kGraphicsWidth + 3] = 12;
  return image;
}

void Put(MonitorImage& image, int row, int column, Cell cell) {
  image.text.cells[(row - 1) * kScreenColumns + (column - 1)] = cell;
}

TEST(RenderMonitor, ThePictureShowsThroughBlanksAndTextCoversItsCells) {
  const Font font = NumberedFont();
  MonitorImage image = GreyPicture();
  Put(image, 1, 1, Cell{'A', 0x0F});  // bright white on black
  Put(image, 1, 2, Cell{' ', 0x70});  // a reverse-video blank, as in a soft-key label
  Put(image, 3, 1, Cell{' ', 0x0C});  // a blank in another colour: still a blank
  Put(image, 3, 2, Cell{0, 0x07});
  const Frame frame = RenderMonitor(image, font);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(frame.at(x, y), (x == 1 || x == 7) ? 15 : 0) << x << "," << y;
      EXPECT_EQ(frame.at(8 + x, y), x == 2 ? 0 : 7) << x << "," << y;  // the blank is 0x20
      EXPECT_EQ(frame.at(x, 28 + y), (x == 3 && y == 2) ? 12 : 8) << x << "," << y;
      EXPECT_EQ(frame.at(8 + x, 28 + y), 8) << x << "," << y;
    }
  }
  EXPECT_EQ(frame.at(639, 349), 8);
}

TEST(RenderMonitor, NothingBlinksInGraphicsModeButTheCursor) {
  const Font font = NumberedFont();
  MonitorImage image = GreyPicture();
  Put(image, 2, 1, Cell{'A', 0x8E});  // blinking yellow
  image.text.cursorShown = true;
  image.text.cursor = {2, 2};
  for (BlinkPhase phase : {BlinkPhase{true, true}, BlinkPhase{false, false}}) {
    const Frame frame = RenderMonitor(image, font, phase);
    EXPECT_EQ(frame.at(1, 14), 14);
    EXPECT_EQ(frame.at(0, 14), 0);
    // The cursor's two lines over a cell the picture shows through, in the cell's colour.
    for (int line = 0; line < 14; ++line) {
      const bool cursorLine = phase.cursor && (line == kCursorFirstLine || line == kCursorLastLine);
      EXPECT_EQ(frame.at(12, 14 + line), cursorLine ? 7 : 8) << line;
    }
  }
  EXPECT_NEAR(SecondsToNextToggle(image, 0.1), 16.0 / 60 - 0.1, 1e-9);
  image.text.cursorShown = false;
  EXPECT_LT(SecondsToNextToggle(image, 0.1), 0);  // the blinking cell does not wake a display
  image.mode = ScreenMode::kText;
  EXPECT_NEAR(SecondsToNextToggle(image, 0.1), 32.0 / 60 - 0.1, 1e-9);
}

TEST(RenderMonitor, ThePaletteColoursThePictureAsItColoursTheText) {
  const Font font = NumberedFont();
  MonitorImage image = GreyPicture();
  image.text.palette[8] = 1;
  image.text.palette[12] = 14;
  const Frame frame = RenderMonitor(image, font);
  EXPECT_EQ(frame.at(100, 100), 1);
  EXPECT_EQ(frame.at(3, 30), 14);
}

TEST(RenderMonitor, TextModeIsTheTextScreenAlone) {
  const Font font = NumberedFont();
  MonitorImage image = GreyPicture();
  Put(image, 5, 5, Cell{'A', 0x1E});
  image.mode = ScreenMode::kText;
  EXPECT_TRUE(RenderMonitor(image, font) == RenderText(image.text, font));
}

}  // namespace
}  // namespace platform
