// bench_speaker_idle [SECONDS]: what the speaker costs while nothing sounds. A program beeps
// seldom and waits for hours; an audio device left open costs wake-ups all the time. Measures
// the whole process (all threads) over SECONDS (default 10) of silence after the speaker has
// started, and again after a beep has played, as CPU per wall second and wake-ups a second.
//
// Uses the sound device SDL finds; without one (a server, a container) set SDL_AUDIODRIVER
// (this benchmark sets it to "dummy", SDL's stand-in device that plays in real time, unless it
// is set already).
//
//   build/bench/bench_speaker_idle 10

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench/measure.h"
#include "platform/display/sdl/sdl_speaker.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::printf("audio driver: %s\n", std::getenv("SDL_AUDIODRIVER"));
  platform::SdlSpeaker speaker;
  if (!speaker.audible()) {
    std::printf("bench_speaker_idle: skipped: no sound device\n");
    return 0;
  }
  auto silence = [&](const char* what) {
    const bench::Usage from = bench::Now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    bench::Report(what, from, bench::Now());
  };
  silence("idle, nothing played yet");
  speaker.beep();
  const bench::Usage from = bench::Now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  bench::Report("a beep playing (1 s)", from, bench::Now());
  silence("idle after the beep");
  return 0;
}
