#pragma once
// Key presses that fall due at given times on the virtual clock: the typist of tests and
// scripted sessions. A press is handed to the PC (traps first, then the type-ahead buffer)
// when its time has come.

#include <deque>

#include "platform/pc.h"

namespace platform {

class ScheduledKeys : public WakeSource {
 public:
  explicit ScheduledKeys(Pc& pc) : pc_(pc) {}
  void at(Instant when, const KeyEvent& key) { keys_.push_back({when, key}); }
  // After the last scheduled key (or now), `gap` seconds later.
  void then(const KeyEvent& key, double gap = 0.1);
  void thenText(std::string_view text, double gap = 0.1);
  bool empty() const { return keys_.empty(); }

  void pump() override;
  std::optional<Instant> nextDue() const override;

 private:
  struct Due {
    Instant when;
    KeyEvent key;
  };
  Pc& pc_;
  std::deque<Due> keys_;
};

}  // namespace platform
