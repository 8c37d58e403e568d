#pragma once
// Drives a Bridge on the virtual clock as a serial line would: commands go in at the clock's
// present time, reply bytes are taken when they fall due, each with the microsecond it came.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "simulator/bridge.h"

namespace simulator::testing {

struct ReceivedByte {
  std::int64_t micros;
  std::uint8_t value;
  bool readError;
};

class Wire {
 public:
  explicit Wire(Config config = Config()) : bridge(std::move(config)) {}

  void send(std::string_view bytes) { bridge.receive(bytes, clock.now()); }
  // Lets `seconds` pass, taking every byte that falls due meanwhile.
  void run(double seconds) { runUntil(clock.now() + seconds); }
  void runUntil(platform::Instant end) {
    for (;;) {
      auto due = bridge.nextByteDue();
      if (!due || !platform::IsDue(*due, end)) break;
      clock.advanceTo(*due);
      for (const auto& b : bridge.takeDue(clock.now())) {
        got.push_back({platform::VirtualClock::ToMicros(clock.now()), b.value, b.readError});
      }
    }
    clock.advanceTo(end);
  }
  // Sends a command and takes its whole reply (everything until the line is quiet).
  std::string exchange(std::string_view command, double limit = 120) {
    std::size_t first = got.size();
    send(command);
    runUntil(clock.now() + limit);
    return text(first);
  }
  // The bytes received from index `first` on.
  std::string text(std::size_t first = 0) const {
    std::string s;
    for (std::size_t i = first; i < got.size(); ++i) s.push_back(static_cast<char>(got[i].value));
    return s;
  }
  std::int64_t nowMicros() const { return platform::VirtualClock::ToMicros(clock.now()); }

  platform::VirtualClock clock{0.0};
  Bridge bridge;
  std::vector<ReceivedByte> got;
};

// The 16-bit words of a block that follows a 19-byte header line.
inline std::vector<int> BlockWords(const std::string& reply, std::size_t header = 19) {
  std::vector<int> words;
  for (std::size_t i = header; i + 1 < reply.size(); i += 2) {
    auto lo = static_cast<unsigned char>(reply[i]);
    auto hi = static_cast<unsigned char>(reply[i + 1]);
    words.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8)));
  }
  return words;
}

// A sample value from its word, as the programs decode it (16-bit arithmetic).
inline int SampleOf(int word) {
  return static_cast<std::int16_t>(word - 8192);
}

}  // namespace simulator::testing
