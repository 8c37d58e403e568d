#pragma once
// The simulated susceptibility bridge: the far end of the serial line. It takes command bytes
// as they arrive, parses them (simulator/command_parser: a few commands carry more bytes, "XV",
// "XC0", "XC1", "XP1", "F" with one raw byte, "H" with four digits a moment later), and
// schedules its reply bytes on the caller's clock: an action time after the command, then one
// byte every ten bit times.
// Everything it does follows from its configuration and the bytes it was given, so the same
// exchange gives the same bytes at the same microseconds every time.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial.h"
#include "simulator/command_parser.h"
#include "simulator/config.h"
#include "simulator/physics.h"
#include "simulator/thermal.h"

namespace simulator {

class Bridge : public platform::SerialDevice {
 public:
  explicit Bridge(Config config = Config());

  void receive(std::string_view bytes, platform::Instant at) override;
  std::optional<platform::Instant> nextByteDue() const override;
  std::optional<platform::Instant> byteDue(std::size_t k) const override;
  std::vector<Byte> takeDue(platform::Instant now) override;

  // What sits in the coil from now on, as an operator would change it.
  void setLoad(Load load) { load_ = load; }
  // The rotator axis of the next rotating specimen measurement (the turn continues from it).
  void setNextAxis(int axis);
  // The hand-turned position (1 to 15) of the next bulk specimen measurement.
  void setNextPosition(int position);

  // The field (A/m) the last "F" set.
  double field() const { return field_; }
  int heatingPower() const { return thermal_.power(); }
  // The furnace's or cryostat's temperature at a time on the caller's clock.
  double temperature(platform::Instant at);
  // How often a command has been received.
  int occurrences(const std::string& command) const;
  const Config& config() const { return config_; }

  // One line of the exchange, for a log: a command as it arrived, or a reply as scheduled.
  struct LogEntry {
    platform::Instant at;
    bool fromProgram;
    std::string text;
  };
  void setLog(std::function<void(const LogEntry&)> log) { log_ = std::move(log); }

 private:
  struct Scheduled {
    std::int64_t micros;
    Byte byte;
  };
  struct Reply {
    std::string line;
    std::string block;
    int blockWords = 0;
  };
  void takeByte(char c, std::int64_t micros);
  void execute(const std::string& command, const std::string& argument, std::int64_t micros);
  Reply makeReply(const std::string& command, const std::string& argument, int occurrence,
                  std::int64_t start, const std::vector<const Fault*>& faults);
  Reply measure(bool bulk, int occurrence, std::int64_t start,
                const std::vector<const Fault*>& faults);
  double elapsed(std::int64_t micros) const;
  std::int64_t byteOffset(std::size_t k) const;
  void note(std::int64_t micros, bool fromProgram, const std::string& text);

  Config config_;
  NoiseSource noise_;
  ThermalModel thermal_;
  std::deque<Scheduled> queue_;
  std::int64_t busyUntil_ = 0;
  std::int64_t commandAt_ = 0;  // when the command being answered arrived
  std::optional<std::int64_t> origin_;
  CommandParser parser_;
  std::map<std::string, int> occurrences_;
  int pot_;
  double field_;
  int manualRange_ = 0;  // 0: automatic
  Load load_;
  // The operator's turn through the axes and positions: the specimen is turned on only after a
  // measurement the program could take; after a failed one it is measured as it lies.
  std::size_t axisTurn_ = 0;
  bool advanceAxis_ = false;
  std::optional<int> axisOverride_;
  int positionTurn_ = 0;
  bool advancePosition_ = false;
  std::size_t coolingReplies_ = 0;
  std::function<void(const LogEntry&)> log_;
};

// A 17-character status text, padded with blanks (or cut), with CR LF: the 19-byte line.
std::string StatusLine(std::string_view text);

}  // namespace simulator
