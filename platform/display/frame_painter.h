#pragma once
// The picture of the monitor kept up to date cell by cell: a display hands it every image and
// blink phase it is to show, and it redraws only the cells whose look has changed since, and
// says which. A blink phase change redraws the blinking characters, a cursor phase change the
// cursor's cell, a printed value its cells; nothing changed, nothing is drawn. The frame always
// equals RenderMonitor of the last image and phase (frame.h).

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display/font.h"
#include "platform/display/frame.h"

namespace platform {

// Cells first..last of a row (all from 1), redrawn together.
struct CellRun {
  int row = 0;
  int firstColumn = 0;
  int lastColumn = 0;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

class FramePainter {
 public:
  explicit FramePainter(const Font& font) : font_(font) {}

  // Brings the frame to `image` in `phase`; returns the runs of cells it redrew, top to bottom
  // and left to right (all of them the first time and after `forget`).
  const std::vector<CellRun>& paint(const MonitorImage& image, BlinkPhase phase);
  const Frame& frame() const { return frame_; }
  // The next paint draws every cell.
  void forget() { painted_ = false; }

 private:
  // What a cell's pixels depend on, besides the picture under it in graphics mode.
  struct Look {
    std::uint8_t character = 0;
    std::uint8_t foreground = 0;  // colours as shown (the palette applied)
    std::uint8_t background = 0;
    std::uint8_t flags = 0;
    friend bool operator==(const Look&, const Look&) = default;
  };
  static Look LookOf(const MonitorImage& image, BlinkPhase phase, int row, int column);
  bool pictureChangedUnder(const MonitorImage& image, int row, int column) const;

  const Font& font_;
  Frame frame_;
  bool painted_ = false;
  bool picture_ = false;  // the frame shows the graphics picture
  std::array<std::uint8_t, 16> palette_{};
  std::vector<std::uint8_t> pixels_;  // the picture as last painted
  std::array<Look, kScreenRows * kScreenColumns> looks_{};
  std::vector<CellRun> runs_;
};

}  // namespace platform
