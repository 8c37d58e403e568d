/*
 * Keeps a graphics screen as one colour byte per pixel and draws points, lines, strokes and
 * viewport fills into it. World coordinates go through physical, which applies window and
 * viewport, and are then rounded to pixels; drawLine does the stepping for both lines and strokes.
 * Viewport, window, fill colour, last point and dash state carry over from call to call, so order
 * matters, and entering graphics mode resets them. Calls such as line and setViewport also pass a
 * DrawCall to note, and monitor returns the resulting picture.
 */
#include "platform/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/runtime_error.h"

namespace platform {

namespace {

// Beyond this many pixels from the screen a line is cut before it is drawn, so that the integer
// arithmetic below cannot overflow whatever the world coordinates were.
constexpr double kFar = 1e6;

void Require(bool ok, const char* what) {
  if (!ok) throw RuntimeError(ErrorCode::kIllegalFunctionCall, what);
}

void RequireColour(int colour) {
  Require(colour >= 0 && colour <= 15, "no such colour in graphics mode");
}

// Halves go up, so -2.5 becomes -2, while RoundDiv takes -5 / 2 to -3. The value must already be
// bounded, since converting a double outside the range of long long is undefined.
long long Nearest(double v) {
  return static_cast<long long>(std::floor(v + 0.5));
}

// a / n rounded to the nearest integer, halves away from zero; n > 0.
long long RoundDiv(long long a, long long n) {
  // Integer division cuts toward zero, so a negative a is negated, rounded and negated back: for 5
  // / 2 this is (10 + 2) / 4 = 3.
  return a >= 0 ? (2 * a + n) / (2 * n) : -((-2 * a + n) / (2 * n));
}

bool StyleBit(std::uint16_t style, long long bit) {
  // Bit 0 is the highest bit of the style, so &HF0F0 draws steps 0 to 3, skips 4 to 7, and so on,
  // repeating every 16 steps.
  return ((style >> (15 - bit % 16)) & 1) != 0;
}

// Cuts the segment to the square of half-width kFar around the screen (Cohen-Sutherland: each
// cut sets one coordinate to the edge and moves the other along the slope from the point
// itself, so even a line from -1e30 to 1e30 keeps its course); false when nothing is left.
bool CutFar(double& x1, double& y1, double& x2, double& y2) {
  auto code = [](double x, double y) {
    return (x < -kFar ? 1 : 0) | (x > kFar ? 2 : 0) | (y < -kFar ? 4 : 0) | (y > kFar ? 8 : 0);
  };
  for (int pass = 0; pass < 8; ++pass) {
    const int c1 = code(x1, y1), c2 = code(x2, y2);
    if ((c1 | c2) == 0) return true;
    // Both ends lie beyond the same edge, so nothing can be left. Past this test the two ends
    // differ in the coordinate being cut, which keeps the divisors below from being zero.
    if (c1 & c2) return false;
    const bool first = c1 != 0;
    // References to the caller's variables: each cut moves the end of the caller's line itself.
    double& x = first ? x1 : x2;
    double& y = first ? y1 : y2;
    const double ox = first ? x2 : x1, oy = first ? y2 : y1;
    const int c = first ? c1 : c2;
    if (c & 3) {
      const double edge = (c & 1) ? -kFar : kFar;
      // For a line from (0,0) to (4e6,2e6) the far end gets y = 2e6 - 3e6 * 0.5 = 5e5 and x = 1e6.
      y = y + (edge - x) * ((oy - y) / (ox - x));
      x = edge;
    } else {
      const double edge = (c & 4) ? -kFar : kFar;
      x = x + (edge - y) * ((ox - x) / (oy - y));
      y = edge;
    }
    // Differences between huge coordinates can overflow to infinity; such a line is given up.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
  }
  return code(x1, y1) == 0 && code(x2, y2) == 0;
}

bool Far(double v) {
  return v < -kFar || v > kFar;
}

// The pixel nearest to a physical point, kept within kFar of the screen.
PixelPoint Clamped(double x, double y) {
  // Clamping before rounding keeps the conversion to long long in range. Both arguments must not
  // be NaN, which std::clamp would let through.
  return {Nearest(std::clamp(x, -kFar, kFar)), Nearest(std::clamp(y, -kFar, kFar))};
}

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", v);
  return buffer;
}

std::string Pair(double x, double y) {
  return "(" + Number(x) + "," + Number(y) + ")";
}

std::string Hex16(std::uint16_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "&H%04X", static_cast<unsigned>(v));
  return buffer;
}

}  // namespace

std::string Describe(const DrawCall& c) {
  switch (c.kind) {
    case DrawCall::Kind::kMode:
      return "mode " + c.text;
    case DrawCall::Kind::kViewport: {
      std::string s = "viewport " + Pair(c.at[0], c.at[1]) + "-" + Pair(c.at[2], c.at[3]);
      // A colour or border of -1 means the call gave none; setViewport stores it that way.
      if (c.colour >= 0) s += " fill " + std::to_string(c.colour);
      if (c.border >= 0) s += " border " + std::to_string(c.border);
      return s;
    }
    case DrawCall::Kind::kClearViewport:
      return "clear viewport";
    case DrawCall::Kind::kWindow:
      return "window " + Pair(c.at[0], c.at[1]) + "-" + Pair(c.at[2], c.at[3]);
    case DrawCall::Kind::kPoint:
      return "point " + Pair(c.at[0], c.at[1]) + " colour " + std::to_string(c.colour);
    case DrawCall::Kind::kLine:
      return "line " + Pair(c.at[0], c.at[1]) + "-" + Pair(c.at[2], c.at[3]) + " colour " +
             std::to_string(c.colour) + " style " + Hex16(c.style);
    case DrawCall::Kind::kStroke:
      return "stroke \"" + c.text + "\" colour " + std::to_string(c.colour);
    case DrawCall::Kind::kText:
      return "text " + Pair(c.at[0], c.at[1]) + " font " + std::to_string(c.font) + " colour " +
             std::to_string(c.colour) + " \"" + c.text + "\" width " + std::to_string(c.width);
  }
  return "?";
}

Graphics::Graphics(const Screen& screen)
    : screen_(screen), pixels_(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight, 0) {}

void Graphics::setMode(ScreenMode mode) {
  // Setting the current mode again keeps the picture and the drawing state, and notes nothing.
  if (mode == mode_) return;
  mode_ = mode;
  if (mode == ScreenMode::kGraphics) {
    // Leaving graphics keeps the pixels, but coming back clears them here, so no picture survives
    // a visit to text mode.
    std::fill(pixels_.begin(), pixels_.end(), 0);
    viewport_ = PixelRect{};
    fill_ = 0;
    window_.reset();
    lastPoint_ = {kGraphicsWidth / 2, kGraphicsHeight / 2};
    style_ = kSolidLine;
    styleBit_ = 0;
    lineEnd_.reset();
  }
  changed();
  DrawCall call(DrawCall::Kind::kMode);
  call.text = mode == ScreenMode::kGraphics ? "graphics" : "text";
  note(call);
}

void Graphics::setViewport(int x1, int y1, int x2, int y2, std::optional<int> fill,
                           std::optional<int> border) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // With the corners sorted, checking the low end of one and the high end of the other is enough.
  // This and the colour checks come before any change, so a refused call leaves the viewport as it
  // was.
  Require(x1 >= 0 && x2 < kGraphicsWidth && y1 >= 0 && y2 < kGraphicsHeight,
          "viewport off the screen");
  if (fill) RequireColour(*fill);
  if (border) RequireColour(*border);
  viewport_ = PixelRect{x1, y1, x2, y2};
  // Without a fill the pixels stay, but the colour that clearViewport will use goes back to 0.
  fill_ = fill.value_or(0);
  if (fill) fillViewport();
  if (border) {
    const PixelRect screen;
    // The border lies one pixel outside the viewport, so it is tested against its own rectangle
    // and not with plot, which would clip it away.
    auto frame = [&](long long x, long long y) {
      if (screen.contains(x, y))
        pixels_[y * kGraphicsWidth + x] = static_cast<std::uint8_t>(*border);
    };
    // The horizontal runs include the four corners, so the vertical runs below cover only y1 to
    // y2.
    for (int x = x1 - 1; x <= x2 + 1; ++x) {
      frame(x, y1 - 1);
      frame(x, y2 + 1);
    }
    for (int y = y1; y <= y2; ++y) {
      frame(x1 - 1, y);
      frame(x2 + 1, y);
    }
  }
  changed();
  DrawCall call(DrawCall::Kind::kViewport);
  call.at = {double(x1), double(y1), double(x2), double(y2)};
  call.colour = fill.value_or(-1);
  call.border = border.value_or(-1);
  note(call);
}

void Graphics::clearViewport() {
  fillViewport();
  note(DrawCall(DrawCall::Kind::kClearViewport));
}

void Graphics::fillViewport() {
  for (int y = viewport_.y1; y <= viewport_.y2; ++y) {
    std::fill_n(pixels_.begin() + y * kGraphicsWidth + viewport_.x1,
                viewport_.x2 - viewport_.x1 + 1, static_cast<std::uint8_t>(fill_));
  }
  changed();
}

void Graphics::setWindow(double x1, double y1, double x2, double y2) {
  Require(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2),
          "window corner is not a number");
  // Equal coordinates would make physical divide by zero.
  Require(x1 != x2 && y1 != y2, "window without width or height");
  // Sorting makes the order of the corners irrelevant to the mapping, while the noted call keeps
  // them as given.
  window_ = Window{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  DrawCall call(DrawCall::Kind::kWindow);
  call.at = {x1, y1, x2, y2};
  note(call);
}

// Without a window, x and y are offsets from the viewport's top-left corner. With one, its edges
// map onto the viewport's edge pixels and y grows upward. With a window from 0 to 10 and a
// viewport from 100 to 300, x = 5 gives 100 + 5 * 200 / 10 = 200.
std::optional<Graphics::Exact> Graphics::physical(double x, double y) const {
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  const PixelRect& v = viewport_;
  Exact p{v.x1 + x, v.y1 + y};
  if (window_) {
    const Window& w = *window_;
    p.x = v.x1 + (x - w.left) * (v.x2 - v.x1) / (w.right - w.left);
    p.y = v.y1 + (w.top - y) * (v.y2 - v.y1) / (w.top - w.bottom);
  }
  // Finite input can still overflow in the scaling above.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  return p;
}

std::optional<PixelPoint> Graphics::toPixels(double x, double y) const {
  std::optional<Exact> p = physical(x, y);
  if (!p) return std::nullopt;
  return Clamped(p->x, p->y);
}

void Graphics::plot(long long x, long long y, int colour) {
  // Clips to the viewport. The colour is not checked here, so callers must pass a valid one.
  if (!viewport_.contains(x, y)) return;
  pixels_[y * kGraphicsWidth + x] = static_cast<std::uint8_t>(colour);
  changed();
}

void Graphics::point(double x, double y) {
  point(x, y, drawingColour());
}

void Graphics::point(double x, double y, int colour) {
  RequireColour(colour);
  DrawCall call(DrawCall::Kind::kPoint);
  call.at = {x, y, 0, 0};
  call.colour = colour;
  // Noted before the mapping, so a point that cannot be placed is still recorded.
  note(call);
  std::optional<PixelPoint> p = toPixels(x, y);
  if (!p) return;
  plot(p->x, p->y, colour);
  // The last point moves even when the viewport clipped the pixel away.
  lastPoint_ = *p;
}

void Graphics::line(double x1, double y1, double x2, double y2) {
  line(x1, y1, x2, y2, drawingColour(), kSolidLine);
}

void Graphics::line(double x1, double y1, double x2, double y2, int colour, std::uint16_t style) {
  RequireColour(colour);
  DrawCall call(DrawCall::Kind::kLine);
  call.at = {x1, y1, x2, y2};
  call.colour = colour;
  call.style = style;
  note(call);
  std::optional<Exact> a = physical(x1, y1);
  std::optional<Exact> b = physical(x2, y2);
  // With an end that cannot be mapped, the last point and the dash state stay as they were.
  if (!a || !b) return;
  if (Far(a->x) || Far(a->y) || Far(b->x) || Far(b->y)) {
    if (!CutFar(a->x, a->y, b->x, b->y)) {
      // Nothing is left to draw, but the line still takes over the style and moves the last point.
      // Forgetting lineEnd_ keeps the next line from counting as a continuation.
      if (style != style_) {
        style_ = style;
        styleBit_ = 0;
      }
      lastPoint_ = Clamped(b->x, b->y);
      lineEnd_.reset();
      return;
    }
  }
  drawLine({Nearest(a->x), Nearest(a->y)}, {Nearest(b->x), Nearest(b->y)}, colour, style);
}

// Every pixel of the line from `from` to `to` in order, each at its place along the major axis:
// pixel i lies i steps along it, and the minor coordinate is the nearest to the exact line.
// Only the steps that can fall in the viewport are visited, so a long line costs no more than
// the width of the viewport.
void Graphics::drawLine(PixelPoint from, PixelPoint to, int colour, std::uint16_t style) {
  // A line in the same style that starts where the last one ended continues it: the shared pixel
  // has already used its pattern bit, so the steps begin at 1. Only a change of style restarts the
  // pattern; a separate line in the same style picks it up where it stood.
  const bool continuing = style == style_ && lineEnd_ && *lineEnd_ == from;
  if (style != style_) {
    style_ = style;
    styleBit_ = 0;
  }
  const long long dx = to.x - from.x, dy = to.y - from.y;
  // n steps make n + 1 pixels, both ends included; a single point has n = 0.
  const long long n = std::max(std::llabs(dx), std::llabs(dy));
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long major0 = xMajor ? from.x : from.y;
  const long long minor0 = xMajor ? from.y : from.x;
  const long long dMajor = xMajor ? dx : dy;
  const long long dMinor = xMajor ? dy : dx;
  const long long lowMajor = xMajor ? viewport_.x1 : viewport_.y1;
  const long long highMajor = xMajor ? viewport_.x2 : viewport_.y2;
  const long long first = continuing ? 1 : 0;
  long long lo = first, hi = n;
  // Limits the steps to those whose major coordinate is in the viewport. With a viewport from 100
  // to 200, a line from 0 to 300 visits steps 100 to 200; drawn from 300 to 0, it is also 300 -
  // 200 = 100 to 300 - 100 = 200.
  if (dMajor >= 0) {
    lo = std::max(lo, lowMajor - major0);
    hi = std::min(hi, highMajor - major0);
  } else {
    lo = std::max(lo, major0 - highMajor);
    hi = std::min(hi, major0 - lowMajor);
  }
  bool drew = false;
  for (long long i = lo; i <= hi; ++i) {
    // The bit follows the step number and not the pixels drawn, so clipping does not shift the
    // pattern.
    if (!StyleBit(style, styleBit_ + (i - first))) continue;
    const long long major = major0 + (dMajor >= 0 ? i : -i);
    // From (0,0) to (4,2), steps 0 to 4 get y = 0, 1, 1, 2, 2. The test for n == 0 avoids dividing
    // by zero.
    const long long minor = minor0 + (n == 0 ? 0 : RoundDiv(i * dMinor, n));
    const long long x = xMajor ? major : minor;
    const long long y = xMajor ? minor : major;
    // Still needed, because the step range bounds only the major coordinate.
    if (!viewport_.contains(x, y)) continue;
    pixels_[y * kGraphicsWidth + x] = static_cast<std::uint8_t>(colour);
    drew = true;
  }
  if (drew) changed();
  // Advances by the full length, clipped and blank pixels included: a fresh line with n = 10 uses
  // 11 bits.
  styleBit_ = static_cast<int>((styleBit_ + (n + 1 - first)) % 16);
  lineEnd_ = to;
  lastPoint_ = to;
}

// Saves the dash state, draws through drawLine and puts it back, so a dashed line can continue
// after a stroke. The last point is not restored and ends at the stroke's end.
void Graphics::drawSolid(PixelPoint from, PixelPoint to, int colour) {
  // A stroke is always solid and leaves the style of the lines alone.
  const std::uint16_t style = style_;
  const int bit = styleBit_;
  const std::optional<PixelPoint> end = lineEnd_;
  style_ = kSolidLine;
  lineEnd_.reset();
  drawLine(from, to, colour, kSolidLine);
  style_ = style;
  styleBit_ = bit;
  lineEnd_ = end;
}

// Parses all commands before drawing, so a bad one throws with nothing drawn or noted. "u10r5d"
// becomes the moves (0,-10), (5,0) and (0,1). Digits must follow their letter directly: in "u 10"
// the u moves by 1 and the "1" is then refused as a command.
void Graphics::stroke(std::string_view commands) {
  struct Move {
    long long dx, dy;
  };
  std::vector<Move> moves;
  for (std::size_t i = 0; i < commands.size();) {
    const char c = commands[i];
    if (c == ' ' || c == ';') {
      ++i;
      continue;
    }
    long long dx = 0, dy = 0;
    switch (c) {
      case 'u':
      case 'U':
        dy = -1;
        break;
      case 'd':
      case 'D':
        dy = 1;
        break;
      case 'l':
      case 'L':
        dx = -1;
        break;
      case 'r':
      case 'R':
        dx = 1;
        break;
      default:
        Require(false, "no such stroke");
    }
    ++i;
    long long count = 0;
    bool digits = false;
    while (i < commands.size() && commands[i] >= '0' && commands[i] <= '9') {
      count = count * 10 + (commands[i] - '0');
      // Checked after every digit, so a long run of digits cannot overflow count.
      Require(count <= 32767, "stroke too long");
      digits = true;
      ++i;
    }
    if (!digits) count = 1;
    moves.push_back({dx * count, dy * count});
  }
  const int colour = drawingColour();
  DrawCall call(DrawCall::Kind::kStroke);
  call.text = std::string(commands);
  call.colour = colour;
  note(call);
  for (const Move& m : moves) {
    // Moves are in pixels and ignore the window. Clamping keeps repeated moves from carrying the
    // last point away without limit.
    const PixelPoint to = Clamped(double(lastPoint_.x + m.dx), double(lastPoint_.y + m.dy));
    drawSolid(lastPoint_, to, colour);
    lastPoint_ = to;
  }
}

MonitorImage Graphics::monitor() const {
  MonitorImage image;
  image.mode = mode_;
  image.text = screen_.image();
  // In text mode the image's pixels are not filled in, even though an earlier picture may still be
  // held.
  if (mode_ == ScreenMode::kGraphics) image.pixels = pixels_;
  return image;
}

}  // namespace platform
