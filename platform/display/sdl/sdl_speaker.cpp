#include "platform/display/sdl/sdl_speaker.h"

#include <SDL.h>

#include <cmath>
#include <iostream>

#include "platform/display/sdl/sdl_start.h"

namespace platform {

void SquareWave::add(double hertz, double seconds) {
  const auto samples = static_cast<std::int64_t>(std::llround(seconds * rate_));
  if (samples <= 0) return;
  queue_.push_back(Sound{hertz, samples});
}

void SquareWave::fill(std::int16_t* samples, std::size_t count) {
  std::size_t i = 0;
  while (i < count && !queue_.empty()) {
    Sound& sound = queue_.front();
    const bool rest = sound.hertz <= 0 || sound.hertz * 2 >= rate_;
    const double step = rest ? 0 : sound.hertz / rate_;
    while (i < count && sound.samplesLeft > 0) {
      samples[i++] =
          rest ? 0 : (phase_ < 0.5 ? amplitude_ : static_cast<std::int16_t>(-amplitude_));
      phase_ += step;
      if (phase_ >= 1) phase_ -= 1;
      --sound.samplesLeft;
    }
    if (sound.samplesLeft == 0) {
      queue_.pop_front();
      phase_ = 0;
    }
  }
  for (; i < count; ++i) samples[i] = 0;
}

SdlSpeaker::SdlSpeaker() {
  PrepareSdl();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::cerr << "speaker: no sound (" << SDL_GetError() << ")\n";
    return;
  }
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlSpeaker::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  wave_ = std::make_unique<SquareWave>(want.freq);
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    std::cerr << "speaker: no sound (" << SDL_GetError() << ")\n";
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

SdlSpeaker::~SdlSpeaker() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::Callback(void* self, std::uint8_t* stream, int length) {
  auto* speaker = static_cast<SdlSpeaker*>(self);
  std::lock_guard lock(speaker->mutex_);
  speaker->wave_->fill(reinterpret_cast<std::int16_t*>(stream),
                       static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

void SdlSpeaker::beep() {
  if (device_ == 0) return;
  std::lock_guard lock(mutex_);
  wave_->add(kBeepHertz, kBeepSeconds);
}

void SdlSpeaker::tone(double hertz, double ticks) {
  if (device_ == 0) return;
  std::lock_guard lock(mutex_);
  wave_->add(hertz, ticks / kTicksPerSecond);
}

}  // namespace platform
