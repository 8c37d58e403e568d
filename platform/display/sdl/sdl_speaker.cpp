/*
 * Plays queued sounds as a square wave, with work split over three threads. Callers append to the
 * queue, SDL's audio thread drains it in the callback, and the speaker's own thread opens and
 * closes the device around that. `mutex_` guards the queue and `changed_` reports both new sounds
 * and a drained queue. The subsystem lock is never taken while `mutex_` is held.
 */
#include "platform/display/sdl/sdl_speaker.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>

#include "platform/display/sdl/sdl_start.h"

namespace platform {

void SquareWave::add(double hertz, double seconds) {
  const auto samples = static_cast<std::int64_t>(std::llround(seconds * rate_));
  // A length that rounds to no samples is not queued, so it cannot wake the device for nothing.
  if (samples <= 0) return;
  queue_.push_back(Sound{hertz, samples});
}

void SquareWave::fill(std::int16_t* samples, std::size_t count) {
  std::size_t i = 0;
  while (i < count && !queue_.empty()) {
    Sound& sound = queue_.front();
    // From half the sample rate up, a wave cannot be represented and counts as a rest.
    const bool rest = sound.hertz <= 0 || sound.hertz * 2 >= rate_;
    // The part of a period each sample advances: 800 Hz at 44100 gives about 0.018, or some 55
    // samples a period.
    const double step = rest ? 0 : sound.hertz / rate_;
    while (i < count && sound.samplesLeft > 0) {
      samples[i++] =
          rest ? 0 : (phase_ < 0.5 ? amplitude_ : static_cast<std::int16_t>(-amplitude_));
      phase_ += step;
      if (phase_ >= 1) phase_ -= 1;
      --sound.samplesLeft;
    }
    // A sound cut off by the end of the buffer keeps its phase and goes on in the next call; a
    // finished one leaves at once, so idle() turns true with its last sample.
    if (sound.samplesLeft == 0) {
      queue_.pop_front();
      phase_ = 0;
    }
  }
  for (; i < count; ++i) samples[i] = 0;
}

SdlSpeaker::SdlSpeaker() : SdlSpeaker(Options{}) {}

SdlSpeaker::SdlSpeaker(Options options) : options_(options) {
  PrepareSdl();
  audible_ = startAudio();
  if (!audible_) {
    std::cerr << "speaker: no sound (" << SDL_GetError() << ")\n";
    return;
  }
  stopAudio();
  // Started only after the trial is over, so `device_` is never used by two threads at once.
  thread_ = std::thread([this] { run(); });
}

SdlSpeaker::~SdlSpeaker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, or run() could miss it between testing its condition and falling asleep.
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool SdlSpeaker::startAudio() {
  std::lock_guard subsystems(SdlSubsystemLock());
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlSpeaker::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    // Shutting the subsystem down may replace SDL's error text, which the caller prints.
    const std::string error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_SetError("%s", error.c_str());
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSpeaker::stopAudio() {
  std::lock_guard subsystems(SdlSubsystemLock());
  SDL_CloseAudioDevice(device_);  // waits for the audio thread, which takes mutex_: not held
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::run() {
  const auto linger = std::chrono::duration<double>(options_.lingerSeconds);
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !wave_.idle(); });
    if (stop_) return;
    lock.unlock();
    const bool started = startAudio();
    lock.lock();
    if (!started) {
      if (!reportedFailure_) std::cerr << "speaker: no sound (" << SDL_GetError() << ")\n";
      reportedFailure_ = true;
      // Without this the wait above would return at once and retry endlessly; now the next sound
      // makes the next attempt.
      wave_.clear();
      continue;
    }
    open_ = true;
    // Play until the queue has been handed over and no new sound has come for a while.
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || wave_.idle(); });
      if (stop_) break;
      // False means the linger time passed in silence; a new sound returns to waiting for the
      // queue to drain.
      if (!changed_.wait_for(lock, linger, [&] { return stop_ || !wave_.idle(); })) break;
      if (stop_) break;
    }
    open_ = false;
    lock.unlock();
    stopAudio();
    lock.lock();
    if (stop_) return;
  }
}

void SdlSpeaker::Callback(void* self, std::uint8_t* stream, int length) {
  auto* speaker = static_cast<SdlSpeaker*>(self);
  bool drained = false;
  {
    std::lock_guard lock(speaker->mutex_);
    const bool sounding = !speaker->wave_.idle();
    speaker->wave_.fill(reinterpret_cast<std::int16_t*>(stream),
                        static_cast<std::size_t>(length) / sizeof(std::int16_t));
    // Only the buffer that empties the queue notifies, so silent buffers do not wake the speaker's
    // thread.
    drained = sounding && speaker->wave_.idle();
  }
  if (drained) speaker->changed_.notify_all();
}

void SdlSpeaker::add(double hertz, double seconds) {
  // Without a device nothing would ever drain the queue.
  if (!audible_) return;
  {
    std::lock_guard lock(mutex_);
    wave_.add(hertz, seconds);
  }
  changed_.notify_all();
}

void SdlSpeaker::beep() {
  add(kBeepHertz, kBeepSeconds);
}

void SdlSpeaker::tone(double hertz, double ticks) {
  add(hertz, ticks / kTicksPerSecond);
}

bool SdlSpeaker::deviceOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace platform
