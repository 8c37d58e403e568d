#include "platform/display/sdl/sdl_speaker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

namespace platform {
namespace {

std::vector<std::int16_t> Take(SquareWave& wave, std::size_t n) {
  std::vector<std::int16_t> out(n, 99);
  wave.fill(out.data(), n);
  return out;
}

TEST(SquareWave, PeriodsAndLengthsOfQueuedTones) {
  SquareWave wave(8000, 100);
  wave.add(1000, 0.002);  // 16 samples, 8 per period
  wave.add(0, 0.001);     // a rest of 8 samples
  wave.add(500, 0.002);   // 16 samples, one period
  std::vector<std::int16_t> s = Take(wave, 48);
  const std::vector<std::int16_t> expected = {
      100,  100,  100,  100,  -100, -100, -100, -100, 100, 100, 100, 100, -100, -100, -100, -100,
      0,    0,    0,    0,    0,    0,    0,    0,    100, 100, 100, 100, 100,  100,  100,  100,
      -100, -100, -100, -100, -100, -100, -100, -100, 0,   0,   0,   0,   0,    0,    0,    0};
  EXPECT_EQ(s, expected);
  EXPECT_TRUE(wave.idle());
}

TEST(SquareWave, ATonePastTheSampleRatesReachIsARest) {
  SquareWave wave(8000, 100);
  wave.add(4000, 0.001);
  std::vector<std::int16_t> s = Take(wave, 8);
  EXPECT_EQ(s, std::vector<std::int16_t>(8, 0));
}

TEST(SquareWave, AToneSpanningSeveralFillsKeepsItsPhase) {
  SquareWave wave(8000, 100);
  wave.add(1000, 0.002);
  std::vector<std::int16_t> a = Take(wave, 6);
  std::vector<std::int16_t> b = Take(wave, 10);
  EXPECT_EQ(a, (std::vector<std::int16_t>{100, 100, 100, 100, -100, -100}));
  EXPECT_EQ(b, (std::vector<std::int16_t>{-100, -100, 100, 100, 100, 100, -100, -100, -100, -100}));
}

TEST(SdlSpeaker, SoundsAreQueuedWithoutWaiting) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlSpeaker speaker;
  speaker.beep();
  speaker.tone(440, 18.2 * 3600);  // an hour: queued, not played through
  speaker.beep();
  SUCCEED();
}

}  // namespace
}  // namespace platform
