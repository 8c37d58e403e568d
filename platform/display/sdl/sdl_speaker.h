#pragma once
// The PC speaker through SDL audio: a square wave, as the speaker made. Sounds queue and play
// one after another on SDL's audio thread; beep() and tone() only add to the queue and return,
// so a long tone never holds up the serial intake. Without a sound device the speaker stays
// silent (it says so once on stderr): a missing beep must not stop a measurement.
//
// A program waits for hours and beeps seldom, and an open audio device costs wake-ups all the
// time (SDL feeds it silence even while paused, and some drivers watch for devices coming and
// going): so the audio is started only while there is something to play. A thread of the
// speaker's own, asleep while nothing sounds, opens the device when a sound is queued and shuts
// the audio down again once the queue has played out and stayed empty for a moment.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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
  void clear() { queue_.clear(); }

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
  struct Options {
    // How long the device stays open after the last sound has been handed to it: time for
    // its buffers to play out, and for the next beep of an alarm to come without reopening.
    double lingerSeconds = 0.5;
  };

  // Tries the sound device once (opens and closes it) to know whether there is one.
  SdlSpeaker();
  explicit SdlSpeaker(Options options);
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void beep() override;
  void tone(double hertz, double ticks) override;
  bool audible() const { return audible_; }
  // Whether the audio device is open now (tests and the benchmark look).
  bool deviceOpen() const;

 private:
  static void Callback(void* self, std::uint8_t* stream, int length);
  void add(double hertz, double seconds);
  void run();
  // On the speaker's thread, without the lock: the audio up with the device playing, or down.
  bool startAudio();
  void stopAudio();

  static constexpr int kSampleRate = 44100;
  const Options options_;
  bool audible_ = false;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  SquareWave wave_{kSampleRate};
  bool stop_ = false;
  bool open_ = false;  // guarded by mutex_
  bool reportedFailure_ = false;
  std::uint32_t device_ = 0;  // the speaker thread's
  std::thread thread_;
};

}  // namespace platform
