// The bulk block and bulk result as THERV and CRYVAL read them (the shared reader with HX3LIB7's
// profile, therv_cryval/hx3lib7):
// bytes on the simulated serial line at 4800 baud, with a read error where the input puts one,
// and a limit for each word when the input asks for one (the bulk command's reply time, so a
// bridge gone quiet in a block does not hold the run). Against the wire format (block_model.h):
// - a complete block: its range, the restart flag, exactly the samples after the last range
//   word, the scale, no error flag, nothing logged;
// - an error word (only &H8000 and 32222 in a bulk block): the error flag, the range word of the
//   block, the scale left alone, the message on row 1, nothing logged;
// - a range word outside 1-4: range 0, the scale left alone, nothing logged;
// - a read error, or the line quiet for the word limit: range 0, the scale left alone, "-> New
//   meas" in the exchange log, "S" to the bridge;
// - a block cut short without a word limit: the reader waits for the rest.
// The bulk result of the same bytes: range 0 and value, drift and standard error 0 for a block
// that failed (an error word included), finite values otherwise.
//
// Input: byte 0: bit 0 the small table (3 pairs) instead of 200 pairs, bit 1 a word limit of
// 2 s, bit 2 a read error on byte (byte 1 + 256 x the rest of byte 0); the rest is the line.

#include <fstream>
#include <sstream>

#include "fuzz/block_model.h"
#include "fuzz/fuzz_check.h"
#include "platform/clock.h"
#include "platform/tests/virtual_pc.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"

namespace {

using fuzz::blocks::Expected;
using fuzz::blocks::kRomis;
using fuzz::blocks::kSmall;
using fuzz::blocks::Outcome;
using fuzz::blocks::Table;
using measurement::BlockType;
constexpr float kScaleBase = 0.9876f;
constexpr float kUntouched = 123.0f;
constexpr double kWordLimit = 2;

struct Line {
  Line(std::string_view bytes, std::optional<std::size_t> badByte) {
    v.pc.openSerial(1);
    v.files.openAppend(hx3lib7::kExchangeLogChannel, "THERV.LOG");
    lib.scaleBase = kScaleBase;
    lib.bulkGain = 1.0523f;
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      v.device.replies.emplace(
          0.25 + static_cast<double>(k) / 480,
          platform::SerialDevice::Byte{static_cast<std::uint8_t>(bytes[k]), badByte == k});
    }
  }
  std::string log() {
    v.files.close(hx3lib7::kExchangeLogChannel);
    std::ifstream in(v.dir.file("THERV.LOG"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  platform::testing::VirtualPc v;
  measurement::Library lib{v.pc};
};

// Whether the reader gave the block up as the line failed: logged and the bridge stopped.
bool GaveUp(Line& line) {
  const std::string log = line.log();
  const bool logged = log.size() >= 13 && log.substr(log.size() - 13) == "-> New meas\r\n";
  return logged && line.v.device.writtenText() == "S";
}

void CheckBlock(const Table& t, std::string_view bytes, std::optional<std::size_t> badByte,
                double wordLimit) {
  const Outcome expected = Expected(t, BlockType::kBulk, bytes, badByte);
  Line line(bytes, badByte);
  measurement::Vector readings(2 * t.bulkPairs);
  float scale = kUntouched;
  measurement::BlockReception reception;
  try {
    reception = measurement::ReceiveBulkBlock(line.lib, t.bulkPairs, readings, scale,
                                              hx3lib7::BulkBlockReading(wordLimit));
  } catch (const platform::WaitForever&) {
    FUZZ_CHECK(expected.waits && wordLimit == platform::kForever,
               "the reader waits for a block that has ended, or past its word limit");
    return;
  }
  FUZZ_CHECK(!expected.waits || wordLimit != platform::kForever,
             "the reader did not wait for the rest of the block");
  const bool lineFailed = expected.waits || expected.lineError;
  const std::int16_t range = reception.range;
  if (expected.errorWord) {
    FUZZ_CHECK(reception.errorWord && range == 0 && reception.lastRangeWord == expected.errorRange,
               "error word: range " + std::to_string(range) + ", range word " +
                   std::to_string(reception.lastRangeWord));
    FUZZ_CHECK(scale == kUntouched, "an error word set the scale");
    FUZZ_CHECK(line.log().empty(), "an error word was logged");
    return;
  }
  FUZZ_CHECK(!reception.errorWord, "an error word without one");
  FUZZ_CHECK(range == expected.range,
             "range " + std::to_string(range) + ", expected " + std::to_string(expected.range));
  if (range == 0) {
    FUZZ_CHECK(scale == kUntouched, "a failed block changed the scale");
    if (lineFailed) {
      FUZZ_CHECK(GaveUp(line), "the line failed but was not logged and the bridge not stopped");
    } else {
      FUZZ_CHECK(line.log().empty(), "a bad range word was logged");
    }
    return;
  }
  FUZZ_CHECK(line.log().empty(), "a complete block was logged");
  FUZZ_CHECK(reception.restarted == expected.restarted, "restart flag");
  const double wanted = kScaleBase * std::pow(10.0, range - 5) / 7000.0;
  FUZZ_CHECK(std::fabs(scale - wanted) <= 1e-6 * wanted, "scale " + std::to_string(scale));
  FUZZ_CHECK(static_cast<std::size_t>(readings.size()) == expected.samples.size(),
             std::to_string(readings.size()) + " readings");
  for (int i = 1; i <= readings.size(); ++i) {
    FUZZ_CHECK(readings(i) == expected.samples[static_cast<std::size_t>(i - 1)],
               "reading " + std::to_string(i) + " is " + std::to_string(readings(i)));
  }
}

void CheckBulkResult(std::string_view bytes, std::optional<std::size_t> badByte, double wordLimit) {
  const Outcome expected = Expected(kRomis, BlockType::kBulk, bytes, badByte);
  Line line(bytes, badByte);
  measurement::BulkReading reading;
  try {
    reading = measurement::ReceiveBulkResult(line.lib, hx3lib7::BulkBlockReading(wordLimit));
  } catch (const platform::WaitForever&) {
    FUZZ_CHECK(expected.waits && wordLimit == platform::kForever,
               "the bulk result waits for a block that has ended");
    return;
  }
  const auto [range, value, drift, error] = reading;
  FUZZ_CHECK(range == expected.range, "bulk result of range " + std::to_string(range));
  if (range == 0) {
    FUZZ_CHECK(value == 0 && drift == 0 && error == 0, "a failed bulk block gave a value");
  } else {
    FUZZ_CHECK(fuzz::Finite(value) && fuzz::Finite(drift) && fuzz::Finite(error),
               "bulk value " + std::to_string(value) + ", drift " + std::to_string(drift) +
                   ", standard error " + std::to_string(error));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view bytes = fuzz::Bytes(data + 2, size - 2);
  std::optional<std::size_t> badByte;
  if (data[0] & 4) badByte = data[1] | static_cast<std::size_t>(data[0] >> 3) << 8;
  const double wordLimit = data[0] & 2 ? kWordLimit : platform::kForever;
  if (data[0] & 1) {
    CheckBlock(kSmall, bytes, badByte, wordLimit);
  } else {
    CheckBlock(kRomis, bytes, badByte, wordLimit);
    CheckBulkResult(bytes, badByte, wordLimit);
  }
  return 0;
}
