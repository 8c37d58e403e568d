#pragma once
// The PC speaker: a beep, and a tone of a frequency for a number of clock ticks (1/18.2 s).
// Sounds are queued and play one after another; issuing one never blocks the program, so a
// tone cannot stall the serial intake.

#include <vector>

#include "platform/clock.h"

namespace platform {

inline constexpr double kTicksPerSecond = 18.2;

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void beep() = 0;
  virtual void tone(double hertz, double ticks) = 0;
};

class SilentSpeaker : public Speaker {
 public:
  void beep() override {}
  void tone(double, double) override {}
};

// Keeps what was sounded and when, for tests and scripted sessions.
class RecordingSpeaker : public Speaker {
 public:
  struct Sound {
    Instant at;
    double hertz;  // 0 for a beep
    double ticks;
    bool beep;
  };
  explicit RecordingSpeaker(const Clock& clock) : clock_(clock) {}
  void beep() override { sounds_.push_back(Sound{clock_.now(), 0, 0, true}); }
  void tone(double hertz, double ticks) override {
    sounds_.push_back(Sound{clock_.now(), hertz, ticks, false});
  }
  const std::vector<Sound>& sounds() const { return sounds_; }
  void clear() { sounds_.clear(); }

 private:
  const Clock& clock_;
  std::vector<Sound> sounds_;
};

}  // namespace platform
