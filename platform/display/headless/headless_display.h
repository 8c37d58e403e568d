#pragma once
// The display of tests and scripted sessions: no window, the same screen. Keys come from a
// script on the virtual clock; the shown page can be read as text (with an optional layer of
// attributes) and the monitor (the text screen, or in graphics mode the picture with the text
// over it) rendered into a PNG with exactly the pixels the SDL window draws. It can also keep
// the drawing operations of the graphics screen and the font toolbox, for tests that check
// what a program drew.
// The PNG shows the "on" phase of blinking characters (and the cursor, when one is shown)
// unless another phase is asked for.

#include <memory>
#include <string>
#include <vector>

#include "platform/display/font.h"
#include "platform/display/frame.h"
#include "platform/display/headless/png.h"
#include "platform/pc.h"
#include "platform/scheduled_keys.h"

namespace platform {

class HeadlessDisplay : public Display {
 public:
  // Shows `pc`'s screen and feeds it its key script; registers itself with the Pc and leaves
  // it when destroyed.
  explicit HeadlessDisplay(Pc& pc);
  ~HeadlessDisplay() override;
  HeadlessDisplay(const HeadlessDisplay&) = delete;
  HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

  // The key script: presses due at times on the Pc's (virtual) clock.
  ScheduledKeys& keys() { return keys_; }

  void pump() override { keys_.pump(); }
  std::optional<Instant> nextDue() const override { return keys_.nextDue(); }
  void present(const Screen&) override {}

  // The shown page, one line per row (platform/screen.h: ScreenText, ScreenAttributes).
  std::string text() const;
  std::string attributes() const;

  // From now on every drawing operation is kept, in order.
  void recordDrawCalls();
  const std::vector<DrawCall>& drawCalls() const { return drawCalls_; }
  // The kept operations, one line each (platform/graphics.h: Describe).
  std::string drawLog() const;
  void clearDrawCalls() { drawCalls_.clear(); }

  // The picture; the console font is read on first use (FontError when it is missing).
  Frame frame(BlinkPhase phase = {}) const;
  RgbImage picture(BlinkPhase phase = {}) const;
  void writePng(const std::string& path, BlinkPhase phase = {}) const;

 private:
  const Font& font() const;

  Pc& pc_;
  ScheduledKeys keys_;
  mutable std::unique_ptr<Font> font_;
  bool recording_ = false;
  std::vector<DrawCall> drawCalls_;
};

}  // namespace platform
