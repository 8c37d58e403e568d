#pragma once
// How the bridge cuts the bytes it receives into commands, as a pure function of the bytes and
// the times they arrive: most commands are one byte; "X" waits for "V", "C0"/"C1" or "P1"; "F"
// takes the next byte raw (any value: 19 is a field, not XOFF); "H" takes four digits, which may
// come later. A byte that cannot continue a command ends it as it stands ("X", "XC" or "XP" are
// commands of their own, answered as unknown ones) and starts a command itself; a non-digit
// after "H", or a digit more than the digits' time-out after it, drops the "H" (a note for the
// log) and starts a command itself.

#include <cstdint>
#include <string>
#include <vector>

namespace simulator {

struct ParsedCommand {
  // A command complete: "F" with its byte, "H" with its four digits, "XV", "XC0", "XC1", "XP1",
  // the incomplete "X", "XC", "XP", or any other single byte. Otherwise a dropped "H", with the
  // note that says so.
  bool dropped = false;
  std::string command;
  std::string argument;  // "F": the raw byte; "H": the four digits
  std::string note;
};

class CommandParser {
 public:
  explicit CommandParser(std::int64_t digitsTimeoutMicros) : digitsTimeout_(digitsTimeoutMicros) {}

  // What the byte `c`, arriving at `micros`, completes or drops, in order: nothing while a
  // command waits for more, one command, or a command (or a dropped "H") and then the command
  // that the byte is by itself.
  std::vector<ParsedCommand> take(char c, std::int64_t micros);

 private:
  enum class Expect { kCommand, kAfterX, kAfterXC, kAfterXP, kFieldByte, kPowerDigits };

  std::int64_t digitsTimeout_;
  Expect expect_ = Expect::kCommand;
  std::string digits_;
  std::int64_t powerCommandAt_ = 0;
};

}  // namespace simulator
