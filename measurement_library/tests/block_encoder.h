#pragma once
// The bridge's side of a data block, for tests: words as they go on the wire (low byte first),
// the range word, samples as the bridge encodes them (value + 8192), the restart word and the
// error words. Written from the wire format, not from the readers.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/clock.h"

namespace measurement::testing {

class BlockEncoder {
 public:
  // One raw 16-bit word.
  BlockEncoder& word(std::int32_t w) {
    const auto u = static_cast<std::uint16_t>(w);
    bytes_.push_back(static_cast<char>(u & 0xFF));
    bytes_.push_back(static_cast<char>(u >> 8));
    ++words_;
    return *this;
  }
  BlockEncoder& range(std::int32_t r) { return word(r); }
  // A sample as the bridge sends it: the value plus 8192, wrapped to 16 bits.
  BlockEncoder& sample(std::int32_t value) { return word(value + 8192); }
  // Samples 1 to n with the values value(i).
  BlockEncoder& samples(int n, const std::function<std::int32_t(int)>& value) {
    for (int i = 1; i <= n; ++i) sample(value(i));
    return *this;
  }
  BlockEncoder& restart() { return word(0x7FFF); }
  BlockEncoder& outOfRange() { return word(0x8000); }
  // "E4 LEVEL ERROR" in an anisotropy block, "E4 POSITION ERROR" in a bulk block.
  BlockEncoder& levelOrPositionError() { return word(32222); }
  BlockEncoder& timingError() { return word(0x80D5); }

  const std::string& bytes() const { return bytes_; }
  int words() const { return words_; }

 private:
  std::string bytes_;
  int words_ = 0;
};

// The line carries 480 bytes a second (4800 baud, 10 bits a byte).
inline constexpr double kByteSpacing = 1.0 / 480;

// When the second byte of word w (counted from 0) of a block sent from `start` arrives.
inline platform::Instant WordArrival(platform::Instant start, int w) {
  return start + (2 * w + 1) * kByteSpacing;
}

}  // namespace measurement::testing
