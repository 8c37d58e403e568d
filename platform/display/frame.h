#pragma once
// The one renderer both displays share: a screen image drawn into the 640 x 350 picture of the
// PC's 16-colour text mode (80 x 25 cells of 8 x 14 pixels), or in graphics mode the picture of
// the graphics screen with the text over it (platform/graphics.h). The SDL window and the
// headless PNG are made from the same Frame, so they agree pixel for pixel by construction.
//
// Blinking: a blinking character shows its foreground in the "on" phase and only its background
// in the "off" phase; the cursor (two lines near the bottom of its cell, in the cell's foreground
// colour) blinks on its own, faster rhythm. The PC toggled character blink every 32 frames of
// its 60 Hz picture (1.875 toggles a second) and the cursor every 16.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/font.h"
#include "platform/graphics.h"
#include "platform/screen.h"

namespace platform {

inline constexpr int kFrameWidth = kScreenColumns * kGlyphWidth;  // 640
inline constexpr int kFrameHeight = kScreenRows * kGlyphHeight;   // 350
static_assert(kFrameWidth == kGraphicsWidth && kFrameHeight == kGraphicsHeight);
inline constexpr double kBlinkToggleSeconds = 32.0 / 60.0;
inline constexpr double kCursorToggleSeconds = 16.0 / 60.0;
// The cursor's pixel rows within its cell.
inline constexpr int kCursorFirstLine = 11;
inline constexpr int kCursorLastLine = 12;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The 16 colours of the PC's text palette (0 black ... 7 light grey, 8 dark grey ... 15 white).
Rgb PcColour(int colour);

struct BlinkPhase {
  bool characters = true;  // blinking characters visible
  bool cursor = true;      // cursor visible (when the image shows one)
};

// The phases at a time `seconds` after a display started.
BlinkPhase PhaseAt(double seconds);
// Seconds from `seconds` until the next phase change that matters to `image`, or a negative
// value when nothing on it blinks (a display then sleeps until something else happens).
double SecondsToNextToggle(const ScreenImage& image, double seconds);

// A picture in colour numbers 0-15 (the palette already applied), one byte per pixel.
class Frame {
 public:
  Frame() : pixels_(kFrameWidth * kFrameHeight, 0) {}
  std::uint8_t at(int x, int y) const { return pixels_[y * kFrameWidth + x]; }
  std::uint8_t& at(int x, int y) { return pixels_[y * kFrameWidth + x]; }
  // Rows of R, G, B bytes, top row first.
  std::vector<std::uint8_t> rgb() const;
  friend bool operator==(const Frame&, const Frame&) = default;

 private:
  std::vector<std::uint8_t> pixels_;
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // rows of R, G, B bytes, top row first
  friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

RgbImage ToRgbImage(const Frame& frame);

void RenderText(const ScreenImage& image, const Font& font, BlinkPhase phase, Frame& frame);
Frame RenderText(const ScreenImage& image, const Font& font, BlinkPhase phase = {});

// One cell (row and column from 1) as RenderText draws it: its 8 x 14 pixels depend on nothing
// else.
void RenderTextCell(const ScreenImage& image, const Font& font, BlinkPhase phase, int row,
                    int column, Frame& frame);

// What the monitor shows: in text mode RenderText of the text screen; in graphics mode the
// picture in the palette's colours, then every text cell that is not a blank (byte 32, 0 or 255)
// on background 0 drawn over its 8 x 14 pixels, steady (graphics mode has no blinking
// characters), and the cursor.
void RenderMonitor(const MonitorImage& image, const Font& font, BlinkPhase phase, Frame& frame);
Frame RenderMonitor(const MonitorImage& image, const Font& font, BlinkPhase phase = {});
// Whether the monitor shows the graphics picture (graphics mode with a whole picture).
bool ShowsPicture(const MonitorImage& image);
// One cell as RenderMonitor draws it (in graphics mode: the picture under it, and its text).
void RenderMonitorCell(const MonitorImage& image, const Font& font, BlinkPhase phase, int row,
                       int column, Frame& frame);
// As for a screen image; in graphics mode only the cursor blinks.
double SecondsToNextToggle(const MonitorImage& image, double seconds);

}  // namespace platform
