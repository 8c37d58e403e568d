#pragma once
// The 640 x 350 frame scaled into the window's picture with bilinear filtering, as a graphics
// card's linear filter draws a texture: destination pixel (X, Y) of a W x H picture takes the
// frame at ((X + 0.5) * 640 / W - 0.5, (Y + 0.5) * 350 / H - 0.5), weighing the four pixels
// around that point, the frame's edges repeated outwards. Each destination pixel depends on its
// own position only, so a part of the picture can be drawn again alone (the pixels a changed
// cell reaches) and comes out exactly as in a whole drawing.

#include <cstdint>
#include <vector>

#include "platform/display/frame.h"

namespace platform {

struct FrameRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};
// The smallest rectangle holding both (an empty one holds nothing).
FrameRect Union(FrameRect a, FrameRect b);
// The frame pixels of cells first..last of a row.
FrameRect CellPixels(int row, int firstColumn, int lastColumn);

class FrameScaler {
 public:
  // A picture of `width` x `height` pixels (both at least 1).
  FrameScaler(int width, int height);
  int width() const { return static_cast<int>(columns_.size()); }
  int height() const { return static_cast<int>(rows_.size()); }

  // The part of the picture the frame's pixels in `source` reach.
  FrameRect reach(FrameRect source) const;
  // Draws that part into `pixels` (the whole picture: rows of `pitch` 32-bit values, 0x00RRGGBB)
  // and returns it.
  FrameRect draw(const Frame& frame, FrameRect source, std::uint32_t* pixels, int pitch) const;

 private:
  // A destination column (or row) takes `first` with weight 256 - `weight` and `second` with
  // `weight`.
  struct Tap {
    int first = 0;
    int second = 0;
    std::uint32_t weight = 0;
  };
  static std::vector<Tap> Taps(int sourceSize, int size);

  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
};

}  // namespace platform
