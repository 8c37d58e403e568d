#pragma once
// Key presses that fall due at given times on the virtual clock: the typist of tests and
// scripted sessions. A press is handed to the PC (traps first, then the type-ahead buffer)
// when its time has come. The system's request to end (what SIGTERM does on the real machine)
// can be scheduled among them.

#include <deque>
#include <optional>

#include "platform/pc.h"

namespace platform {

// Thrown out of the wait in which a scheduled termination request found the termination trap
// Off: on the real machine the signal would have ended the process there and then.
struct EndedBySignal {};

class ScheduledKeys : public WakeSource {
 public:
  explicit ScheduledKeys(Pc& pc) : pc_(pc) {}
  void at(Instant when, const KeyEvent& key) { keys_.push_back({when, key}); }
  // The termination request at `when` (Events::requestTermination); EndedBySignal when nothing
  // takes it.
  void terminationAt(Instant when) { keys_.push_back({when, std::nullopt}); }
  // After the last scheduled key (or now), `gap` seconds later.
  void then(const KeyEvent& key, double gap = 0.1);
  void thenText(std::string_view text, double gap = 0.1);
  bool empty() const { return keys_.empty(); }

  void pump() override;
  std::optional<Instant> nextDue() const override;

 private:
  struct Due {
    Instant when;
    std::optional<KeyEvent> key;  // none: the termination request
  };
  Pc& pc_;
  std::deque<Due> keys_;
};

}  // namespace platform
