#pragma once
// The bridge's binary data blocks and the bulk result made from one.
//
// After the reply "** ANISO" or "** BULK" the bridge sends 16-bit words, low byte first, with no
// framing, length or checksum. The first word (and the first after every restart word) is the
// measuring range 1-4; every further word is a sample (the word minus 8192, in 16-bit
// arithmetic), the restart word, or an error word whose meaning depends on the block type.
//
// The readers take each word as soon as its two bytes wait, through the one wait primitive, so
// keys and their handlers run between two words (Stop and Kill abandon a reception from there).
// There is no time limit inside a block. While they read, row 23 shows the progress line; the
// bulk reader also sounds the operator's cues to insert and withdraw the specimen.
//
// A block that cannot be used is reported as range 0, which the callers already treat as a
// failed measurement (device-error stop, then the command again):
// - a read error on the line: at once; the progress line stays on row 23;
// - an error word: its message on the status line (row 1, column 60, blinking black on white)
//   with three beeps, row 23 blanked first;
// - a range word outside 1-4: row 23 blanked, no message (the bridge has no text for it).
// In each case the reader returns without waiting for the rest of the block (the next command's
// DrainSerialInput discards it), BlockScale keeps the value it had, the caller's cursor is not
// put back (the status-line switch leaves the working window after an error word), and the
// samples or readings hold whatever had been stored before the failure; callers must not use
// them.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "measurement_library/library.h"
#include "measurement_library/tzmat1/matrix.h"

namespace measurement {

inline constexpr std::int16_t kRestartWord = 0x7FFF;
inline constexpr std::int16_t kOutOfRangeWord = -32768;           // &H8000
inline constexpr std::int16_t kLevelOrPositionErrorWord = 32222;  // &H7DDE
inline constexpr std::int16_t kTimingErrorWord = -32555;          // &H80D5
inline constexpr std::int16_t kSampleOffset = 8192;
inline constexpr std::int16_t kLowestRange = 1;
inline constexpr std::int16_t kHighestRange = 4;
inline constexpr int kProgressRow = 23;

enum class BlockType { kAnisotropy, kBulk };

// Where a bulk block's error word is reported besides the status line: the rotator program
// blanks the progress row first; the manual-position program leaves the progress row after
// "** OUT OF RANGE  " and clears the whole working window after "E4 POSITION ERROR". Either
// way the block has failed (range 0).
enum class BulkErrorDisplay { kBlankProgressRow, kManualPosition };

// What one word after the range word means in a block of the given type.
struct BlockWord {
  enum class Kind { kSample, kRestart, kError };
  Kind kind = Kind::kSample;
  std::int16_t sample = 0;   // kSample
  std::string_view message;  // kError: the 17 characters shown on the status line
};
BlockWord ClassifyBlockWord(BlockType type, std::int16_t word);

// The sample a sample word carries: word - 8192 in 16-bit two's complement (so -32767 gives
// 24577).
std::int16_t SampleOfWord(std::int16_t word);

// The ranges the bridge measures in; any other range word makes the block unusable.
bool IsValidRange(std::int16_t range);

// Susceptibility per sample unit of a block of a valid range: scaleBase x 10^(range - 5) / 7000.
float BlockScaleOf(float scaleBase, std::int16_t range);

// Samples in an anisotropy block: the integer nearest to s x r + s / 4 (32 samples per
// revolution and 16 revolutions give 520: whole revolutions plus a quarter for the sine term of
// the last one).
int AnisotropySampleCount(std::int16_t samplesPerRevolution, std::int16_t revolutions);

// The progress shown after sample i of count: 5 x the integer part of 20 i / count, 0 to 100.
int ProgressValue(int i, int count);

// The tone a bulk block sounds when progress value p is newly shown: 500 Hz (8 ticks) at 25 %
// and 1200 Hz (4 ticks) at 75 % in a three-phase block, only 1200 Hz at 50 % once the bridge
// restarted the block (a two-phase block). They are the operator's cues to insert and withdraw
// the specimen, at the points where the phases of the series fits change.
struct BlockTone {
  double hertz;
  double ticks;
};
std::optional<BlockTone> BulkProgressTone(int progress, bool restarted);

// A data block taken apart as its bytes come, without waiting or drawing: the pure half of the
// readers below, which wait for the bytes, show the progress and sound the cues.
//
// Every two bytes (low byte first) make a word. The first word, and the first after every
// restart word, is the range; `sampleCount(range)` says how many samples a block of that range
// holds (0: it cannot be used). Each word tells what it was; once the block is complete, or
// has failed, further bytes are ignored.
class BlockDecoder {
 public:
  struct Step {
    enum class Kind {
      kNeedMore,  // half a word so far
      kRange,     // a range word of a usable range; samples follow
      kBadRange,  // a range word outside 1-4, or one without samples: the block failed
      kSample,    // sample `index` (from 1) is `sample`
      kRestart,   // the bridge starts the block again from a new range word
      kError,     // an error word: `message` is its text; the block failed
      kComplete,  // the last sample: the block is complete
    };
    Kind kind = Kind::kNeedMore;
    std::int16_t range = 0;
    int index = 0;
    std::int16_t sample = 0;
    std::string_view message;
  };

  BlockDecoder(BlockType type, std::function<int(std::int16_t range)> sampleCount);

  Step feedByte(std::uint8_t byte);
  Step feedWord(std::int16_t word);

  bool complete() const { return state_ == State::kComplete; }
  bool failed() const { return state_ == State::kFailed; }
  std::int16_t range() const { return range_; }
  bool restarted() const { return restarted_; }
  int sampleCount() const { return count_; }
  // Samples 1 to sampleCount() as far as they came (element 0 is sample 1).
  const std::vector<std::int16_t>& samples() const { return samples_; }

 private:
  enum class State { kRange, kSamples, kComplete, kFailed };
  BlockType type_;
  std::function<int(std::int16_t)> sampleCountOf_;
  State state_ = State::kRange;
  std::optional<std::uint8_t> low_;
  std::int16_t range_ = 0;
  bool restarted_ = false;
  int count_ = 0;
  int next_ = 1;
  std::vector<std::int16_t> samples_;
};

// Waits without limit until two bytes wait on the serial line and takes them as one word, low
// byte first; keys and their handlers are serviced meanwhile. False when the line reported a
// read error for either byte (both are consumed).
bool ReceiveBlockWord(Library& lib, std::int16_t& word);

// Reads an anisotropy block. revolutionsPerRange[r - 1] is the number of revolutions of range r
// (the caller's table is indexed from range 1). On return `samples` holds the block's samples
// from index 1 (it is resized at every range word), `range` the range (0 for a failed block),
// `blockScale` the block's scale (only when complete), `restartFlag` -1 when the bridge restarted
// the block, else 0. A range without an entry in the table fails like one outside 1-4.
void ReceiveAnisotropyBlock(Library& lib, std::int16_t samplesPerRevolution,
                            std::span<const std::int16_t> revolutionsPerRange, Vector& samples,
                            float& blockScale, std::int16_t& restartFlag, std::int16_t& range);

// Reads a bulk block of 2 x pairCount samples into readings 1 to 2 x pairCount (the caller's
// array, not resized); outputs as above. Only &H8000 and 32222 are error words here.
void ReceiveBulkBlock(Library& lib, std::int16_t pairCount, Vector& readings, float& blockScale,
                      std::int16_t& restartFlag, std::int16_t& range,
                      BulkErrorDisplay display = BulkErrorDisplay::kBlankProgressRow);

// Reads one bulk block of 400 readings and fits it: with the three-phase series fit, or with
// the two-phase fit when the bridge restarted the block. value = step x f, drift = drift per
// reading period x f x 1000, with f = the block's scale x lib.bulkGain. A failed block gives
// range 0 with value and drift 0.
void ReceiveBulkResult(Library& lib, float& value, float& drift, std::int16_t& range,
                       BulkErrorDisplay display = BulkErrorDisplay::kBlankProgressRow);

}  // namespace measurement
