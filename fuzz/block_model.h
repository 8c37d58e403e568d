#pragma once
// The bridge's data blocks as their description has them, for the targets that check a reader
// against it: range word, samples (word - 8192), the restart word (the block starts again from
// a new range word), the error words of the block type, and a read error on one byte.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "measurement_library/tzani12/data_blocks.h"

namespace fuzz::blocks {

using measurement::BlockType;

// How many samples a block of each range holds: ROMIS's table (revolutions of ranges 1 to 4,
// 32 samples a revolution, 200 pairs in a bulk block), or a small one that lets the fuzzer
// reach restarts and errors in every position at a fraction of the cost.
struct Table {
  std::int16_t samplesPerRevolution;
  std::int16_t revolutions[4];
  std::int16_t bulkPairs;
};
constexpr Table kRomis = {32, {16, 14, 12, 10}, 200};
constexpr Table kSmall = {4, {1, 2, 3, 0}, 3};

struct Outcome {
  bool waits = false;  // stopped short: the reader waits for the rest
  std::int16_t range = 0;
  bool restarted = false;
  std::vector<std::int16_t> samples;
  bool lineError = false;  // a read error on the line ended it (range 0)
  // An error word of the block type ended it (range 0), in a part of the block whose range word
  // was `errorRange`.
  bool errorWord = false;
  std::int16_t errorRange = 0;
};

// What the wire format says the bytes are.
inline Outcome Expected(const Table& t, BlockType type, std::string_view bytes,
                        std::optional<std::size_t> badByte) {
  const std::size_t words = bytes.size() / 2;
  auto word = [&](std::size_t i) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                     static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8);
  };
  auto bad = [&](std::size_t i) { return badByte && *badByte / 2 == i; };
  Outcome o;
  std::size_t i = 0;
  for (;;) {
    if (i == words) return {.waits = true};
    if (bad(i)) return {.lineError = true};
    const std::int16_t range = word(i++);
    if (range < 1 || range > 4) return {};
    const int count = type == BlockType::kBulk ? 2 * t.bulkPairs
                                               : t.samplesPerRevolution * t.revolutions[range - 1] +
                                                     t.samplesPerRevolution / 4;
    if (count <= 0) return {};  // a range the table has no revolutions for
    o.samples.clear();
    bool restart = false;
    while (static_cast<int>(o.samples.size()) < count) {
      if (i == words) return {.waits = true};
      if (bad(i)) return {.lineError = true};
      const std::int16_t w = word(i++);
      if (w == 0x7FFF) {
        restart = true;
        break;
      }
      if (w == -32768 || w == 32222 || (type == BlockType::kAnisotropy && w == -32555)) {
        return {.errorWord = true, .errorRange = range};
      }
      o.samples.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(w) - 8192u));
    }
    o.restarted = o.restarted || restart;
    if (!restart) {
      o.range = range;
      return o;
    }
  }
}

}  // namespace fuzz::blocks
