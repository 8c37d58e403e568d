#pragma once
// The real display: one SDL2 window showing the monitor at 640 x 350: the shown text page (80 x 25
// cells of 8 x 14), or in graphics mode the picture with the text over it, scaled into the window
// with the 4:3 aspect of the old monitor (bilinear, black bars around it), blinking at the PC's
// rate, with the cursor while a question waits. Key presses arrive with their real modifiers
// and lock states; closing the window is Ctrl+Q, the program's own way to end.
//
// Threads: SDL (window, events) lives on a display thread of its own, which only ever draws and
// translates keys; no program code runs there, and the program thread makes no call that reaches
// the X server. On X11 the display thread sleeps in poll() on the X connection and on a pipe of
// its own; elsewhere (the offscreen driver of the tests, Wayland) in SDL's event wait. It wakes
// when an event comes, the program hands over a changed screen, or the next blink toggle is due
// (nothing blinking: no timed wake-up at all). Keys go into a queue, and a byte into a pipe whose
// read end is `pollFd()`, so the real clock blocks in poll() on the serial line and the window
// together. The program thread takes the keys in `pump()` and hands over a copy of the monitor
// in `present()` when it has changed; both happen inside the waits.
//
// A lost display (the X server gone, the session ended, the window's client killed) reaches the
// display thread as Xlib's I/O error. It becomes the program's termination request
// (TerminationSignals::Request(kDisplayLost)), so the program ends through its own end, heater
// off and files closed, as for SIGTERM; the display thread stays parked inside Xlib from then on
// (Xlib would end the process if it came back), and the window's end leaves it there. Where no
// TerminationSignals takes the request, the serial line's emergency words go out and Xlib ends
// the process, as it always did.
//
// Drawing costs what changed, not the window: the cells whose look changed are drawn again
// (frame_painter.h), scaled into the window's surface (frame_scaler.h), and only those pixels go
// to the screen. A blink or cursor toggle costs microseconds, also without a graphics card.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/display/font.h"
#include "platform/display/frame.h"
#include "platform/pc.h"

namespace platform {

class DisplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest rectangle of the old monitor's 4:3 aspect centred in an output of that size.
struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};
Viewport AspectViewport(int outputWidth, int outputHeight);

class SdlDisplay : public Display {
 public:
  struct Options {
    std::string title = "QMB-4S";
    int windowWidth = 960;  // 4:3
    int windowHeight = 720;
    std::string fontPath = kConsoleFontPath;
  };

  // Opens the window and registers with `pc`; throws FontError or DisplayError (no display to
  // open, say) with a message for the operator.
  explicit SdlDisplay(Pc& pc);
  SdlDisplay(Pc& pc, Options options);
  ~SdlDisplay() override;
  SdlDisplay(const SdlDisplay&) = delete;
  SdlDisplay& operator=(const SdlDisplay&) = delete;

  void pump() override;
  int pollFd() const override;
  void present(const Screen& screen) override;

  // For tests: shows `image` in `phase` in the window, the way the window shows anything (only
  // what changed is drawn again), and reads back the 640 x 350 picture. The window then goes
  // back to what `present` handed over, in the phase of the moment.
  RgbImage capture(const MonitorImage& image, BlinkPhase phase);
  RgbImage capture(const ScreenImage& image, BlinkPhase phase);
  // The same for the monitor as `present` last handed it over.
  RgbImage captureShown(BlinkPhase phase);
  // The same, reading back the window's own pixels (its size, the picture scaled into it).
  RgbImage captureWindow(BlinkPhase phase);
  // How many times the display thread has woken up (tools/display_idle.cpp counts them).
  long wakeups() const;
  // Whether the connection to the display was lost (the window shows nothing any more).
  bool lost() const;
  // Makes the display thread look at SDL's event queue now: for events pushed with
  // SDL_PushEvent from another thread (tests do), which the X11 wait does not see by itself.
  void wake();

  // The state the two threads share (defined with the display).
  struct Shared;

 private:
  void run(Options options);
  RgbImage requestCapture(std::optional<MonitorImage> image, BlinkPhase phase, bool window);

  Pc& pc_;
  std::unique_ptr<Shared> shared_;
  std::uint64_t presentedVersion_ = ~std::uint64_t{0};
};

}  // namespace platform
