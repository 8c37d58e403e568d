#pragma once
// The PC speaker through SDL audio: a square wave, as the speaker made. Sounds queue and play
// one after another on SDL's audio thread; beep() and tone() only add to the queue and return,
// so a long tone never holds up the serial intake. Without a sound device the speaker stays
// silent (it says so once on stderr): a missing beep must not stop a measurement.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/speaker.h"

namespace platform {

inline constexpr double kBeepHertz = 800;
inline constexpr double kBeepSeconds = 0.25;

// The sound queue as samples: square waves of the queued frequencies and lengths, silence when
// the queue is empty. A frequency of 0 (or one too high for the sample rate) is a rest.
class SquareWave {
 public:
  explicit SquareWave(int sampleRate, std::int16_t amplitude = 6000)
      : rate_(sampleRate), amplitude_(amplitude) {}
  void add(double hertz, double seconds);
  void fill(std::int16_t* samples, std::size_t count);
  bool idle() const { return queue_.empty(); }

 private:
  struct Sound {
    double hertz;
    std::int64_t samplesLeft;
  };
  int rate_;
  std::int16_t amplitude_;
  std::deque<Sound> queue_;
  double phase_ = 0;  // 0 <= phase < 1 within one period
};

class SdlSpeaker : public Speaker {
 public:
  SdlSpeaker();
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void beep() override;
  void tone(double hertz, double ticks) override;
  bool audible() const { return device_ != 0; }

 private:
  static void Callback(void* self, std::uint8_t* stream, int length);

  std::mutex mutex_;
  std::unique_ptr<SquareWave> wave_;
  std::uint32_t device_ = 0;
};

}  // namespace platform
