// The bridge's binary data blocks, read as ROMIS reads them: bytes on a simulated serial line on
// the virtual clock, into the anisotropy reader, or into the bulk reader and the bulk result.
// Whatever arrives, the readers agree with the wire format as its description has it: range
// word, samples (word - 8192), the restart word, the error words of the block type, a read
// error on the line. A complete block gives its range and scale and exactly the samples whose
// words came after the last range word; a failed one gives range 0 and leaves the scale alone;
// one that stops short waits for the rest. The bulk result of a complete block is finite.
//
// Input: byte 0 bit 0 picks the bulk block, bit 1 the small table, bit 2 puts a read error on
// one byte of the line (its number: byte 1, plus 256 x the rest of byte 0); the rest goes on
// the line at 4800 baud.

#include "measurement_library/tzani12/data_blocks.h"

#include <optional>
#include <vector>

#include "fuzz/block_model.h"
#include "fuzz/fuzz_check.h"
#include "platform/clock.h"
#include "platform/tests/virtual_pc.h"

namespace {

using fuzz::blocks::Expected;
using fuzz::blocks::kRomis;
using fuzz::blocks::kSmall;
using fuzz::blocks::Outcome;
using fuzz::blocks::Table;
using measurement::BlockType;
constexpr float kScaleBase = 0.9876f;
constexpr float kUntouched = 123.0f;

struct Line {
  explicit Line(std::string_view bytes, std::optional<std::size_t> badByte) {
    v.pc.openSerial(1);
    v.pc.screen().viewPrint(3, 24);
    lib.scaleBase = kScaleBase;
    lib.bulkGain = 1.0523f;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      v.device.replies.emplace(
          0.25 + static_cast<double>(k) / 480,
          platform::SerialDevice::Byte{static_cast<std::uint8_t>(bytes[k]), badByte == k});
    }
  }
  platform::testing::VirtualPc v;
  measurement::Library lib{v.pc};
};

void CheckBlock(const Table& t, BlockType type, std::string_view bytes,
                std::optional<std::size_t> badByte) {
  const Outcome expected = Expected(t, type, bytes, badByte);
  Line line(bytes, badByte);
  measurement::Vector samples(type == BlockType::kBulk ? 2 * t.bulkPairs : 1);
  float scale = kUntouched;
  std::int16_t restart = 99, range = 99;
  try {
    if (type == BlockType::kBulk) {
      measurement::ReceiveBulkBlock(line.lib, t.bulkPairs, samples, scale, restart, range);
    } else {
      measurement::ReceiveAnisotropyBlock(line.lib, t.samplesPerRevolution, t.revolutions, samples,
                                          scale, restart, range);
    }
  } catch (const platform::WaitForever&) {
    FUZZ_CHECK(expected.waits, "the reader waits for a block that has ended");
    return;
  }
  FUZZ_CHECK(!expected.waits, "the reader did not wait for the rest of the block");
  FUZZ_CHECK(range == expected.range,
             "range " + std::to_string(range) + ", expected " + std::to_string(expected.range));
  if (range == 0) {
    FUZZ_CHECK(scale == kUntouched, "a failed block changed the scale");
    return;
  }
  FUZZ_CHECK((restart == -1) == expected.restarted, "restart flag " + std::to_string(restart));
  const double wanted = kScaleBase * std::pow(10.0, range - 5) / 7000.0;
  FUZZ_CHECK(std::fabs(scale - wanted) <= 1e-6 * wanted, "scale " + std::to_string(scale));
  FUZZ_CHECK(samples.lower() == 1 && samples.size() == static_cast<int>(expected.samples.size()),
             std::to_string(samples.size()) + " samples");
  for (int i = 1; i <= samples.size(); ++i) {
    FUZZ_CHECK(samples(i) == expected.samples[i - 1],
               "sample " + std::to_string(i) + " is " + std::to_string(samples(i)));
  }
}

void CheckBulkResult(std::string_view bytes, std::optional<std::size_t> badByte) {
  const Outcome expected = Expected(kRomis, BlockType::kBulk, bytes, badByte);
  Line line(bytes, badByte);
  measurement::BulkReading reading;
  try {
    reading = measurement::ReceiveBulkResult(line.lib);
  } catch (const platform::WaitForever&) {
    FUZZ_CHECK(expected.waits, "the bulk result waits for a block that has ended");
    return;
  }
  const auto [range, value, drift, error] = reading;
  FUZZ_CHECK(range == expected.range, "bulk result of range " + std::to_string(range));
  if (range == 0) {
    FUZZ_CHECK(value == 0 && drift == 0 && error == 0, "a failed bulk block gave a value");
  } else {
    FUZZ_CHECK(fuzz::Finite(value) && fuzz::Finite(drift) && fuzz::Finite(error),
               "bulk value " + std::to_string(value) + ", drift " + std::to_string(drift));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view bytes = fuzz::Bytes(data + 2, size - 2);
  std::optional<std::size_t> badByte;
  if (data[0] & 4) badByte = data[1] | static_cast<std::size_t>(data[0] >> 3) << 8;
  const Table& table = data[0] & 2 ? kSmall : kRomis;
  if (data[0] & 1) {
    CheckBlock(table, BlockType::kBulk, bytes, badByte);
    if (&table == &kRomis) CheckBulkResult(bytes, badByte);
  } else {
    CheckBlock(table, BlockType::kAnisotropy, bytes, badByte);
  }
  return 0;
}
