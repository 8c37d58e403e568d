#pragma once
// The graphics screen of the temperature programs: 640 x 350 pixels, each one of the 16 colours
// of the PC palette, and the switch of the one monitor between the text screen and it. Like the
// Screen it is a model only; the displays draw what `Pc::monitor()` gives them.
//
// The conventions of the old machine, which the temperature programs were written against:
// - Physical pixels: x 0 to 639 from the left, y 0 to 349 from the top.
// - The viewport: a rectangle of physical pixels, both corners included, that every drawing is
//   clipped to. Setting it with a fill colour fills it; with a border colour a one-pixel frame
//   is drawn just outside it (as far as that lies on the screen), so the frame survives every
//   drawing and clearing inside. `clearViewport` fills it with its fill colour again (0 when it
//   was set without one) and leaves the frame alone.
// - The world window: (x1, y1)-(x2, y2) in world units laid over the viewport, the smaller x at
//   its left edge and the larger at its right, the smaller y at its bottom edge and the larger
//   at its top (y points up), whichever order the corners come in. The edges of the window fall
//   on the outermost pixels of the viewport; a world point goes to the nearest pixel (halves to
//   the right and downwards). Without a window, coordinates are pixels counted from the
//   viewport's top-left corner, y down.
// - The drawing colour is the text screen's foreground colour (one COLOR for both, as on the
//   PC; a blinking colour draws as its steady one), unless a call names its own colour.
// - The last point: set by `point`, moved to the end of every line and every stroke.
// - Strokes ("u3", "d3", "r2", "l1"; several may follow one another): up, down, right or left by
//   n pixels (1 when n is left out) from the last point, solid in the drawing colour, both ends
//   drawn, the world window playing no part; "u3" lights the last point and the three pixels
//   above it and leaves the last point at the top one.
// - Line styles: 16 bits, one per pixel along the line, the most significant first; a pixel is
//   drawn where its bit is 1 (&HFFFF is solid, &H3333 two pixels on and two off). The pattern
//   runs on from one line to the next for as long as the style stays the same, and a line that
//   begins on the pixel where the previous line ended does not draw that pixel a second time:
//   the pattern runs along a polyline as if it were one line. A different style starts with its
//   first bit. Pixels lost to clipping still take their bits, so clipping never shifts a dash.
// - Entering graphics mode clears the picture to colour 0 and resets the viewport to the whole
//   screen (no fill, no frame), the window, the last point (the middle of the screen) and the
//   line style. Asking for the mode already on shows does nothing, as on the PC.
// - Text in graphics mode is the text screen itself: the same 80 x 25 cells of 8 x 14 pixels,
//   with its cursor, its scrolling window (the run screen keeps rows 1 and 2 for it) and its
//   soft-key line on row 25. The monitor shows the text over the picture: a cell holding a blank
//   (or byte 0 or 255) on background 0 lets the picture through, every other cell covers its
//   8 x 14 pixels in its colours. Characters do not blink in graphics mode. The text pages are
//   untouched by the switches: what a program wrote there is still there when it comes back.
//
// Nothing here fails on coordinates: points and lines far off the screen are clipped (a line
// reaching beyond a million pixels is first cut at that distance), and a coordinate that is not
// a number draws nothing. Calls the old machine refused with "Illegal function call" throw
// RuntimeError(kIllegalFunctionCall): a viewport off the screen, a window without width or
// height, a colour outside 0 to 15, a stroke that is not one of the four.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace platform {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 350;
inline constexpr std::uint16_t kSolidLine = 0xFFFF;

enum class ScreenMode { kText, kGraphics };

// What the monitor shows: the text screen, and in graphics mode the picture under it.
struct MonitorImage {
  ScreenMode mode = ScreenMode::kText;
  ScreenImage text;
  // Graphics mode: kGraphicsWidth x kGraphicsHeight colour numbers (before the palette), top
  // row first; empty in text mode.
  std::vector<std::uint8_t> pixels;
};

struct PixelPoint {
  long long x = 0;
  long long y = 0;
  friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};

struct PixelRect {
  int x1 = 0, y1 = 0, x2 = kGraphicsWidth - 1, y2 = kGraphicsHeight - 1;  // both corners included
  bool contains(long long x, long long y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// One drawing operation as the program asked for it, in its own coordinates, for tests that
// check what was drawn rather than how it looks (`Describe` gives the one-line form).
struct DrawCall {
  enum class Kind { kMode, kViewport, kClearViewport, kWindow, kPoint, kLine, kStroke, kText };
  explicit DrawCall(Kind k) : kind(k) {}
  Kind kind;
  // kViewport: x1, y1, x2, y2 in pixels; kWindow: x1, y1, x2, y2 as given; kPoint and kText:
  // x, y; kLine: x1, y1, x2, y2.
  std::array<double, 4> at{};
  int colour = 0;   // drawing colour; kViewport: fill (-1 none); kText: text colour
  int border = -1;  // kViewport: frame colour (-1 none)
  std::uint16_t style = kSolidLine;  // kLine
  int font = 0;                      // kText: the font slot
  int width = 0;                     // kText: the width the call returned
  std::string text;                  // kMode: "text" or "graphics"; kStroke: the commands;
                                     // kText: the text (bytes as given)
};

// "line (0,-200)-(100,35.5) colour 12 style &H3333" and so on, numbers as the shortest text
// that gives them back (up to 7 significant digits).
std::string Describe(const DrawCall& call);

class Graphics {
 public:
  // The text screen is the one the monitor shows in text mode; its foreground colour is the
  // drawing colour.
  explicit Graphics(const Screen& screen);

  // SCREEN: text mode or the 640 x 350 graphics mode.
  void setMode(ScreenMode mode);
  ScreenMode mode() const { return mode_; }

  // VIEW (x1, y1)-(x2, y2), fill, border: corners in either order, in physical pixels.
  void setViewport(int x1, int y1, int x2, int y2, std::optional<int> fill = std::nullopt,
                   std::optional<int> border = std::nullopt);
  const PixelRect& viewport() const { return viewport_; }
  // CLS of the graph area: the viewport in its fill colour.
  void clearViewport();

  // WINDOW (x1, y1)-(x2, y2) over the current viewport, y up.
  void setWindow(double x1, double y1, double x2, double y2);
  // Where a point in the current coordinates falls, in physical pixels (nullopt for a coordinate
  // that is not a number).
  std::optional<PixelPoint> toPixels(double x, double y) const;

  // PSET: one point in the drawing colour or in `colour`; it becomes the last point.
  void point(double x, double y);
  void point(double x, double y, int colour);
  // LINE (x1, y1)-(x2, y2), colour, , style.
  void line(double x1, double y1, double x2, double y2);
  void line(double x1, double y1, double x2, double y2, int colour,
            std::uint16_t style = kSolidLine);
  // DRAW with the strokes of the file comment.
  void stroke(std::string_view commands);
  PixelPoint lastPoint() const { return lastPoint_; }
  int drawingColour() const { return screen_.foreground() & 0x0F; }

  // One pixel in physical coordinates if it lies in the viewport (the font toolbox draws its
  // glyphs with it).
  void plot(long long x, long long y, int colour);

  // POINT(x, y) in physical pixels, for tests and the displays.
  std::uint8_t pixel(int x, int y) const { return pixels_[y * kGraphicsWidth + x]; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // What the monitor shows, and a number that grows whenever that may have changed (the text
  // screen's version counts in it).
  MonitorImage monitor() const;
  std::uint64_t monitorVersion() const { return version_ + screen_.version(); }

  // Every drawing operation is handed to `observer` while one is set (an empty function stops
  // it). `note` hands it an operation made of plots, such as a text of the font toolbox.
  void observe(std::function<void(const DrawCall&)> observer) { observer_ = std::move(observer); }
  void note(const DrawCall& call) {
    if (observer_) observer_(call);
  }

 private:
  // A point in physical coordinates before it is rounded to a pixel.
  struct Exact {
    double x, y;
  };
  struct Window {
    double left, bottom, right, top;
  };
  std::optional<Exact> physical(double x, double y) const;
  void fillViewport();
  void drawLine(PixelPoint from, PixelPoint to, int colour, std::uint16_t style);
  void drawSolid(PixelPoint from, PixelPoint to, int colour);
  void changed() { ++version_; }

  const Screen& screen_;
  ScreenMode mode_ = ScreenMode::kText;
  std::vector<std::uint8_t> pixels_;
  PixelRect viewport_;
  int fill_ = 0;
  std::optional<Window> window_;
  PixelPoint lastPoint_{kGraphicsWidth / 2, kGraphicsHeight / 2};
  // The line style in use, the bit its next pixel takes, and where its last line ended.
  std::uint16_t style_ = kSolidLine;
  int styleBit_ = 0;
  std::optional<PixelPoint> lineEnd_;
  std::uint64_t version_ = 0;
  std::function<void(const DrawCall&)> observer_;
};

}  // namespace platform
