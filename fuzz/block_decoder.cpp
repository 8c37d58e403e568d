// The data block decoder, the pure half of the block readers: any bytes, fed one at a time.
// Every step says what its word was, in the order the wire format allows (a range before
// samples, samples numbered from 1 without gaps, a restart followed by a new range), and the
// decoder ends as the wire format's description of the same bytes says: complete with the
// range and exactly the samples after the last range word, failed, or waiting for more. Its
// samples, encoded again as the bridge encodes them (sample + 8192, low byte first), are the
// bytes of the block's last part.
//
// Input: byte 0 bit 0 picks the bulk block, bit 1 the small table (fuzz/block_model.h); the
// rest are the bytes.

#include <string>

#include "fuzz/block_model.h"
#include "fuzz/fuzz_check.h"
#include "measurement_library/tzani12/data_blocks.h"

namespace {

using fuzz::blocks::Outcome;
using fuzz::blocks::Table;
using measurement::BlockDecoder;
using measurement::BlockType;
using Kind = BlockDecoder::Step::Kind;

int SampleCount(const Table& t, BlockType type, std::int16_t range) {
  if (range < 1 || range > 4) return 0;
  if (type == BlockType::kBulk) return 2 * t.bulkPairs;
  return measurement::AnisotropySampleCount(t.samplesPerRevolution, t.revolutions[range - 1]);
}

std::string Encoded(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (std::int16_t s : samples) {
    const auto word = static_cast<std::uint16_t>(static_cast<std::uint16_t>(s) + 8192u);
    bytes += static_cast<char>(word & 0xFF);
    bytes += static_cast<char>(word >> 8);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const BlockType type = data[0] & 1 ? BlockType::kBulk : BlockType::kAnisotropy;
  const Table& table = data[0] & 2 ? fuzz::blocks::kSmall : fuzz::blocks::kRomis;
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);

  BlockDecoder decoder(type, [&](std::int16_t range) { return SampleCount(table, type, range); });
  bool inSamples = false;  // a range word came and the block has not ended
  bool ended = false;
  int next = 1;               // the sample the next step should carry
  std::size_t partStart = 0;  // the first byte after the last range word
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const BlockDecoder::Step step = decoder.feedByte(static_cast<std::uint8_t>(bytes[k]));
    if (ended) {
      FUZZ_CHECK(step.kind == Kind::kNeedMore || step.kind == Kind::kComplete ||
                     step.kind == Kind::kError || step.kind == Kind::kBadRange,
                 "a block that ended went on");
      continue;
    }
    FUZZ_CHECK((step.kind == Kind::kNeedMore) == (k % 2 == 0),
               "byte " + std::to_string(k) + ": a word of one byte, or a byte without a step");
    switch (step.kind) {
      case Kind::kNeedMore:
        break;
      case Kind::kRange:
        FUZZ_CHECK(!inSamples && step.range >= 1 && step.range <= 4,
                   "range " + std::to_string(step.range));
        inSamples = true;
        next = 1;
        partStart = k + 1;
        break;
      case Kind::kSample:
      case Kind::kComplete:
        FUZZ_CHECK(inSamples && step.index == next,
                   "sample " + std::to_string(step.index) + ", expected " + std::to_string(next));
        FUZZ_CHECK(step.index <= decoder.sampleCount(), "a sample beyond the block");
        ++next;
        if (step.kind == Kind::kComplete) {
          FUZZ_CHECK(step.index == decoder.sampleCount(), "complete before the last sample");
          ended = true;
        }
        break;
      case Kind::kRestart:
        FUZZ_CHECK(inSamples, "a restart where a range belongs");
        inSamples = false;
        break;
      case Kind::kError:
        FUZZ_CHECK(inSamples && !step.message.empty(), "an error word without its place or text");
        ended = true;
        break;
      case Kind::kBadRange:
        FUZZ_CHECK(!inSamples, "a bad range among the samples");
        ended = true;
        break;
    }
  }

  const Outcome expected = fuzz::blocks::Expected(table, type, bytes, std::nullopt);
  if (expected.waits) {
    FUZZ_CHECK(!decoder.complete() && !decoder.failed(), "the decoder ended a block cut short");
    return 0;
  }
  FUZZ_CHECK(decoder.complete() == (expected.range != 0) && decoder.failed() == !decoder.complete(),
             "the decoder ended otherwise than the wire format says");
  if (!decoder.complete()) return 0;
  FUZZ_CHECK(decoder.range() == expected.range && decoder.restarted() == expected.restarted,
             "range " + std::to_string(decoder.range()));
  FUZZ_CHECK(decoder.samples() == expected.samples, "the samples differ");
  const std::string again = Encoded(decoder.samples());
  FUZZ_CHECK(bytes.substr(partStart, again.size()) == again,
             "the samples encoded again are not the block's bytes");
  return 0;
}
