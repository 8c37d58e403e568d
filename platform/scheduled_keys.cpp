/*
 * Feeds a queue of timed key presses and termination requests to the PC. Only the front entry is
 * checked, so an early entry queued behind a later one waits for it.
 */
#include "platform/scheduled_keys.h"

#include <algorithm>

namespace platform {

void ScheduledKeys::then(const KeyEvent& key, double gap) {
  Instant base = keys_.empty() ? pc_.clock().now() : keys_.back().when;
  keys_.push_back({std::max(base, pc_.clock().now()) + gap, key});
}

void ScheduledKeys::thenText(std::string_view text, double gap) {
  for (char c : text) then(c == '\r' ? KeyEvent::Enter() : KeyEvent::Character(c), gap);
}

void ScheduledKeys::pump() {
  while (!keys_.empty() && IsDue(keys_.front().when, pc_.clock().now())) {
    const std::optional<KeyEvent> key = keys_.front().key;
    // Removed before delivery, so a throw below does not leave the entry queued.
    keys_.pop_front();
    if (key) {
      pc_.pressKey(*key);
    } else if (!pc_.events().requestTermination()) {
      throw EndedBySignal{};
    }
  }
}

std::optional<Instant> ScheduledKeys::nextDue() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().when;
}

}  // namespace platform
