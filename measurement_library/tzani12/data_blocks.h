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
// How a program's reader differs is its `BlockReaderProfile`. By default (the rotator and
// manual-position programs) there is no time limit inside a block, row 23 shows the progress
// line and the bulk reader sounds the operator's cues to insert and withdraw the specimen; the
// temperature programs show it on row 1 above their graph with the range, date and time, report
// an error word on the working screen, limit each word and log a line that fails.
//
// A block that cannot be used is reported as range 0, which the callers already treat as a
// failed measurement (device-error stop, then the command again):
// - a read error on the line (or a word that does not come within the profile's limit): at
//   once, after the profile's `lineFailed`; the progress line stays;
// - an error word: its message (by default on the status line, row 1, column 60, blinking black
//   on white, with three beeps, row 23 blanked first);
// - a range word outside 1-4: the progress line blanked, no message (the bridge has no text for
//   it).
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
#include "platform/clock.h"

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

// Where an error word is reported: on the status line, the rotator program blanking the
// progress row first and the manual-position program leaving the progress row after
// "** OUT OF RANGE  " and clearing the whole working window after "E4 POSITION ERROR"; or, in the
// temperature programs, at row 1 of the working screen after it has been cleared ("** OUT OF
// RANGE " there with one trailing blank), with three beeps a second apart (a key ends a pause
// early). Either way the block has failed (range 0).
enum class BulkErrorDisplay { kBlankProgressRow, kManualPosition, kWorkingScreen };

// Where the progress line stands: row 23 of the working window ("Transferred  0  %", the range
// at column 31), or row 1, the text rows above the temperature programs' graph ("Transferred"
// from column 11, the progress at column 25, "Range" and the range at column 35 and the date and
// time at column 61 with every range word; the date and time stay after the block).
enum class BlockProgressLine { kRow23, kAboveGraph };

// How a program's reader differs from the rotator program's.
struct BlockReaderProfile {
  BlockProgressLine progress = BlockProgressLine::kRow23;
  BulkErrorDisplay errorWords = BulkErrorDisplay::kBlankProgressRow;
  // The bulk block's tones at the phase changes.
  bool cues = true;
  // Seconds a word may take (a bridge gone quiet in the middle of a block fails it).
  double wordLimit = platform::kForever;
  // What follows a line that failed inside a block, before the reader returns; nothing by
  // default.
  void (*lineFailed)(Library& lib) = nullptr;
};

// A bulk block fitted: its range (0 when the block failed, and then value, drift and standard
// error are 0), the bulk susceptibility, its drift and the standard error of the fit.
struct BulkReading {
  std::int16_t range = 0;
  float value = 0;
  float drift = 0;
  float standardError = 0;
  bool valid() const { return range != 0; }
};

// How one reception ended, for the callers that tell a block's failures apart.
struct BlockReception {
  std::int16_t range = 0;          // the block's range; 0 when it failed
  std::int16_t lastRangeWord = 0;  // the range word the block stood at when it ended
  bool restarted = false;          // the bridge restarted the block
  bool errorWord = false;          // an error word ended it
  bool lineFailed = false;         // a read error, or a word later than the profile's limit
};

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
  // A range word is next (at the start, and after a restart word).
  bool expectsRange() const { return state_ == State::kRange; }
  // Samples stored since the last range word.
  int samplesTaken() const { return state_ == State::kSamples ? next_ - 1 : 0; }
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

// Reads an anisotropy block. revolutionsPerRange[r - 1] is the number of revolutions of range r
// (the caller's table is indexed from range 1). On return `samples` holds the block's samples
// from index 1 (it is resized at every range word), `range` the range (0 for a failed block),
// `blockScale` the block's scale (only when complete), `restartFlag` -1 when the bridge restarted
// the block, else 0. A range without an entry in the table fails like one outside 1-4.
void ReceiveAnisotropyBlock(Library& lib, std::int16_t samplesPerRevolution,
                            std::span<const std::int16_t> revolutionsPerRange, Vector& samples,
                            float& blockScale, std::int16_t& restartFlag, std::int16_t& range);

// Reads a bulk block of 2 x pairCount samples into readings 1 to 2 x pairCount (the caller's
// array, not resized), as the profile has it; `blockScale` is set only for a complete block.
// Only &H8000 and 32222 are error words here.
BlockReception ReceiveBulkBlock(Library& lib, std::int16_t pairCount, Vector& readings,
                                float& blockScale, const BlockReaderProfile& profile = {});
// The same with the outputs as above.
void ReceiveBulkBlock(Library& lib, std::int16_t pairCount, Vector& readings, float& blockScale,
                      std::int16_t& restartFlag, std::int16_t& range,
                      const BlockReaderProfile& profile = {});

// Reads one bulk block of 400 readings and fits it: with the three-phase series fit, or with
// the two-phase fit when the bridge restarted the block. value = step x f, drift = drift per
// reading period x f x 1000, standard error = the fit's standard error x f, with f = the
// block's scale x lib.bulkGain. A failed block gives range 0 with value, drift and standard
// error 0.
BulkReading ReceiveBulkResult(Library& lib, const BlockReaderProfile& profile = {});

}  // namespace measurement
