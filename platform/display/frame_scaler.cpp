/*
 * Resamples a frame of palette indices to a picture of another size and can redraw just the part
 * that a changed frame rectangle affects. The constructor works out, once per destination column
 * and row, which two source pixels are mixed and in what proportion. Both reach and draw read
 * those tables, so the area reported and the area painted agree. Drawing filters source rows
 * across first, then mixes two of them for each destination row.
 */
#include "platform/display/frame_scaler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

// An empty operand is dropped first; otherwise a default rectangle at 0, 0 would stretch the
// result to the frame's corner.
FrameRect Union(FrameRect a, FrameRect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return FrameRect{x0, y0, x1 - x0, y1 - y0};
}

// Cells count from 1 and both end columns are included: row 2, columns 3 to 4 give x 16, y 14,
// width 16, height 14.
FrameRect CellPixels(int row, int firstColumn, int lastColumn) {
  return FrameRect{(firstColumn - 1) * kGlyphWidth, (row - 1) * kGlyphHeight,
                   (lastColumn - firstColumn + 1) * kGlyphWidth, kGlyphHeight};
}

// Going from 640 to 1280 the step is 0.5, so destination pixel 1 lies at 0.25 and takes pixel 0
// with weight 192 and pixel 1 with 64. Both indices never decrease along the table, which the
// binary searches in Reach rely on.
std::vector<FrameScaler::Tap> FrameScaler::Taps(int sourceSize, int size) {
  std::vector<Tap> taps(static_cast<std::size_t>(size));
  const double step = static_cast<double>(sourceSize) / size;
  for (int i = 0; i < size; ++i) {
    const double at = std::max(0.0, (i + 0.5) * step - 0.5);
    const int first = std::min(static_cast<int>(at), sourceSize - 1);
    Tap& tap = taps[static_cast<std::size_t>(i)];
    tap.first = first;
    tap.second = std::min(first + 1, sourceSize - 1);
    tap.weight = static_cast<std::uint32_t>(std::lround((at - first) * 256));
    if (tap.weight == 256) {  // rounded up to the next pixel
      tap.first = tap.second;
      tap.weight = 0;
    }
    // A neighbour of weight 0 would otherwise widen the area that reach reports.
    if (tap.weight == 0) tap.second = tap.first;  // the neighbour has no part in it
  }
  return taps;
}

FrameScaler::FrameScaler(int width, int height)
    : columns_(Taps(kFrameWidth, std::max(width, 1))),
      rows_(Taps(kFrameHeight, std::max(height, 1))) {}

namespace {

// The destination range [begin, end) whose taps read a source pixel in [first, last].
template <typename Taps>
std::pair<int, int> Reach(const Taps& taps, int first, int last) {
  // At double width, source pixel 1 is read by destination pixels 1 to 4, giving [1, 5). When
  // shrinking, a source pixel may be read by no tap, and the range is then empty.
  auto begin = std::partition_point(taps.begin(), taps.end(),
                                    [&](const auto& t) { return t.second < first; });
  auto end =
      std::partition_point(begin, taps.end(), [&](const auto& t) { return t.first <= last; });
  return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin())};
}

}  // namespace

FrameRect FrameScaler::reach(FrameRect source) const {
  if (source.empty()) return {};
  const auto [x0, x1] = Reach(columns_, source.x, source.x + source.width - 1);
  const auto [y0, y1] = Reach(rows_, source.y, source.y + source.height - 1);
  return FrameRect{x0, y0, x1 - x0, y1 - y0};
}

FrameRect FrameScaler::draw(const Frame& frame, FrameRect source, std::uint32_t* pixels,
                            int pitch) const {
  const FrameRect target = reach(source);
  if (target.empty()) return target;
  std::array<std::array<std::uint32_t, 3>, 16> palette;
  for (int c = 0; c < 16; ++c) {
    const Rgb rgb = PcColour(c);
    palette[c] = {rgb.r, rgb.g, rgb.b};
  }
  // One source row filtered across, in 256ths, for the target's columns; the two rows a
  // destination row needs are kept, as the next destination row mostly needs the same.
  const auto width = static_cast<std::size_t>(target.width);
  std::array<std::vector<std::uint32_t>, 2> across = {std::vector<std::uint32_t>(width * 3),
                                                      std::vector<std::uint32_t>(width * 3)};
  std::array<int, 2> acrossRow = {-1, -1};
  auto filteredRow = [&](int y) -> const std::vector<std::uint32_t>& {
    for (int k = 0; k < 2; ++k) {
      if (acrossRow[k] == y) return across[k];
    }
    // Reuse the slot that the next destination rows need least: the upper row.
    const int k = acrossRow[0] < acrossRow[1] ? 0 : 1;
    acrossRow[k] = y;
    std::vector<std::uint32_t>& out = across[k];
    for (std::size_t i = 0; i < width; ++i) {
      const Tap& tap = columns_[static_cast<std::size_t>(target.x) + i];
      const auto& a = palette[frame.at(tap.first, y) & 0x0F];
      const auto& b = palette[frame.at(tap.second, y) & 0x0F];
      for (int ch = 0; ch < 3; ++ch) {
        out[i * 3 + ch] = a[ch] * (256 - tap.weight) + b[ch] * tap.weight;
      }
    }
    return out;
  };
  for (int y = target.y; y < target.y + target.height; ++y) {
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    const std::vector<std::uint32_t>& top = filteredRow(tap.first);
    const std::vector<std::uint32_t>& bottom = filteredRow(tap.second);
    std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch + target.x;
    for (std::size_t i = 0; i < width; ++i) {
      std::uint32_t value = 0;
      for (int ch = 0; ch < 3; ++ch) {
        // Two weights of up to 256 scale the sum by 65536; adding 32768 rounds it. The largest
        // sum, 255 * 65536 + 32768, fits in 32 bits.
        const std::uint32_t mixed =
            (top[i * 3 + ch] * (256 - tap.weight) + bottom[i * 3 + ch] * tap.weight + 32768) >> 16;
        value = (value << 8) | mixed;
      }
      out[i] = value;
    }
  }
  return target;
}

}  // namespace platform
