/*
 * Runs a state machine over the byte stream, in which expect_ carries what an unfinished command
 * still needs from one call to the next. In the first switch a return means the byte is used up,
 * while a break hands it on to the second switch, which reads it as the start of a command. One
 * call therefore yields at most two entries, the abandoned command first.
 */
#include "simulator/command_parser.h"

namespace simulator {

namespace {

ParsedCommand Command(std::string command, std::string argument = "") {
  ParsedCommand p;
  p.command = std::move(command);
  p.argument = std::move(argument);
  return p;
}

ParsedCommand Dropped(std::string note) {
  ParsedCommand p;
  p.dropped = true;
  p.note = std::move(note);
  return p;
}

}  // namespace

std::vector<ParsedCommand> CommandParser::take(char c, std::int64_t micros) {
  std::vector<ParsedCommand> out;
  switch (expect_) {
    case Expect::kFieldByte:
      expect_ = Expect::kCommand;
      out.push_back(Command("F", std::string(1, c)));
      return out;
    case Expect::kPowerDigits:
      // Checked only when a byte arrives, and counted from the "H", not from the latest digit; a
      // digit exactly at the limit still counts.
      if (micros - powerCommandAt_ > digitsTimeout_) {
        out.push_back(Dropped("H without its power digits, dropped"));
        expect_ = Expect::kCommand;
        break;  // the byte starts a new command
      }
      if (c >= '0' && c <= '9') {
        digits_.push_back(c);
        if (digits_.size() == 4) {
          expect_ = Expect::kCommand;
          out.push_back(Command("H", digits_));
        }
        return out;
      }
      out.push_back(Dropped("H" + digits_ + " cut short, dropped"));
      expect_ = Expect::kCommand;
      break;
    case Expect::kAfterX:
      expect_ = Expect::kCommand;
      if (c == 'V') {
        out.push_back(Command("XV"));
        return out;
      }
      if (c == 'C') {
        expect_ = Expect::kAfterXC;
        return out;
      }
      if (c == 'P') {
        expect_ = Expect::kAfterXP;
        return out;
      }
      // "XB" gives "X" and then "B"; "XX" gives one "X" and waits again after the second.
      out.push_back(Command("X"));
      break;
    case Expect::kAfterXC:
      expect_ = Expect::kCommand;
      if (c == '0' || c == '1') {
        out.push_back(Command(std::string("XC") + c));
        return out;
      }
      out.push_back(Command("XC"));
      break;
    case Expect::kAfterXP:
      expect_ = Expect::kCommand;
      if (c == '1') {
        out.push_back(Command("XP1"));
        return out;
      }
      out.push_back(Command("XP"));
      break;
    case Expect::kCommand:
      break;
  }
  switch (c) {
    case 'X':
      expect_ = Expect::kAfterX;
      break;
    case 'F':
      expect_ = Expect::kFieldByte;
      break;
    case 'H':
      expect_ = Expect::kPowerDigits;
      // Digits of an earlier "H" stay until here; left in place, they would upset the count to
      // four.
      digits_.clear();
      powerCommandAt_ = micros;
      break;
    default:
      out.push_back(Command(std::string(1, c)));
  }
  return out;
}

}  // namespace simulator
