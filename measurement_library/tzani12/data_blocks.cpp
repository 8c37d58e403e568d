#include "measurement_library/tzani12/data_blocks.h"

#include <cmath>
#include <string>

#include "measurement_library/tzani12/status_line.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzmat1/fits.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"

namespace measurement {

namespace {

constexpr std::string_view kOutOfRangeMessage = "** OUT OF RANGE  ";

struct ErrorWord {
  std::int16_t word;
  std::string_view message;
};

// The error words each block type knows; in a bulk block &H80D5 is an ordinary sample.
constexpr ErrorWord kAnisotropyErrors[] = {
    {kOutOfRangeWord, kOutOfRangeMessage},
    {kLevelOrPositionErrorWord, "E4 LEVEL ERROR   "},
    {kTimingErrorWord, "E9 TIMING ERROR  "},
};
constexpr ErrorWord kBulkErrors[] = {
    {kOutOfRangeWord, kOutOfRangeMessage},
    {kLevelOrPositionErrorWord, "E4 POSITION ERROR"},
};

// 10^(range - 5) for ranges 1 to 4, as singles.
constexpr float kRangeFactor[] = {1e-4f, 1e-3f, 1e-2f, 1e-1f};

constexpr int kRangeLabelColumn = 25;
constexpr int kRangeColumn = 31;
constexpr int kProgressColumn = 13;
constexpr int kStatusMessageRow = 1;
constexpr int kStatusMessageColumn = 60;
constexpr float kCompletionPause = 0.5f;

// The progress line above the temperature programs' graph.
constexpr int kGraphRow = 1;
constexpr int kGraphProgressStart = 11;
constexpr int kGraphProgressColumn = 25;
constexpr int kGraphRangeColumn = 35;
constexpr int kGraphClockColumn = 61;
// Blanked at the end of a block: the date and time from column 61 stay.
constexpr std::size_t kGraphBlanks = 50;

void BlankProgressRow(platform::Screen& screen) {
  screen.locate(kProgressRow, 1);
  screen.print(std::string(platform::kScreenColumns, ' '));
}

void BlankProgressLine(platform::Screen& screen, const BlockReaderProfile& profile) {
  if (profile.progress == BlockProgressLine::kRow23) return BlankProgressRow(screen);
  screen.locate(kGraphRow, 1);
  screen.print(std::string(kGraphBlanks, ' '));
}

void ShowProgressStart(platform::Screen& screen, const BlockReaderProfile& profile) {
  if (profile.progress == BlockProgressLine::kRow23) {
    screen.locate(kProgressRow, 1);
    screen.print("Transferred  0  %");
    screen.locate(kProgressRow, kRangeLabelColumn);
    screen.print("Range");
    return;
  }
  screen.locate(kGraphRow, kGraphProgressStart);
  screen.print(std::string(68, ' '));
  screen.locate(kGraphRow, kGraphProgressStart);
  screen.print("Transferred    0  %");
}

void ShowRange(platform::Pc& pc, const BlockReaderProfile& profile, std::int16_t range) {
  platform::Screen& screen = pc.screen();
  const std::string number = platform::PrintedNumber(static_cast<std::int32_t>(range));
  if (profile.progress == BlockProgressLine::kRow23) {
    screen.locate(kProgressRow, kRangeColumn);
    screen.print(number);
    return;
  }
  screen.locate(kGraphRow, kGraphRangeColumn);
  screen.print("Range" + number + "    ");
  screen.locate(kGraphRow, kGraphClockColumn);
  screen.print(pc.clock().dateText() + "  " + pc.clock().timeText());
}

void ShowProgress(platform::Screen& screen, const BlockReaderProfile& profile, int progress) {
  std::string text = std::to_string(progress);
  text.insert(0, text.size() < 3 ? 3 - text.size() : 0, ' ');
  if (profile.progress == BlockProgressLine::kRow23) {
    screen.locate(kProgressRow, kProgressColumn);
  } else {
    screen.locate(kGraphRow, kGraphProgressColumn);
  }
  screen.print(text);
}

void ReportBlockError(Library& lib, std::string_view message, BulkErrorDisplay display) {
  platform::Screen& screen = lib.pc.screen();
  if (display == BulkErrorDisplay::kWorkingScreen) {
    screen.clearWindow();
    screen.locate(kGraphRow, 1);
    screen.print(message == kOutOfRangeMessage ? std::string_view("** OUT OF RANGE ") : message);
    screen.newline();
    for (int n = 0; n < 3; ++n) {
      lib.pc.speaker().beep();
      lib.pc.sleepOrKey(1);
    }
    return;
  }
  if (display == BulkErrorDisplay::kBlankProgressRow) {
    BlankProgressRow(screen);
  } else if (message != kOutOfRangeMessage) {
    screen.clearWindow();
  }
  SelectStatusLine(lib, 1);
  screen.locate(kStatusMessageRow, kStatusMessageColumn);
  screen.color(16, 7);
  screen.print(message);
  for (int n = 0; n < 3; ++n) lib.pc.speaker().beep();
  SelectStatusLine(lib, 0);
}

// How a reader takes a block's words off the line: what has arrived in one read, and, while
// more of the block is expected, a sleep through the line's readiness until the bytes up to the
// next word that changes the progress line (and so sounds a cue) can have come at 480 bytes a
// second, keys and the termination request live meanwhile: that word is still taken at the
// moment it arrives, the ones between it and the last wait together. The profile's word limit
// counts from the moment the wait for a word began, so it is never longer than a word-by-word
// read would give it.
class BlockReading {
 public:
  BlockReading(Library& lib, const BlockReaderProfile& profile)
      : pc_(lib.pc), profile_(profile), lastWord_(lib.pc.clock().now()) {}

  // The next word, false once the line has failed (a read error, or no word within the limit).
  // `shown` is the progress value on the line.
  bool next(const BlockDecoder& decoder, int shown, std::int16_t& word) {
    for (;;) {
      if (next_ + 1 < taken_.size()) {
        const auto low = static_cast<std::uint8_t>(taken_[next_]);
        const auto high = static_cast<std::uint8_t>(taken_[next_ + 1]);
        next_ += 2;
        word = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
        return true;
      }
      if (failed_) return false;
      if (!fill(decoder, shown)) return false;
    }
  }

 private:
  // Bytes of the block up to the next word the line shows: a range word, or the sample at which
  // the progress value changes.
  static std::size_t Wanted(const BlockDecoder& decoder, int shown) {
    const int count = decoder.sampleCount();
    if (decoder.expectsRange() || count <= 0) return 2;
    const int index = decoder.samplesTaken();
    int target = index + 1;
    while (target < count && ProgressValue(target, count) == shown) ++target;
    return 2 * static_cast<std::size_t>(target - index);
  }

  // Takes in what has come, waiting for it first; false when the line failed.
  bool fill(const BlockDecoder& decoder, int shown) {
    taken_.erase(0, next_);
    next_ = 0;
    platform::SerialPort& line = pc_.serial();
    const double limit = profile_.wordLimit;
    const platform::Instant deadline = limit == platform::kForever ? limit : lastWord_ + limit;
    const std::size_t wanted = Wanted(decoder, shown);
    const platform::Instant since = pc_.clock().now();
    const std::size_t have = line.waiting() + taken_.size();
    bool slept = false;
    if (have < wanted) {
      const std::optional<platform::Instant> ready = line.whenBytesCanWait(wanted - have, since);
      if (ready && !platform::IsDue(*ready, since)) {
        pc_.awaitSerialBytes(deadline, wanted - taken_.size());
        slept = true;
      }
    }
    // What did not come in the time it could have (a line slower than its baud rate, or one
    // gone quiet) is waited for as it comes.
    if (!pc_.waitUntil(deadline, [&] { return line.waiting() + taken_.size() >= 2; })) {
      return false;
    }
    const std::size_t even = (line.waiting() + taken_.size()) & ~std::size_t{1};
    const platform::SerialPort::Taken taken = line.take(std::min(even, wanted) - taken_.size());
    taken_ += taken.bytes;
    if (taken.lineError) {
      // The word with the byte in error is taken whole, as a read of its two bytes takes it.
      if (taken_.size() % 2 == 0 && line.waiting() > 0) line.take(1);
      failed_ = true;
    }
    // A word taken as it came counts from now; words slept through came after the sleep began.
    if (taken_.size() >= 2) lastWord_ = slept ? since : pc_.clock().now();
    return true;
  }

  platform::Pc& pc_;
  const BlockReaderProfile& profile_;
  platform::Instant lastWord_;
  std::string taken_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

// The reception both readers share: the decoder takes the words, this shows what they were.
// `store(i, sample)` takes sample i.
template <class Store>
BlockReception ReceiveBlock(Library& lib, BlockType type, BlockDecoder& decoder, Store store,
                            float& blockScale, const BlockReaderProfile& profile) {
  platform::Screen& screen = lib.pc.screen();
  const platform::CursorPosition callerCursor = screen.cursor();
  ShowProgressStart(screen, profile);
  BlockReception reception;
  int lastShown = 0;
  BlockReading reading(lib, profile);

  for (;;) {
    std::int16_t word = 0;
    if (!reading.next(decoder, lastShown, word)) {
      reception.lineFailed = true;
      if (profile.lineFailed != nullptr) profile.lineFailed(lib);
      return reception;
    }
    const BlockDecoder::Step step = decoder.feedWord(word);
    switch (step.kind) {
      case BlockDecoder::Step::Kind::kNeedMore:
        break;
      case BlockDecoder::Step::Kind::kBadRange:
        // A range outside the bridge's would index the caller's tables out of bounds and give
        // a block that cannot be scaled: fail it like an error word, so the caller repeats.
        BlankProgressLine(screen, profile);
        reception.lastRangeWord = step.range;
        return reception;
      case BlockDecoder::Step::Kind::kRange:
        reception.lastRangeWord = step.range;
        ShowRange(lib.pc, profile, step.range);
        break;
      case BlockDecoder::Step::Kind::kRestart:
        reception.restarted = true;
        break;
      case BlockDecoder::Step::Kind::kError:
        ReportBlockError(lib, step.message, profile.errorWords);
        reception.errorWord = true;
        return reception;
      case BlockDecoder::Step::Kind::kSample:
      case BlockDecoder::Step::Kind::kComplete: {
        store(step.index, step.sample);
        // After a restart the display goes on from the value last shown, so the new block's 0
        // is shown again as soon as its first sample is in.
        const int progress = ProgressValue(step.index, decoder.sampleCount());
        if (progress != lastShown) {
          ShowProgress(screen, profile, progress);
          lastShown = progress;
          if (type == BlockType::kBulk && profile.cues) {
            if (std::optional<BlockTone> tone = BulkProgressTone(progress, decoder.restarted())) {
              lib.pc.speaker().tone(tone->hertz, tone->ticks);
            }
          }
        }
        if (step.kind == BlockDecoder::Step::Kind::kComplete) {
          WaitSeconds(lib, kCompletionPause);
          BlankProgressLine(screen, profile);
          if (profile.progress == BlockProgressLine::kRow23) screen.viewPrint(3, 24);
          screen.locate(callerCursor.row, callerCursor.column);
          blockScale = BlockScaleOf(lib.scaleBase, step.range);
          reception.range = step.range;
          return reception;
        }
        break;
      }
    }
  }
}

}  // namespace

// What is neither the restart word nor in the type's table is a sample. So -32555 is a timing
// error in an anisotropy block, but in a bulk block it becomes sample 24789.
BlockWord ClassifyBlockWord(BlockType type, std::int16_t word) {
  if (word == kRestartWord) return {BlockWord::Kind::kRestart, 0, {}};
  const std::span<const ErrorWord> errors = type == BlockType::kAnisotropy
                                                ? std::span<const ErrorWord>(kAnisotropyErrors)
                                                : std::span<const ErrorWord>(kBulkErrors);
  for (const ErrorWord& e : errors) {
    if (e.word == word) return {BlockWord::Kind::kError, 0, e.message};
  }
  return {BlockWord::Kind::kSample, SampleOfWord(word), {}};
}

// The narrowing cast wraps modulo 65536: word 0 gives -8192, and word -32000, which is 33536
// unsigned, gives 25344.
std::int16_t SampleOfWord(std::int16_t word) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(word) -
                                   static_cast<std::uint16_t>(kSampleOffset));
}

bool IsValidRange(std::int16_t range) {
  return range >= kLowestRange && range <= kHighestRange;
}

// The range is not checked here; one outside 1 to 4 would index past kRangeFactor. Each step up in
// range multiplies the scale by ten.
float BlockScaleOf(float scaleBase, std::int16_t range) {
  return scaleBase * kRangeFactor[range - kLowestRange] / 7000.0f;
}

// With 10 samples and 1 revolution 12.5 becomes 12; with 6 and 1, 7.5 becomes 8. Arguments of zero
// give 0, which the decoder takes as an unusable range.
int AnisotropySampleCount(std::int16_t samplesPerRevolution, std::int16_t revolutions) {
  const float s = static_cast<float>(samplesPerRevolution);
  // Halves to the even neighbour, the default rounding mode.
  return static_cast<int>(std::nearbyint(s * static_cast<float>(revolutions) + s / 4.0f));
}

int ProgressValue(int i, int count) {
  if (count <= 0) return 0;
  // The integer division comes before the factor 5, so values are multiples of 5 and 100 waits for
  // the last sample: of 400, sample 399 gives 7980 / 400 = 19, hence 95.
  const int p = 5 * (20 * i / count);
  return p < 0 ? 0 : (p > 100 ? 100 : p);
}

// The match is exact, so a very short block can step over a cue: with 6 samples the progress goes
// from 15 to 30 and 25 never comes.
std::optional<BlockTone> BulkProgressTone(int progress, bool restarted) {
  if (restarted) {
    if (progress == 50) return BlockTone{1200, 4};
    return std::nullopt;
  }
  if (progress == 25) return BlockTone{500, 8};
  if (progress == 75) return BlockTone{1200, 4};
  return std::nullopt;
}

BlockDecoder::BlockDecoder(BlockType type, std::function<int(std::int16_t range)> sampleCount)
    : type_(type), sampleCountOf_(std::move(sampleCount)) {}

BlockDecoder::Step BlockDecoder::feedByte(std::uint8_t byte) {
  if (!low_) {
    low_ = byte;
    return {};
  }
  const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>(*low_ | (byte << 8)));
  // Cleared before the word is handled, so the next byte starts a new word whatever this one
  // meant.
  low_.reset();
  return feedWord(word);
}

// The state decides how a word is read. In kRange it is taken as a range and never classified, so
// a restart or error word in that place is a bad range.
BlockDecoder::Step BlockDecoder::feedWord(std::int16_t word) {
  using Kind = Step::Kind;
  Step step;
  switch (state_) {
    case State::kComplete:
    case State::kFailed:
      // A failed decoder answers kBadRange to later words even if an error word ended the block;
      // the message is given once.
      step.kind = complete() ? Kind::kComplete : Kind::kBadRange;
      step.range = range_;
      return step;
    case State::kRange: {
      // The callback is asked only about ranges 1 to 4, so it may index a table with range - 1.
      const int count = IsValidRange(word) ? sampleCountOf_(word) : 0;
      step.range = word;
      if (count <= 0) {
        state_ = State::kFailed;
        range_ = 0;
        step.kind = Kind::kBadRange;
        return step;
      }
      range_ = word;
      count_ = count;
      // A new range word discards the samples of the abandoned attempt and starts again at sample
      // 1.
      next_ = 1;
      samples_.assign(static_cast<std::size_t>(count), 0);
      state_ = State::kSamples;
      step.kind = Kind::kRange;
      return step;
    }
    case State::kSamples:
      break;
  }
  step.range = range_;
  const BlockWord meaning = ClassifyBlockWord(type_, word);
  if (meaning.kind == BlockWord::Kind::kRestart) {
    // Stays set for the decoder's life; BulkProgressTone depends on it after the new range word.
    restarted_ = true;
    state_ = State::kRange;
    step.kind = Kind::kRestart;
    return step;
  }
  if (meaning.kind == BlockWord::Kind::kError) {
    state_ = State::kFailed;
    step.kind = Kind::kError;
    step.message = meaning.message;
    return step;
  }
  step.index = next_;
  step.sample = meaning.sample;
  // next_ counts from 1 and stays within 1 to count_, so the index is in bounds: sample 400 of 400
  // goes to element 399 and completes the block.
  samples_[static_cast<std::size_t>(next_ - 1)] = meaning.sample;
  if (next_ == count_) {
    state_ = State::kComplete;
    step.kind = Kind::kComplete;
  } else {
    ++next_;
    step.kind = Kind::kSample;
  }
  return step;
}

void ReceiveAnisotropyBlock(Library& lib, std::int16_t samplesPerRevolution,
                            std::span<const std::int16_t> revolutionsPerRange, Vector& samples,
                            float& blockScale, std::int16_t& restartFlag, std::int16_t& range) {
  BlockDecoder decoder(BlockType::kAnisotropy, [&](std::int16_t r) {
    if (static_cast<std::size_t>(r) > revolutionsPerRange.size()) return 0;
    const int count = AnisotropySampleCount(samplesPerRevolution, revolutionsPerRange[r - 1]);
    if (count > 0) samples = Vector(count);
    return count;
  });
  const auto store = [&](int i, std::int16_t sample) { samples(i) = sample; };
  const BlockReception reception =
      ReceiveBlock(lib, BlockType::kAnisotropy, decoder, store, blockScale, BlockReaderProfile{});
  restartFlag = reception.restarted ? -1 : 0;
  range = reception.range;
}

BlockReception ReceiveBulkBlock(Library& lib, std::int16_t pairCount, Vector& readings,
                                float& blockScale, const BlockReaderProfile& profile) {
  const int count = 2 * static_cast<int>(pairCount);
  BlockDecoder decoder(BlockType::kBulk, [count](std::int16_t) { return count; });
  const auto store = [&](int i, std::int16_t sample) { readings(i) = sample; };
  return ReceiveBlock(lib, BlockType::kBulk, decoder, store, blockScale, profile);
}

void ReceiveBulkBlock(Library& lib, std::int16_t pairCount, Vector& readings, float& blockScale,
                      std::int16_t& restartFlag, std::int16_t& range,
                      const BlockReaderProfile& profile) {
  const BlockReception reception = ReceiveBulkBlock(lib, pairCount, readings, blockScale, profile);
  restartFlag = reception.restarted ? -1 : 0;
  range = reception.range;
}

BulkReading ReceiveBulkResult(Library& lib, const BlockReaderProfile& profile) {
  constexpr std::int16_t kPairs = 200;
  // The readings of the phases are the gap of a whole block apart in time.
  constexpr std::int16_t kGap = 400;
  Vector readings(2 * kPairs);
  float scale = 0.0f;
  const BlockReception reception = ReceiveBulkBlock(lib, kPairs, readings, scale, profile);
  BulkReading reading;
  if (reception.range == 0) return reading;
  const float f = scale * lib.bulkGain;
  Vector coefficients(2);
  float standardError = 0.0f;
  if (reception.restarted) {
    FitTwoPhaseSeries(readings, kGap, coefficients, standardError, lib.fits);
  } else {
    FitThreePhaseSeries(readings, kGap, coefficients, standardError, lib.fits);
  }
  reading.range = reception.range;
  reading.value = coefficients(1) * f;
  reading.drift = coefficients(2) * f * 1000.0f;
  reading.standardError = standardError * f;
  return reading;
}

}  // namespace measurement
