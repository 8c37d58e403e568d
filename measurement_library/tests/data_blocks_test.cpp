/*
 * Checks the intake of data blocks on three levels: single words sorted by block type, a decoder
 * fed plain bytes, and the readers at work on a virtual PC. For the readers a test first schedules
 * an encoded block on the virtual line, then calls a reader, whose waiting moves the virtual
 * clock, and last compares samples, scale, range, screen, sounds and the time of return. A failed
 * block shows as range 0 with the scale untouched. Tests that read several blocks start each one
 * after the clock's present time and drop the bytes a failed block left unread.
 */
#include "measurement_library/tzani12/data_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measurement_library/tests/block_encoder.h"
#include "measurement_library/tests/numerics_reference.h"
#include "platform/control.h"
#include "platform/tests/virtual_pc.h"

namespace measurement {
namespace {

using platform::Instant;
using testing::BlockEncoder;
using testing::WordArrival;

// ROMIS's table: revolutions for ranges 1 to 10.
constexpr std::int16_t kRevolutions[] = {16, 14, 12, 10, 0, 0, 0, 0, 0, 0};
// A range's anisotropy block holds its revolutions times 32 samples plus 8: range 1 gives 16 x 32
// + 8 = 520, range 4 gives 10 x 32 + 8 = 328. The tests below count on these lengths.
constexpr std::int16_t kSamplesPerRevolution = 32;
// Neither this factor nor the gain below is 1, so a result that leaves one of them out misses its
// expected value.
constexpr float kScaleBase = 0.9876f;
constexpr float kBulkGain = 1.0523f;
constexpr Instant kStart = 0.25;  // when the first byte of a block arrives
// The virtual clock keeps whole microseconds.
constexpr double kTick = 1e-6;

std::string Trimmed(std::string text) {
  // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased and an empty row compares equal to "".
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// scaleBase x 10^(range - 5) / 7000, in double.
double ExpectedScale(int range) {
  // Range 2 gives 0.9876 x 0.001 / 7000, about 1.41e-7. The bulk gain is not part of the scale; it
  // enters with the bulk result.
  return kScaleBase * std::pow(10.0, range - 5) / 7000.0;
}

// A sample pattern that exercises both bytes and both signs.
std::int32_t Pattern(int i) {
  // The values lie between -8000 and 8000, so the words sent lie between 192 and 16192 and none
  // can be taken for a restart or error word. Value 1 is -7323. No value repeats within a block,
  // so a lost or shifted sample shows.
  return (i * 677) % 16001 - 8000;
}

// What the screen showed on one row, each time it changed.
class RowRecorder : public platform::Display {
 public:
  struct Shot {
    Instant at;
    std::string text;
  };
  RowRecorder(const platform::Clock& clock, int row) : clock_(clock), row_(row) {}
  void pump() override {}
  void present(const platform::Screen& screen) override {
    std::string text = Trimmed(screen.rowText(row_));
    // A repaint that leaves the row's text as it was adds no shot, so each shot carries the time
    // at which its text first stood there. Trailing blanks are cut before the comparison and
    // cannot make a shot of their own.
    if (shots.empty() || shots.back().text != text) shots.push_back({clock_.now(), text});
  }
  std::vector<Shot> shots;

 private:
  // Held by reference: the clock must outlive the recorder. The tests also take the recorder off
  // the PC's displays before it goes out of scope.
  const platform::Clock& clock_;
  int row_;
};

// Feeds every byte of `bytes` to `decoder`; the kinds of the steps that were not kNeedMore.
std::vector<BlockDecoder::Step::Kind> FeedBytes(BlockDecoder& decoder, const std::string& bytes) {
  std::vector<BlockDecoder::Step::Kind> kinds;
  // Feeding goes on after a block has ended or failed, which lets a test show that later bytes are
  // ignored.
  for (char c : bytes) {
    const BlockDecoder::Step step = decoder.feedByte(static_cast<std::uint8_t>(c));
    if (step.kind != BlockDecoder::Step::Kind::kNeedMore) kinds.push_back(step.kind);
  }
  return kinds;
}

TEST(BlockDecoder, TakesABlockApartFromItsBytes) {
  using Kind = BlockDecoder::Step::Kind;
  // Four samples for whatever range is asked, 0 and 5 included. The cases with those ranges fail
  // all the same, so the limit of 1 to 4 is the decoder's own and does not come from the caller's
  // table.
  const auto four = [](std::int16_t) { return 4; };
  struct Case {
    const char* what;
    BlockType type;
    std::string bytes;
    bool complete;
    bool failed;
    std::int16_t range;
    std::vector<std::int16_t> samples;
  };
  // The expected samples also show when the buffer is made: a good range word sizes it and fills
  // it with zeros, so a block that stops early keeps zeros at its end, while a block with a bad
  // range has no samples. A restart followed by a good range drops what came before.
  const Case cases[] = {
      {"complete",
       BlockType::kBulk,
       BlockEncoder().range(2).sample(1).sample(-1).sample(0).sample(8000).bytes(),
       true,
       false,
       2,
       {1, -1, 0, 8000}},
      {"short by one byte",
       BlockType::kBulk,
       [] {
         std::string b = BlockEncoder().range(2).sample(1).sample(2).sample(3).sample(4).bytes();
         // Drops the high byte of sample 4. Half a word is not a sample, so the fourth place stays
         // 0 and the block is neither complete nor failed.
         b.pop_back();
         return b;
       }(),
       false,
       false,
       2,
       {1, 2, 3, 0}},
      {"restarted",
       BlockType::kBulk,
       BlockEncoder()
           .range(1)
           .sample(5)
           .restart()
           .range(3)
           .samples(4, [](int i) { return i; })
           .bytes(),
       true,
       false,
       3,
       {1, 2, 3, 4}},
      {"NUL and 0xFF bytes are sample bytes",
       BlockType::kBulk,
       BlockEncoder().range(4).word(0x0000).word(0xFFFF).word(0x00FF).word(0xFF00).bytes(),
       true,
       false,
       4,
       {-8192, -8193, 255 - 8192, -256 - 8192}},
      {"out of range",
       BlockType::kBulk,
       BlockEncoder().range(1).sample(1).outOfRange().bytes(),
       false,
       true,
       1,
       {1, 0, 0, 0}},
      {"timing word is a sample in a bulk block",
       BlockType::kBulk,
       BlockEncoder().range(1).timingError().sample(1).sample(2).sample(3).bytes(),
       true,
       false,
       1,
       {SampleOfWord(kTimingErrorWord), 1, 2, 3}},
      {"timing word ends an anisotropy block",
       BlockType::kAnisotropy,
       BlockEncoder().range(1).timingError().bytes(),
       false,
       true,
       1,
       {0, 0, 0, 0}},
      {"range 0", BlockType::kBulk, BlockEncoder().range(0).sample(1).bytes(), false, true, 0, {}},
      {"range 5", BlockType::kBulk, BlockEncoder().range(5).bytes(), false, true, 0, {}},
  };
  for (const Case& c : cases) {
    BlockDecoder decoder(c.type, four);
    const std::vector<Kind> kinds = FeedBytes(decoder, c.bytes);
    EXPECT_EQ(decoder.complete(), c.complete) << c.what;
    EXPECT_EQ(decoder.failed(), c.failed) << c.what;
    EXPECT_EQ(decoder.range(), c.range) << c.what;
    EXPECT_EQ(decoder.samples(), c.samples) << c.what;
    if (c.complete) {
      EXPECT_EQ(kinds.back(), Kind::kComplete) << c.what;
    }
    // An unfinished block is still open: the next byte would be taken as the missing half of its
    // last word. The check below holds for ended blocks alone.
    if (!c.complete && !c.failed) continue;
    // Whatever follows the end of a block changes nothing.
    const std::vector<std::int16_t> before = decoder.samples();
    FeedBytes(decoder, BlockEncoder().range(2).sample(99).bytes());
    EXPECT_EQ(decoder.samples(), before) << c.what;
  }
}

TEST(BlockDecoder, EveryWordSaysWhatItWas) {
  using Kind = BlockDecoder::Step::Kind;
  BlockDecoder decoder(BlockType::kAnisotropy, [](std::int16_t) { return 2; });
  const std::vector<Kind> kinds = FeedBytes(
      decoder, BlockEncoder().range(2).sample(7).restart().range(1).sample(8).sample(9).bytes());
  // The word that fills the block reports kComplete in place of kSample, so sample 9 appears once,
  // as the end of the block. After the restart the next word is again read as a range.
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::kRange, Kind::kSample, Kind::kRestart, Kind::kRange,
                                      Kind::kSample, Kind::kComplete}));
  EXPECT_TRUE(decoder.restarted());
  BlockDecoder error(BlockType::kAnisotropy, [](std::int16_t) { return 2; });
  // The first word of a block is its range, so a range has to go in before an error word can be
  // recognised as one.
  error.feedWord(1);
  const BlockDecoder::Step step = error.feedWord(kLevelOrPositionErrorWord);
  EXPECT_EQ(step.kind, Kind::kError);
  // Messages are padded to 17 characters, which lets a shorter one cover the same columns on the
  // screen as the longest.
  EXPECT_EQ(step.message, "E4 LEVEL ERROR   ");
  // A range with no samples in the caller's table cannot be used either.
  BlockDecoder none(BlockType::kAnisotropy, [](std::int16_t) { return 0; });
  EXPECT_EQ(none.feedWord(3).kind, Kind::kBadRange);
}

// A virtual PC with its serial line open, the library's shared values set, and the variables the
// readers write to. Send puts bytes on the line at fixed virtual times; ReadAnisotropy, ReadBulk
// and Read then run a reader until it returns or throws. The variables keep their contents from
// one read to the next unless a test resets them, and several tests use that to see what a failed
// block left alone.
class DataBlockTest : public ::testing::Test {
 protected:
  DataBlockTest() {
    v.pc.openSerial(1);
    lib.scaleBase = kScaleBase;
    lib.bulkGain = kBulkGain;
    // Rows 3 to 24 are the working window, which the readers are expected to leave set when they
    // return.
    v.pc.screen().viewPrint(3, 24);
  }

  void Send(const BlockEncoder& block, Instant start = kStart) {
    // Byte k arrives at start + k / 480 seconds, so word w is whole at start + (2w + 1) / 480.
    // Nothing is received until a reader waits and the virtual clock moves on.
    v.device.send(start, block.bytes(), testing::kByteSpacing);
  }
  // The same, with a line error reported for byte `bad` (counted from 0).
  void SendWithReadError(const BlockEncoder& block, std::size_t bad, Instant start = kStart) {
    const std::string& bytes = block.bytes();
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      // The bad byte still arrives at its proper time and with its value; the error flag is the
      // one difference from a plain Send.
      v.device.replies.emplace(
          start + static_cast<double>(k) * testing::kByteSpacing,
          platform::SerialDevice::Byte{static_cast<std::uint8_t>(bytes[k]), k == bad});
    }
  }

  void ReadAnisotropy() {
    // The reader sizes `samples` itself from the range and the table, so nothing is prepared here;
    // after a bad range the old contents are still there.
    ReceiveAnisotropyBlock(lib, kSamplesPerRevolution, kRevolutions, samples, scale, restart,
                           range);
  }
  void ReadBulk() {
    // The bulk reader fills a vector of 400 made by the caller and leaves places it did not reach
    // as they were, unlike the anisotropy reader, which puts zeros there.
    readings = Vector(400);
    for (int i = 1; i <= 400; ++i) readings(i) = -1.0f;  // to see what the reader wrote
    ReceiveBulkBlock(lib, 200, readings, scale, restart, range);
  }
  void Read(BlockType type) {
    if (type == BlockType::kAnisotropy) {
      ReadAnisotropy();
    } else {
      ReadBulk();
    }
  }
  const std::vector<platform::RecordingSpeaker::Sound>& sounds() const {
    return v.speaker.sounds();
  }
  int beeps() const {
    int n = 0;
    // Tones and beeps share one record; this counts the beeps, so the cue tones of a bulk block do
    // not disturb the count.
    for (const auto& s : sounds()) n += s.beep ? 1 : 0;
    return n;
  }

  // Must stand before `lib`, which keeps a reference to its PC: members are built in the order
  // they are declared.
  platform::testing::VirtualPc v;
  Library lib{v.pc};
  Vector samples;
  Vector readings;
  float scale = 123.0f;  // what a failed block must leave alone
  // The tests expect restart to come back as 0 or, after a restart, -1, and range as 0 to 4, so a
  // 99 that survives shows a value that was not written.
  std::int16_t restart = 99;
  std::int16_t range = 99;
};

// The sample is the word minus 8192, wrapped to 16 bits: -32767 - 8192 = -40959, and adding 65536
// gives 24577. Word 0 gives -8192 without wrapping.
TEST(BlockWords, SampleWordsMapInSixteenBitArithmetic) {
  const struct {
    std::int16_t word;
    std::int16_t sample;
  } cases[] = {
      {8192, 0},       {0, -8192}, {16383, 8191},  {-32767, 24577},
      {-32555, 24789}, {1, -8191}, {32766, 24574},
  };
  for (const auto& c : cases) EXPECT_EQ(SampleOfWord(c.word), c.sample) << c.word;
}

// -32555 is 0x80D5 as a signed word: an error in an anisotropy block, a plain sample in a bulk
// block. The last two rows are direct neighbours of special words, 32221 beside 32222 and -32767
// beside -32768, and must still count as samples.
TEST(BlockWords, SpecialWordsDependOnTheBlockType) {
  using Kind = BlockWord::Kind;
  const struct {
    BlockType type;
    std::int16_t word;
    Kind kind;
    std::string_view message;
    std::int16_t sample;
  } cases[] = {
      {BlockType::kAnisotropy, 0x7FFF, Kind::kRestart, "", 0},
      {BlockType::kBulk, 0x7FFF, Kind::kRestart, "", 0},
      {BlockType::kAnisotropy, -32768, Kind::kError, "** OUT OF RANGE  ", 0},
      {BlockType::kBulk, -32768, Kind::kError, "** OUT OF RANGE  ", 0},
      {BlockType::kAnisotropy, 32222, Kind::kError, "E4 LEVEL ERROR   ", 0},
      {BlockType::kBulk, 32222, Kind::kError, "E4 POSITION ERROR", 0},
      {BlockType::kAnisotropy, -32555, Kind::kError, "E9 TIMING ERROR  ", 0},
      {BlockType::kBulk, -32555, Kind::kSample, "", 24789},
      {BlockType::kAnisotropy, 32221, Kind::kSample, "", 24029},
      {BlockType::kBulk, -32767, Kind::kSample, "", 24577},
  };
  for (const auto& c : cases) {
    const BlockWord w = ClassifyBlockWord(c.type, c.word);
    EXPECT_EQ(w.kind, c.kind) << c.word;
    EXPECT_EQ(w.message, c.message) << c.word;
    // In the rows for restart and error words the 0 under `sample` is a filler and is not
    // compared.
    if (c.kind == Kind::kSample) {
      EXPECT_EQ(w.sample, c.sample) << c.word;
    }
  }
}

// The range sets both the length and the scale of an anisotropy block, but a bulk block has 400
// readings in all four ranges, and its range changes the scale alone.
TEST_F(DataBlockTest, EachRangeGivesItsCountAndScale) {
  const struct {
    std::int16_t range;
    int anisotropyCount;
  } cases[] = {{1, 520}, {2, 456}, {3, 392}, {4, 328}};
  Instant start = kStart;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    Send(BlockEncoder().range(c.range).samples(c.anisotropyCount, Pattern), start);
    ReadAnisotropy();
    EXPECT_EQ(range, c.range);
    EXPECT_EQ(restart, 0);
    ASSERT_EQ(samples.lower(), 1);
    ASSERT_EQ(samples.upper(), c.anisotropyCount);
    for (int i = 1; i <= c.anisotropyCount; ++i) ASSERT_EQ(samples(i), Pattern(i)) << i;
    // The scale is single precision, so it is compared to one part in a million of its size; a
    // fixed tolerance would say little about values near 1e-8.
    EXPECT_NEAR(scale, ExpectedScale(c.range), 1e-6 * ExpectedScale(c.range));

    // The reader has already waited out the half second after its block, so one second from now
    // lies clear of it and the new block's first byte is still to come.
    start = v.clock.now() + 1;
    Send(BlockEncoder().range(c.range).samples(400, Pattern), start);
    // Clears the scale left by the anisotropy block, which has the same expected value and would
    // hide a bulk reader that wrote none.
    scale = 0;
    ReadBulk();
    EXPECT_EQ(range, c.range);
    for (int i = 1; i <= 400; ++i) ASSERT_EQ(readings(i), Pattern(i)) << i;
    EXPECT_NEAR(scale, ExpectedScale(c.range), 1e-6 * ExpectedScale(c.range));
    start = v.clock.now() + 1;
  }
}

TEST_F(DataBlockTest, WordsBecomeSamplesOnTheWire) {
  // &H80D5 is an error word only in an anisotropy block; in a bulk block it is a sample.
  BlockEncoder block;
  block.range(1).word(8192).word(0).word(16383).word(-32767).word(0x80D5);
  // Five words are already in the block, so 395 samples fill it up to 400, and Pattern(1) becomes
  // reading 6.
  Send(block.samples(395, Pattern));
  ReadBulk();
  ASSERT_EQ(range, 1);
  EXPECT_EQ(readings(1), 0);
  EXPECT_EQ(readings(2), -8192);
  EXPECT_EQ(readings(3), 8191);
  EXPECT_EQ(readings(4), 24577);
  EXPECT_EQ(readings(5), 24789);
  EXPECT_EQ(readings(6), Pattern(1));

  const Instant next = v.clock.now() + 1;
  // Four chosen words and 324 samples make the 328 of range 4, so Pattern(324) lands on sample
  // 328. The word 0x80D5 is left out here because it would end an anisotropy block.
  Send(BlockEncoder().range(4).word(8192).word(0).word(16383).word(-32767).samples(324, Pattern),
       next);
  ReadAnisotropy();
  ASSERT_EQ(range, 4);
  EXPECT_EQ(samples(1), 0);
  EXPECT_EQ(samples(2), -8192);
  EXPECT_EQ(samples(3), 8191);
  EXPECT_EQ(samples(4), 24577);
  EXPECT_EQ(samples(328), Pattern(324));
}

// Range 2 announces 456 samples and range 3 only 392, so the upper bound proves that the buffer
// was sized anew. The 100 samples before the restart have values from 5001 to 5100, and none of
// them may remain.
TEST_F(DataBlockTest, ARestartBeginsTheBlockAgainWithItsNewRange) {
  Send(BlockEncoder()
           .range(2)
           .samples(100, [](int i) { return 5000 + i; })
           .restart()
           .range(3)
           .samples(392, Pattern));
  RowRecorder row(v.clock, kProgressRow);
  v.pc.addDisplay(row);
  ReadAnisotropy();
  v.pc.removeDisplay(row);
  EXPECT_EQ(range, 3);
  EXPECT_EQ(restart, -1);
  ASSERT_EQ(samples.upper(), 392);
  for (int i = 1; i <= 392; ++i) ASSERT_EQ(samples(i), Pattern(i)) << i;
  EXPECT_NEAR(scale, ExpectedScale(3), 1e-6 * ExpectedScale(3));
  // The new range replaces the old one on the progress line as soon as it is in.
  bool showedRange3 = false;
  for (const auto& shot : row.shots) {
    // The range is word 0, the samples are words 1 to 100, the restart is word 101, and so the new
    // range is word 102. Times are compared within a tick because the virtual clock rounds to
    // microseconds.
    if (std::fabs(shot.at - WordArrival(kStart, 102)) < kTick) {
      showedRange3 = shot.text.ends_with("Range  3");
    }
  }
  EXPECT_TRUE(showedRange3);
}

TEST_F(DataBlockTest, TheProgressLineCountsInStepsOfFivePercent) {
  for (BlockType type : {BlockType::kAnisotropy, BlockType::kBulk}) {
    SCOPED_TRACE(type == BlockType::kAnisotropy ? "anisotropy" : "bulk");
    v.speaker.clear();
    const int count = type == BlockType::kAnisotropy ? 456 : 400;
    const Instant start = v.clock.now() + 1;
    Send(BlockEncoder().range(2).samples(count, Pattern), start);
    platform::Screen& screen = v.pc.screen();
    // A window and a cursor unlike the fixture's, so that the checks after the read can tell a
    // cursor put back from one left alone by chance, and a working window set anew from one kept.
    screen.viewPrint(15, 24);
    screen.locate(9, 4);
    RowRecorder row(v.clock, kProgressRow);
    v.pc.addDisplay(row);
    Read(type);
    v.pc.removeDisplay(row);

    // One text before the range is known, one with the range, and twenty steps of 5 %. The
    // blanking of the line after the block is not among them, since it has not been shown when the
    // recorder is removed.
    ASSERT_EQ(row.shots.size(), 22u);
    EXPECT_EQ(row.shots[0].text, "Transferred  0  %       Range");
    EXPECT_EQ(row.shots[1].text, "Transferred  0  %       Range  2");
    EXPECT_NEAR(row.shots[1].at, WordArrival(start, 0), kTick);
    for (int k = 1; k <= 20; ++k) {
      // 5 k % is first reached at the sample i with 20 i / count >= k.
      const int i = static_cast<int>(std::ceil(k * count / 20.0));
      std::string digits = std::to_string(5 * k);
      // The counted values are set right in three columns, "  5" or "100". The opening 0 stands
      // one column further left, which is why its text is written out above.
      digits.insert(0, 3 - digits.size(), ' ');
      EXPECT_EQ(row.shots[k + 1].text, "Transferred " + digits + " %       Range  2") << k;
      EXPECT_NEAR(row.shots[k + 1].at, WordArrival(start, i), kTick) << k;
    }
    // Half a second after the last word the line goes, and the caller's window and cursor are
    // back (the window is the working window whatever it was before).
    EXPECT_NEAR(v.clock.now(), WordArrival(start, count) + 0.5, 1e-5);
    EXPECT_EQ(Trimmed(screen.rowText(kProgressRow)), "");
    EXPECT_EQ(screen.cursor(), (platform::CursorPosition{9, 4}));
    EXPECT_EQ(screen.windowTop(), 3);
    EXPECT_EQ(screen.windowBottom(), 24);
    // A bulk block sounds its two cues during the intake, so silence is asked of the anisotropy
    // block alone.
    if (type == BlockType::kAnisotropy) {
      EXPECT_TRUE(sounds().empty());
    }
  }
}

// The cues fall where the phases of an unrestarted bulk block meet: readings 1 to 100, 101 to 300
// and 301 to 400. A cue that came late would blur the step that the fit measures between these
// phases.
TEST_F(DataBlockTest, ABulkBlockCuesTheOperatorOnTimeWithoutLosingAByte) {
  Send(BlockEncoder().range(3).samples(400, Pattern));
  ReadBulk();
  ASSERT_EQ(range, 3);
  for (int i = 1; i <= 400; ++i) ASSERT_EQ(readings(i), Pattern(i)) << i;
  ASSERT_EQ(sounds().size(), 2u);
  EXPECT_NEAR(sounds()[0].at, WordArrival(kStart, 100), kTick);  // sample 100 of 400: 25 %
  EXPECT_EQ(sounds()[0].hertz, 500);
  EXPECT_EQ(sounds()[0].ticks, 8);
  EXPECT_NEAR(sounds()[1].at, WordArrival(kStart, 300), kTick);  // 75 %
  EXPECT_EQ(sounds()[1].hertz, 1200);
  EXPECT_EQ(sounds()[1].ticks, 4);
  // The tones cost the intake nothing: the block ends half a second after its last byte.
  EXPECT_NEAR(v.clock.now(), WordArrival(kStart, 400) + 0.5, 1e-5);
  EXPECT_EQ(v.pc.serial().waiting(), 0u);
}

TEST_F(DataBlockTest, ARestartedBulkBlockCuesOnlyAtHalfTime) {
  // Restarted at 15 %: no cue before it; the progress shows 0 again with the first sample of
  // the new block; one cue at its 50 %.
  Send(BlockEncoder()
           .range(2)
           .samples(60, [](int) { return 1; })
           .restart()
           .range(3)
           .samples(400, Pattern));
  RowRecorder row(v.clock, kProgressRow);
  v.pc.addDisplay(row);
  ReadBulk();
  v.pc.removeDisplay(row);
  ASSERT_EQ(range, 3);
  EXPECT_EQ(restart, -1);
  for (int i = 1; i <= 400; ++i) ASSERT_EQ(readings(i), Pattern(i)) << i;
  ASSERT_EQ(sounds().size(), 1u);
  // The range and 60 samples are words 0 to 60, the restart is word 61 and the new range word 62,
  // so sample 200 of the new block is word 62 + 200 = 262.
  EXPECT_NEAR(sounds()[0].at, WordArrival(kStart, 62 + 200), kTick);
  EXPECT_EQ(sounds()[0].hertz, 1200);
  EXPECT_EQ(sounds()[0].ticks, 4);
  std::vector<std::string> afterRestart;
  for (const auto& shot : row.shots) {
    // The tick is taken off so that the shot made by word 62 itself is kept; it is the first one
    // checked below.
    if (shot.at > WordArrival(kStart, 62) - kTick) afterRestart.push_back(shot.text);
  }
  ASSERT_GE(afterRestart.size(), 3u);
  // The range and the percentage change at different words: the new range appears beside the old
  // 15 %, and the first new sample then sets the count back to 0.
  EXPECT_EQ(afterRestart[0], "Transferred  15 %       Range  3");
  EXPECT_EQ(afterRestart[1], "Transferred   0 %       Range  3");
  EXPECT_EQ(afterRestart[2], "Transferred   5 %       Range  3");
}

// The 120 samples before the restart are 30 % of a block, past the 25 % cue, which has therefore
// sounded already. The new block gives no cue at its own 25 %, only the one at half time: the new
// range is word 122, so sample 200 is word 322.
TEST_F(DataBlockTest, ALateRestartKeepsTheFirstCueAndMovesTheSecondToHalfTime) {
  Send(BlockEncoder()
           .range(2)
           .samples(120, [](int) { return 1; })
           .restart()
           .range(2)
           .samples(400, Pattern));
  ReadBulk();
  ASSERT_EQ(range, 2);
  ASSERT_EQ(sounds().size(), 2u);
  EXPECT_NEAR(sounds()[0].at, WordArrival(kStart, 100), kTick);
  EXPECT_EQ(sounds()[0].hertz, 500);
  EXPECT_NEAR(sounds()[1].at, WordArrival(kStart, 122 + 200), kTick);
  EXPECT_EQ(sounds()[1].hertz, 1200);
}

// The handler runs inside the reader while the block is coming in. It moves the cursor and prints,
// so the reader must set its own position again for each update of the progress line.
TEST_F(DataBlockTest, KeysAreServedBetweenWords) {
  Send(BlockEncoder().range(1).samples(400, Pattern));
  Instant ranAt = -1;
  std::string progress;
  v.pc.events().bind(platform::Events::FunctionKey(8), [&] {
    ranAt = v.clock.now();
    // "Transferred " takes 12 characters, and the three columns of the percentage follow.
    progress = v.pc.screen().rowText(kProgressRow).substr(12, 3);
    // A handler that writes elsewhere does not disturb the progress line.
    v.pc.screen().locate(5, 1);
    v.pc.screen().print("handler");
  });
  v.pc.events().setState(platform::Events::FunctionKey(8), platform::TrapState::kOn);
  // 0.4 s at 480 bytes a second is 192 bytes: the range and 95 samples. 95 of 400 is 23.75 %, so
  // the line still shows 20.
  v.keys.at(kStart + 0.4, platform::KeyEvent::Function(8));
  RowRecorder row(v.clock, kProgressRow);
  v.pc.addDisplay(row);
  ReadBulk();
  v.pc.removeDisplay(row);
  EXPECT_NEAR(ranAt, kStart + 0.4, 1e-5);
  EXPECT_EQ(progress, " 20");  // 95 samples in at that moment
  EXPECT_EQ(row.shots.back().text, "Transferred 100 %       Range  1");
  ASSERT_EQ(range, 1);
  for (int i = 1; i <= 400; ++i) ASSERT_EQ(readings(i), Pattern(i)) << i;
}

TEST_F(DataBlockTest, StopAbandonsABlockTheBridgeNeverFinishes) {
  // No time limit inside a block: without a key the reader waits for good (the virtual clock
  // says so instead of hanging); the Stop key gets the operator out at any time.
  Send(BlockEncoder().range(2).samples(50, Pattern));
  // The 50 samples are used up and no key is scheduled, so nothing remains that could end the
  // wait.
  EXPECT_THROW(ReadBulk(), platform::WaitForever);

  const Instant start = v.clock.now() + 1;
  Send(BlockEncoder().range(2).samples(50, Pattern), start);
  // The handler leaves by an exception that passes through the reader, so the read ends without a
  // result and range, restart and scale are not looked at afterwards.
  v.pc.events().bind(platform::Events::FunctionKey(8), [] { throw platform::ContinueAt{3}; });
  v.pc.events().setState(platform::Events::FunctionKey(8), platform::TrapState::kOn);
  // The last byte arrives about 0.21 s after the start, so the key comes after almost two minutes
  // of silence in the middle of the block.
  v.keys.at(start + 120, platform::KeyEvent::Function(8));
  EXPECT_THROW(ReadAnisotropy(), platform::ContinueAt);
  EXPECT_NEAR(v.clock.now(), start + 120, 1e-5);
}

// Covers each error word of both block types. The error is word 51, after the range and 50 good
// samples.
TEST_F(DataBlockTest, AnErrorWordIsShownAndFailsTheBlock) {
  const struct {
    BlockType type;
    std::int32_t word;
    const char* message;
  } cases[] = {
      {BlockType::kAnisotropy, 0x8000, "** OUT OF RANGE  "},
      {BlockType::kAnisotropy, 32222, "E4 LEVEL ERROR   "},
      {BlockType::kAnisotropy, 0x80D5, "E9 TIMING ERROR  "},
      {BlockType::kBulk, 0x8000, "** OUT OF RANGE  "},
      {BlockType::kBulk, 32222, "E4 POSITION ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    v.speaker.clear();
    platform::Screen& screen = v.pc.screen();
    screen.clearScreen();
    screen.locate(9, 4);
    scale = 123.0f;
    const Instant start = v.clock.now() + 1;
    // The bridge goes on sending after the error word; the reader does not wait for it.
    Send(BlockEncoder().range(2).samples(50, Pattern).word(c.word).samples(300, Pattern), start);
    Read(c.type);

    EXPECT_EQ(range, 0);
    EXPECT_EQ(scale, 123.0f);
    // The reader returns as soon as the error word is whole, without the half second that follows
    // a complete block.
    EXPECT_NEAR(v.clock.now(), WordArrival(start, 51), kTick);
    // The message takes columns 60 to 76 of row 1. Its padding is part of it and carries the same
    // colours, and nothing is written to its right.
    EXPECT_EQ(screen.rowText(1).substr(59, 17), c.message);
    for (int col = 60; col <= 76; ++col) {
      ASSERT_EQ(screen.cell(1, col).attribute, platform::MakeAttribute(16, 7)) << col;
    }
    EXPECT_EQ(Trimmed(screen.rowText(1).substr(76)), "");
    EXPECT_EQ(beeps(), 3);
    EXPECT_EQ(Trimmed(screen.rowText(kProgressRow)), "");
    // The message is printed above the working window and in other colours, so both have to be put
    // back: window from row 3, colours 7 on 0.
    EXPECT_EQ(screen.windowTop(), 3);
    EXPECT_EQ(screen.foreground(), 7);
    EXPECT_EQ(screen.background(), 0);
    if (c.type == BlockType::kAnisotropy) {
      // The range had already sized the vector to 456 with zeros, so the samples before the error
      // are there and the rest are 0. Such a part-filled vector is told from a whole one by range
      // 0.
      ASSERT_EQ(samples.upper(), 456);
      EXPECT_EQ(samples(50), Pattern(50));
      EXPECT_EQ(samples(51), 0);
    } else {
      EXPECT_EQ(readings(50), Pattern(50));
      EXPECT_EQ(readings(51), -1.0f);
    }
    // The 300 samples behind the error word are still scheduled. Left there, the next case would
    // read them as its range and samples.
    v.device.replies.clear();
  }
}

TEST_F(DataBlockTest, ARangeWordOutsideOneToFourFailsTheBlock) {
  // The last three would be a restart and two error words in a sample's place. As the first word
  // they are merely ranges that do not exist: no message is shown and nothing sounds.
  const std::int32_t badRanges[] = {0, 5, 10, -1, 0x7FFF, 0x8000, 32222};
  for (BlockType type : {BlockType::kAnisotropy, BlockType::kBulk}) {
    for (std::int32_t bad : badRanges) {
      SCOPED_TRACE(bad);
      v.speaker.clear();
      // Known contents, to show that a bad range leaves the vector alone, both its length and its
      // values.
      samples = Vector::Of({1, 2, 3});
      scale = 123.0f;
      const Instant start = v.clock.now() + 1;
      Send(BlockEncoder().range(bad).samples(400, Pattern), start);
      Read(type);
      EXPECT_EQ(range, 0);
      EXPECT_EQ(scale, 123.0f);
      EXPECT_NEAR(v.clock.now(), WordArrival(start, 0), kTick);
      EXPECT_EQ(Trimmed(v.pc.screen().rowText(kProgressRow)), "");
      EXPECT_TRUE(sounds().empty());
      if (type == BlockType::kAnisotropy) {
        EXPECT_EQ(samples, Vector::Of({1, 2, 3}));
      } else {
        EXPECT_EQ(readings(1), -1.0f);
      }
      v.device.replies.clear();
    }
  }
}

TEST_F(DataBlockTest, ABadRangeAfterARestartAndARangeMissingFromTheTableFailToo) {
  Send(BlockEncoder().range(2).samples(10, Pattern).restart().range(7).samples(400, Pattern));
  ReadBulk();
  EXPECT_EQ(range, 0);
  EXPECT_EQ(restart, -1);
  // The range is word 0, ten samples follow, the restart is word 11 and the bad range word 12,
  // where the reader stops. The restart is still reported although the block failed.
  EXPECT_NEAR(v.clock.now(), WordArrival(kStart, 12), kTick);
  v.device.replies.clear();

  // Three entries serve ranges 1 to 3. Range 4 is valid on the wire but has no entry here, so its
  // length is unknown and the block ends with its range word.
  const std::int16_t shortTable[] = {16, 14, 12};
  const Instant start = v.clock.now() + 1;
  Send(BlockEncoder().range(4).samples(328, Pattern), start);
  ReceiveAnisotropyBlock(lib, kSamplesPerRevolution, shortTable, samples, scale, restart, range);
  EXPECT_EQ(range, 0);
  EXPECT_NEAR(v.clock.now(), WordArrival(start, 0), kTick);
}

TEST_F(DataBlockTest, AReadErrorFailsTheBlockAndLeavesTheProgressLine) {
  for (BlockType type : {BlockType::kAnisotropy, BlockType::kBulk}) {
    SCOPED_TRACE(type == BlockType::kAnisotropy ? "anisotropy" : "bulk");
    // A read error leaves the progress line standing, so the first pass's line must go before the
    // second pass is judged.
    v.pc.screen().clearScreen();
    scale = 123.0f;
    const Instant start = v.clock.now() + 1;
    // The first byte of word 61 (sample 60) is reported with a line error.
    SendWithReadError(BlockEncoder().range(3).samples(400, Pattern), 2 * 61, start);
    Read(type);
    EXPECT_EQ(range, 0);
    EXPECT_EQ(scale, 123.0f);
    // The flag is on the first byte of the word, but the reader acts when the second is in as
    // well, so the return time is that of the whole word.
    EXPECT_NEAR(v.clock.now(), WordArrival(start, 61), kTick);
    // The 60 samples in words 1 to 60 were taken before the bad word: 60 of 400 is 15 %, and 60 of
    // range 3's 392 is 15.3 %, shown as 15. Unlike an error word, a line error brings no message
    // and no beep.
    EXPECT_EQ(Trimmed(v.pc.screen().rowText(kProgressRow)), "Transferred  15 %       Range  3");
    EXPECT_EQ(Trimmed(v.pc.screen().rowText(1)), "");
    EXPECT_EQ(beeps(), 0);
    v.device.replies.clear();
  }
}

// The regressors of the two series designs, from the timing of the measurement: reading i is
// taken at time i plus the gaps (400 reading periods each) passed before it; the step is +0.5 in
// the phase whose level the result measures against the others (the first half of a two-phase
// block, the middle half of a three-phase one) and -0.5 elsewhere; the ramp is the time about
// its mean.
struct SeriesDesign {
  std::vector<double> step;
  std::vector<double> ramp;
};

// The two-phase design belongs to a restarted block, the three-phase one to a block without a
// restart. In both, 200 readings have step +0.5 and 200 have -0.5, so the steps add up to 0.
SeriesDesign DesignOf(bool twoPhase) {
  constexpr int kGap = 400;
  SeriesDesign d;
  for (int i = 1; i <= 400; ++i) {
    const int phase = twoPhase ? (i <= 200 ? 0 : 1) : (i <= 100 ? 0 : (i <= 300 ? 1 : 2));
    const bool measured = twoPhase ? phase == 0 : phase == 1;
    d.step.push_back(measured ? 0.5 : -0.5);
    // In three phases reading 101 is taken at 101 + 400 = 501 and reading 301 at 301 + 800 = 1101.
    // About the mean of 600.5 the ramp then runs from -599.5 to 599.5; in two phases it runs from
    // -399.5 to 399.5.
    d.ramp.push_back(i + phase * kGap);
  }
  double mean = 0;
  for (double t : d.ramp) mean += t;
  mean /= 400;
  for (double& t : d.ramp) t -= mean;
  return d;
}

// Least squares in double of y on a constant, the step and the ramp: {step, drift}.
std::vector<double> LeastSquares(const SeriesDesign& d, const std::vector<double>& y) {
  // Builds the normal equations, X'X and X'y, and solves them for three coefficients. The
  // constant, beta[0], has to be fitted along with the others but is not returned.
  std::vector<std::vector<double>> normal(3, std::vector<double>(3, 0.0));
  std::vector<double> rhs(3, 0.0);
  for (std::size_t i = 0; i < y.size(); ++i) {
    const double x[3] = {1.0, d.step[i], d.ramp[i]};
    for (int r = 0; r < 3; ++r) {
      rhs[r] += x[r] * y[i];
      for (int c = 0; c < 3; ++c) normal[r][c] += x[r] * x[c];
    }
  }
  const std::vector<double> beta = reference::Solve(normal, rhs);
  return {beta[1], beta[2]};
}

// Makes blocks from a known level m, step a and drift b, and checks that the bulk result gives a
// and b back in physical units. Both designs are used, and in a restarted block the samples before
// the restart must not count.
TEST_F(DataBlockTest, TheBulkResultIsTheFittedStepAndDriftScaled) {
  const struct {
    bool restarted;
    double m, a, b;
    double noise;  // amplitude of a deterministic disturbance before rounding to whole units
  } cases[] = {
      {false, 0, 100, 0, 0},  // 100 units for readings 101 to 300, 0 elsewhere
      {false, 37, -250, 2, 0},        {true, -500, 300, -4, 0},
      {false, 12.3, 123.4, 0.75, 40}, {true, 250, -88.8, -1.3, 40},
  };
  // A fixed seed, so that each run sends the same disturbed samples.
  reference::Random random(1102);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.restarted << " " << c.a << " " << c.b);
    const SeriesDesign d = DesignOf(c.restarted);
    std::vector<double> y;
    BlockEncoder block;
    if (c.restarted) block.range(1).samples(37, Pattern).restart();
    block.range(2);
    for (int i = 0; i < 400; ++i) {
      // The step is +0.5 or -0.5, so a is the full difference between the phases: a = 100 with m =
      // 0 and b = 0 sends 50 in the measured phase and -50 elsewhere.
      const double exact = c.m + c.a * d.step[i] + c.b * d.ramp[i];
      const double value = std::round(exact + c.noise * random.Uniform(-1, 1));
      y.push_back(value);
      block.sample(static_cast<std::int32_t>(value));
    }
    // Without noise the chosen numbers give whole values, rounding changes nothing, and a and b
    // are the exact fit: b = 2 times a ramp of 599.5 is 1199. With noise the best fit is no longer
    // a and b, so it is worked out from the rounded samples that were sent.
    const std::vector<double> fitted =
        c.noise == 0 ? std::vector<double>{c.a, c.b} : LeastSquares(d, y);
    const Instant start = v.clock.now() + 1;
    Send(block, start);
    const BulkReading reading = ReceiveBulkResult(lib);
    const float value = reading.value;
    const float drift = reading.drift;
    range = reading.range;
    ASSERT_EQ(range, 2);
    // One sample unit in the result's units: the scale of range 2 times the bulk gain.
    const double f = ExpectedScale(2) * kBulkGain;
    // The fits sum their normal matrices in single precision, as the programs did: good to a
    // few parts in a million. The two-phase regressors are far from orthogonal, so that error
    // reaches the step as about 0.03 units per unit of drift.
    EXPECT_NEAR(value / f, fitted[0], 2e-3 + 0.05 * std::fabs(c.b));
    // The drift is given per 1000 reading periods, whereas the ramp counts single ones, hence the
    // division by 1000.
    EXPECT_NEAR(drift / (f * 1000), fitted[1], 2e-5 + 1e-4 * std::fabs(c.b));
  }
}

TEST_F(DataBlockTest, AFailedBulkBlockGivesNoResult) {
  const struct {
    const char* what;
    BlockEncoder block;
    // 0 stands for no line error and picks the plain Send. The last case's 2 x 200 + 1 = 401 is
    // the second byte of word 200.
    std::size_t badByte;
  } cases[] = {
      {"error word", BlockEncoder().range(2).samples(150, Pattern).outOfRange(), 0},
      {"bad range", BlockEncoder().range(6).samples(400, Pattern), 0},
      {"read error", BlockEncoder().range(2).samples(400, Pattern), 2 * 200 + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Instant start = v.clock.now() + 1;
    if (c.badByte > 0) {
      SendWithReadError(c.block, c.badByte, start);
    } else {
      Send(c.block, start);
    }
    const BulkReading reading = ReceiveBulkResult(lib);
    // After a failure the value, drift and standard error are all plain zeros, so the range is
    // what tells a caller that there is no result; a value of 0 could also be a true one.
    EXPECT_EQ(reading.range, 0);
    EXPECT_EQ(reading.value, 0.0f);
    EXPECT_EQ(reading.drift, 0.0f);
    EXPECT_EQ(reading.standardError, 0.0f);
    v.device.replies.clear();
  }
}

// The same blocks from a far end that says when its bytes are due, as the simulated bridge and
// a real line at its baud rate allow: the reader sleeps through the bytes between two changes
// of the progress line instead of waking for each.
class SleepingReaderTest : public DataBlockTest {
 protected:
  SleepingReaderTest() { v.device.tellsWhenBytesAreDue = true; }
};

TEST_F(SleepingReaderTest, EveryProgressValueAndCueAtItsWordWithAWakeUpEach) {
  for (BlockType type : {BlockType::kAnisotropy, BlockType::kBulk}) {
    SCOPED_TRACE(type == BlockType::kAnisotropy ? "anisotropy" : "bulk");
    v.speaker.clear();
    const int count = type == BlockType::kAnisotropy ? 456 : 400;
    const Instant start = v.clock.now() + 1;
    Send(BlockEncoder().range(2).samples(count, Pattern), start);
    RowRecorder row(v.clock, kProgressRow);
    v.pc.addDisplay(row);
    // The PC counts wake-ups over its whole life, so the count before the read is subtracted.
    const std::uint64_t before = v.pc.wakeUps();
    Read(type);
    const std::uint64_t wakeUps = v.pc.wakeUps() - before;
    v.pc.removeDisplay(row);

    ASSERT_EQ(range, 2);
    for (int i = 1; i <= count; ++i) {
      ASSERT_EQ(type == BlockType::kBulk ? readings(i) : samples(i), Pattern(i)) << i;
    }
    ASSERT_EQ(row.shots.size(), 22u);
    EXPECT_NEAR(row.shots[1].at, WordArrival(start, 0), kTick);
    for (int k = 1; k <= 20; ++k) {
      const int i = static_cast<int>(std::ceil(k * count / 20.0));
      EXPECT_NEAR(row.shots[k + 1].at, WordArrival(start, i), kTick) << k;
    }
    if (type == BlockType::kBulk) {
      ASSERT_EQ(sounds().size(), 2u);
      EXPECT_NEAR(sounds()[0].at, WordArrival(start, 100), kTick);
      EXPECT_NEAR(sounds()[1].at, WordArrival(start, 300), kTick);
    }
    EXPECT_NEAR(v.clock.now(), WordArrival(start, count) + 0.5, 1e-5);
    // The range word, the twenty progress values, the half second after the block; not one
    // wake-up a byte.
    EXPECT_LE(wakeUps, 24u);
  }
}

TEST_F(SleepingReaderTest, AKeyIsServedAtItsMomentWhileTheReaderSleeps) {
  Send(BlockEncoder().range(1).samples(400, Pattern));
  Instant ranAt = -1;
  v.pc.events().bind(platform::Events::FunctionKey(8), [&] { ranAt = v.clock.now(); });
  v.pc.events().setState(platform::Events::FunctionKey(8), platform::TrapState::kOn);
  // This moment lies between the progress values of samples 80 and 100, when the reader has no
  // wake-up of its own due. The key itself must end the sleep, or the handler would run late.
  v.keys.at(kStart + 0.4, platform::KeyEvent::Function(8));
  ReadBulk();
  EXPECT_NEAR(ranAt, kStart + 0.4, 1e-5);
  ASSERT_EQ(range, 1);
  for (int i = 1; i <= 400; ++i) ASSERT_EQ(readings(i), Pattern(i)) << i;
}

TEST_F(SleepingReaderTest, AnErrorWordIsTakenByTheNextProgressValueAtTheLatest) {
  const Instant start = v.clock.now() + 1;
  Send(BlockEncoder().range(2).samples(50, Pattern).outOfRange().samples(300, Pattern), start);
  ReadBulk();
  EXPECT_EQ(range, 0);
  EXPECT_EQ(scale, 123.0f);
  EXPECT_EQ(v.pc.screen().rowText(1).substr(59, 17), "** OUT OF RANGE  ");
  // Word 51 falls between the progress values of samples 40 and 60.
  EXPECT_GE(v.clock.now(), WordArrival(start, 51) - kTick);
  // Asleep, the reader need not notice the error word on arrival, but its next planned wake-up is
  // at sample 60, nine words or 0.0375 s later. Readings up to the error are stored as usual.
  EXPECT_LE(v.clock.now(), WordArrival(start, 60) + kTick);
  EXPECT_EQ(readings(50), Pattern(50));
}

TEST_F(SleepingReaderTest, AWordLimitIsNeverLongerThanAfterTheLastWordThatCame) {
  // The line falls quiet after 130 words: the block fails no later than the limit after the
  // last word's arrival.
  const Instant start = v.clock.now() + 1;
  Send(BlockEncoder().range(2).samples(129, Pattern), start);
  BlockReaderProfile profile;
  profile.wordLimit = 20;
  // This form takes a profile and returns its findings together, with lineFailed to tell a line
  // gone quiet from other failures. The assignment inside the call hands over a fresh vector of
  // 400.
  const BlockReception reception =
      ReceiveBulkBlock(lib, 200, readings = Vector(400), scale, profile);
  EXPECT_TRUE(reception.lineFailed);
  EXPECT_EQ(reception.range, 0);
  // Word 129 comes between the progress values of samples 120 and 140. A limit counted from a
  // wake-up planned for sample 140 would end too late, so the upper bound has no slack beyond a
  // tick; the lower one allows a second.
  EXPECT_LE(v.clock.now(), WordArrival(start, 129) + 20 + kTick);
  EXPECT_GE(v.clock.now(), WordArrival(start, 129) + 19);
}

}  // namespace
}  // namespace measurement
