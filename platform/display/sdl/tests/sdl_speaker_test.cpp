#include "platform/display/sdl/sdl_speaker.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>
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

// The dummy audio driver plays in real time on SDL's audio thread, as a sound card would.
class SdlSpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
  // Waits (on the real clock, at most `limit` seconds) for the device to be open or closed.
  static bool DeviceBecomes(const SdlSpeaker& speaker, bool open, double limit = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (speaker.deviceOpen() != open) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

TEST_F(SdlSpeakerTest, SoundsAreQueuedWithoutWaiting) {
  SdlSpeaker speaker;
  ASSERT_TRUE(speaker.audible());
  const auto start = std::chrono::steady_clock::now();
  speaker.beep();
  speaker.tone(440, 18.2 * 3600);  // an hour: queued, not played through
  speaker.beep();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(DeviceBecomes(speaker, true));
}  // and the speaker goes without waiting for the hour either

TEST_F(SdlSpeakerTest, TheDeviceIsOpenOnlyWhileSoundsPlay) {
  SdlSpeaker speaker(SdlSpeaker::Options{0.05});
  ASSERT_TRUE(speaker.audible());
  EXPECT_FALSE(speaker.deviceOpen());  // the probe at the start has closed it again
  for (int round = 0; round < 2; ++round) {
    speaker.tone(1000, 18.2 * 0.02);
    EXPECT_TRUE(DeviceBecomes(speaker, true)) << round;
    EXPECT_TRUE(DeviceBecomes(speaker, false)) << round;
  }
}

}  // namespace
}  // namespace platform
