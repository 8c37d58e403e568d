/*
 * Turns typed commands into the characters sent to the bridge and takes its replies apart, with no
 * input or output of its own. A caller encodes a command, looks up its time limit, then feeds
 * reply bytes singly to a decoder that keeps its state until the reply is complete. A finished
 * status line is cut to its text, trimmed and classified against the program's status list; a
 * firmware reply yields a version number instead.
 */
#include "measurement_library/wire.h"

#include <cstdio>

#include "platform/basic_text.h"

namespace measurement {

std::string Encode(const BridgeCommand& command) {
  switch (command.code) {
    case Command::kContactRotator:
      return "e";
    case Command::kContact:
      return "t";
    case Command::kVersion:
      return "XV";
    case Command::kInitialise:
      return "i";
    case Command::kUp:
      return "u";
    case Command::kDown:
      return "d";
    case Command::kHaltUpDown:
      return "h";
    case Command::kAutoRange:
      return "R";
    case Command::kManualRange:
      return std::string(1, static_cast<char>('0' + command.argument));
    case Command::kZero:
      return "Z";
    case Command::kAnisotropy:
      return "A";
    case Command::kBulk:
      return "B";
    case Command::kStop:
      return "S";
    case Command::kField:
      // The byte may be zero, and it is then still a character of the string, so the length sent
      // must come from size() and not from a terminating NUL.
      return std::string("F") + static_cast<char>(command.argument);
    case Command::kCoolTestOn:
      return "XC1";
    case Command::kCoolTestOff:
      return "XC0";
    case Command::kCryostatQuery:
      return "Y";
    case Command::kFurnaceInit:
      return "#";
    case Command::kCryostatInit:
      return "XP1";
    case Command::kCoolingTest:
      return "C";
    case Command::kTemperature:
      return "T";
    case Command::kHeating:
      return "H";
    case Command::kTerminalKey:
      return std::string(1, static_cast<char>(command.argument));
  }
  return {};
}

std::string HeatingDigits(int power) {
  // Clamping keeps the text at exactly four digits without a sign: 50 gives "0050", -5 gives
  // "0000" and 12000 gives "9999".
  if (power < 0) power = 0;
  if (power > 9999) power = 9999;
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", power);
  return digits;
}

double ReplyTimeouts::of(Command command, bool measuring) const {
  // The measuring limit wins over the special ones, but only in a program that has set it.
  if (measuring && whileMeasuring) return *whileMeasuring;
  for (int i = 0; i < specialCount; ++i) {
    if (specials[i].command == command) return specials[i].seconds;
  }
  return otherwise;
}

ReplyLineDecoder::Status ReplyLineDecoder::feed(char byte) {
  if (status_ != Status::kNeedMore) return status_;
  bytes_ += byte;
  // The line feed is tested before the length, so a line whose last permitted byte is the line
  // feed still counts as complete.
  if (byte == '\n') {
    status_ = Status::kComplete;
  } else if (bytes_.size() >= longest_) {
    status_ = Status::kTooLong;
  }
  return status_;
}

bool FixedReplyDecoder::feed(char byte) {
  if (!complete()) bytes_ += byte;
  return complete();
}

std::string TrimmedReplyText(std::string_view line) {
  std::string text(line.substr(0, kStatusTextLength));
  // For a text of blanks only the search gives npos, and npos + 1 is 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

ReplyKind ClassifyReply(std::string_view lastReplyText, std::string_view statusList,
                        bool anisotropyBlocks, bool errorReplies) {
  if (statusList.find(lastReplyText) != std::string_view::npos) return ReplyKind::kStatus;
  if (lastReplyText == "E7 ZEROING ERROR") return ReplyKind::kZeroingError;
  if (errorReplies && lastReplyText.starts_with('E')) {
    return lastReplyText == "E8 BAD COOLING" ? ReplyKind::kBadCooling : ReplyKind::kErrorReply;
  }
  if (lastReplyText == "** BULK") return ReplyKind::kBulkBlock;
  if (anisotropyBlocks && lastReplyText == "** ANISO") return ReplyKind::kAnisotropyBlock;
  return ReplyKind::kIllegal;
}

StatusMessage DecodeStatusMessage(std::string_view line, std::string_view statusList,
                                  bool anisotropyBlocks, std::size_t requiredLength) {
  StatusMessage m;
  m.lengthRight = line.size() == requiredLength;
  m.text = std::string(line.substr(0, kStatusTextLength));
  m.lastReplyText = TrimmedReplyText(m.text);
  // Error replies are left off here, so "E8 BAD COOLING" comes out as illegal unless the status
  // list contains it.
  m.kind = ClassifyReply(m.lastReplyText, statusList, anisotropyBlocks);
  return m;
}

namespace {
// A two-character piece read as VAL reads it: leading blanks skipped, up to the first character
// that cannot continue a number; no digits give 0.
float Piece(std::string_view reply, std::size_t firstColumn) {
  if (reply.size() < firstColumn) return 0;
  return static_cast<float>(platform::Val(reply.substr(firstColumn - 1, 2)));
}
}  // namespace

// With "02" in columns 11-12 and "03" in 14-15 the number is 2 + 12 * 3 = 38, the lowest accepted.
float EpromVersionNumber(std::string_view versionReply) {
  return Piece(versionReply, 11) + 12 * Piece(versionReply, 14);
}

bool EpromVersionAccepted(float number) {
  return number >= 38 && number <= 900;
}

}  // namespace measurement
