/*
 * Registers as a display of the Pc and renders its current state on request, so each text, frame
 * or PNG reflects the moment of the call. Draw calls are collected only once recordDrawCalls has
 * been called.
 */
#include "platform/display/headless/headless_display.h"

namespace platform {

HeadlessDisplay::HeadlessDisplay(Pc& pc) : pc_(pc), keys_(pc) {
  pc_.addDisplay(*this);
}

HeadlessDisplay::~HeadlessDisplay() {
  // The observer captures this object, so it is removed before the object goes away.
  if (recording_) pc_.graphics().observe({});
  pc_.removeDisplay(*this);
}

void HeadlessDisplay::recordDrawCalls() {
  recording_ = true;
  pc_.graphics().observe([this](const DrawCall& call) { drawCalls_.push_back(call); });
}

std::string HeadlessDisplay::drawLog() const {
  std::string log;
  for (const DrawCall& call : drawCalls_) log += Describe(call) + "\n";
  return log;
}

std::string HeadlessDisplay::text() const {
  return ScreenText(pc_.screen().image());
}

std::string HeadlessDisplay::attributes() const {
  return ScreenAttributes(pc_.screen().image());
}

const Font& HeadlessDisplay::font() const {
  // Loaded on first use and then kept, so reading text or attributes needs no font file.
  if (!font_) font_ = std::make_unique<Font>(Font::Load());
  return *font_;
}

Frame HeadlessDisplay::frame(BlinkPhase phase) const {
  return RenderMonitor(pc_.monitor(), font(), phase);
}

RgbImage HeadlessDisplay::picture(BlinkPhase phase) const {
  return ToRgbImage(frame(phase));
}

void HeadlessDisplay::writePng(const std::string& path, BlinkPhase phase) const {
  WritePng(path, picture(phase));
}

}  // namespace platform
