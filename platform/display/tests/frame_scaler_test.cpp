// The window's scaling: bilinear filtering with the weights computed independently here in
// double precision, parts drawn alone equal to the whole drawing, and the reach of a changed
// cell.

#include "platform/display/frame_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/display/frame.h"

namespace platform {
namespace {

// A frame of stripes and a checker corner, every colour in it.
Frame Pattern() {
  Frame f;
  for (int y = 0; y < kFrameHeight; ++y) {
    for (int x = 0; x < kFrameWidth; ++x) {
      f.at(x, y) =
          static_cast<std::uint8_t>(x < 40 && y < 40 ? ((x + y) % 2) * 15 : (x / 3 + y / 5) % 16);
    }
  }
  return f;
}

std::vector<std::uint32_t> DrawAll(const FrameScaler& scaler, const Frame& frame) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(scaler.width()) * scaler.height());
  scaler.draw(frame, FrameRect{0, 0, kFrameWidth, kFrameHeight}, pixels.data(), scaler.width());
  return pixels;
}

// The filter as a graphics card computes it, in double precision.
double Expected(const Frame& f, int width, int height, int X, int Y, int channel) {
  auto component = [&](int x, int y) {
    const Rgb c = PcColour(f.at(x, y));
    return static_cast<double>(channel == 0 ? c.r : channel == 1 ? c.g : c.b);
  };
  const double u = std::max(0.0, (X + 0.5) * kFrameWidth / width - 0.5);
  const double v = std::max(0.0, (Y + 0.5) * kFrameHeight / height - 0.5);
  const int x0 = std::min(static_cast<int>(u), kFrameWidth - 1);
  const int y0 = std::min(static_cast<int>(v), kFrameHeight - 1);
  const int x1 = std::min(x0 + 1, kFrameWidth - 1);
  const int y1 = std::min(y0 + 1, kFrameHeight - 1);
  const double fx = u - x0, fy = v - y0;
  return (component(x0, y0) * (1 - fx) + component(x1, y0) * fx) * (1 - fy) +
         (component(x0, y1) * (1 - fx) + component(x1, y1) * fx) * fy;
}

TEST(FrameScaler, FiltersLikeAGraphicsCardWithinARoundingStep) {
  const Frame frame = Pattern();
  for (auto [w, h] : {std::pair{960, 720}, {1440, 1080}, {801, 599}, {320, 175}}) {
    const FrameScaler scaler(w, h);
    const std::vector<std::uint32_t> pixels = DrawAll(scaler, frame);
    double worst = 0;
    for (int Y = 0; Y < h; Y += 7) {
      for (int X = 0; X < w; X += 3) {
        const std::uint32_t p = pixels[static_cast<std::size_t>(Y) * w + X];
        for (int ch = 0; ch < 3; ++ch) {
          const double got = (p >> (16 - 8 * ch)) & 0xFF;
          worst = std::max(worst, std::abs(got - Expected(frame, w, h, X, Y, ch)));
        }
      }
    }
    // 8-bit weights: within two steps of 255 of the exact filter.
    EXPECT_LE(worst, 2.0) << w << " x " << h;
  }
  // At the frame's own size it is the frame itself.
  const FrameScaler same(kFrameWidth, kFrameHeight);
  const std::vector<std::uint32_t> pixels = DrawAll(same, frame);
  const std::vector<std::uint8_t> rgb = frame.rgb();
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    ASSERT_EQ(pixels[i], (std::uint32_t{rgb[i * 3]} << 16) | (rgb[i * 3 + 1] << 8) | rgb[i * 3 + 2])
        << i;
  }
}

TEST(FrameScaler, APartDrawnAloneMatchesTheWholeDrawingAndStaysInItsReach) {
  const Frame before = Pattern();
  const FrameScaler scaler(960, 720);
  for (FrameRect cell :
       {CellPixels(1, 1, 1), CellPixels(12, 39, 48), CellPixels(25, 80, 80), CellPixels(7, 3, 3)}) {
    Frame after = before;
    for (int y = cell.y; y < cell.y + cell.height; ++y) {
      for (int x = cell.x; x < cell.x + cell.width; ++x) after.at(x, y) = 14;
    }
    std::vector<std::uint32_t> pixels = DrawAll(scaler, before);
    const std::vector<std::uint32_t> old = pixels;
    const FrameRect drawn = scaler.draw(after, cell, pixels.data(), scaler.width());
    EXPECT_EQ(drawn, scaler.reach(cell));
    EXPECT_EQ(pixels, DrawAll(scaler, after)) << cell.x << "," << cell.y;
    // Nothing outside the reach changed, and the reach is barely more than the cell scaled.
    for (int Y = 0; Y < scaler.height(); ++Y) {
      for (int X = 0; X < scaler.width(); ++X) {
        const bool inside =
            X >= drawn.x && X < drawn.x + drawn.width && Y >= drawn.y && Y < drawn.y + drawn.height;
        if (!inside) {
          ASSERT_EQ(pixels[Y * scaler.width() + X], old[Y * scaler.width() + X]);
        }
      }
    }
    EXPECT_LE(drawn.width, cell.width * 3 / 2 + 2);
    EXPECT_LE(drawn.height, cell.height * 72 / 35 + 3);
  }
  EXPECT_TRUE(scaler.reach(FrameRect{}).empty());
}

TEST(FrameRect, UnionAndCells) {
  EXPECT_EQ(CellPixels(2, 3, 5), (FrameRect{16, 14, 24, 14}));
  EXPECT_EQ(Union(FrameRect{0, 0, 8, 14}, FrameRect{16, 28, 8, 14}), (FrameRect{0, 0, 24, 42}));
  EXPECT_EQ(Union(FrameRect{}, FrameRect{5, 6, 7, 8}), (FrameRect{5, 6, 7, 8}));
}

}  // namespace
}  // namespace platform
