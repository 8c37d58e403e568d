#pragma once
// The bridge's wire format as the four programs speak it: commands as typed values with one
// encoder, the reply line and the firmware reply as pure decoders (bytes in; need more, done,
// or invalid with the reason), the classification of a status message, the time limits per
// command and the firmware number. Nothing here waits, reads the line or draws: the callers
// keep the time limits and the screen.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace measurement {

// --- Commands ----------------------------------------------------------------------------

// Every command the programs send, whatever program sends it.
enum class Command : std::uint8_t {
  kContactRotator,  // "e": first contact of the rotator program
  kContact,         // "t": first contact of the others
  kVersion,         // "XV"
  kInitialise,      // "i"
  kUp,              // "u"
  kDown,            // "d"
  kHaltUpDown,      // "h"
  kAutoRange,       // "R"
  kManualRange,     // "1" to "4"
  kZero,            // "Z"
  kAnisotropy,      // "A"
  kBulk,            // "B"
  kStop,            // "S"
  kField,           // "F" and the potentiometer byte
  kCoolTestOn,      // "XC1"
  kCoolTestOff,     // "XC0"
  kCryostatQuery,   // "Y"
  kFurnaceInit,     // "#"
  kCryostatInit,    // "XP1"
  kCoolingTest,     // "C"
  kTemperature,     // "T"
  kHeating,         // "H"; its four digits follow half a second later (HeatingDigits)
  kTerminalKey,     // one character the operator typed in the direct-control terminal
};

struct BridgeCommand {
  Command code = Command::kStop;
  std::uint8_t argument = 0;  // the potentiometer byte, the range, the terminal's character

  static constexpr BridgeCommand Of(Command c) { return {c, 0}; }
  static constexpr BridgeCommand Field(std::uint8_t potentiometer) {
    return {Command::kField, potentiometer};
  }
  // Range 1 to 4.
  static constexpr BridgeCommand ManualRange(int range) {
    return {Command::kManualRange, static_cast<std::uint8_t>(range)};
  }
  static constexpr BridgeCommand TerminalKey(char c) {
    return {Command::kTerminalKey, static_cast<std::uint8_t>(c)};
  }
  friend bool operator==(const BridgeCommand&, const BridgeCommand&) = default;
};

// The bytes of a command as they go on the line: its characters only, no terminator.
std::string Encode(const BridgeCommand& command);
// The four digits of a heating power (0 to 9999) that follow "H": "0000" switches it off.
std::string HeatingDigits(int power);

// --- Time limits -------------------------------------------------------------------------

// Seconds from the send to the first reply byte, per program: a few commands have their own
// limit, the rest share one; while a calibration or holder measurement runs, one limit for all.
struct ReplyTimeouts {
  struct Special {
    Command command;
    double seconds;
  };
  Special specials[8] = {};
  int specialCount = 0;
  double otherwise = 15;
  std::optional<double> whileMeasuring;

  double of(Command command, bool measuring = false) const;
};

// --- The reply line ------------------------------------------------------------------------

inline constexpr std::size_t kStatusMessageLength = 19;  // 17 characters, two terminators
inline constexpr std::size_t kStatusTextLength = 17;
inline constexpr std::size_t kVersionReplyLength = 58;
// No reply of the bridge is longer than its firmware text; a line that grows past this is a
// line gone wrong (noise, a babbling device), not a reply to wait for.
inline constexpr std::size_t kLongestReplyLine = 128;

// Collects the bytes of one reply line up to and including its line feed.
class ReplyLineDecoder {
 public:
  enum class Status { kNeedMore, kComplete, kTooLong };

  explicit ReplyLineDecoder(std::size_t longest = kLongestReplyLine) : longest_(longest) {}
  // Takes one byte; once complete or too long, further bytes change nothing.
  Status feed(char byte);
  Status status() const { return status_; }
  // The bytes taken, the line feed included.
  const std::string& bytes() const { return bytes_; }

 private:
  std::size_t longest_;
  std::string bytes_;
  Status status_ = Status::kNeedMore;
};

// Collects a reply of a fixed number of bytes without looking at them (the firmware reply).
class FixedReplyDecoder {
 public:
  explicit FixedReplyDecoder(std::size_t length = kVersionReplyLength) : length_(length) {}
  bool feed(char byte);  // true once complete
  bool complete() const { return bytes_.size() >= length_; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::size_t length_;
  std::string bytes_;
};

// The 17 characters of a reply line without their trailing blanks.
std::string TrimmedReplyText(std::string_view line);

enum class ReplyKind {
  kStatus,           // a text of the program's status list (any part of one, or blanks)
  kZeroingError,     // "E7 ZEROING ERROR"
  kBulkBlock,        // "** BULK": a bulk block follows
  kAnisotropyBlock,  // "** ANISO": an anisotropy block follows
  kIllegal,          // anything else
  kBadCooling,       // "E8 BAD COOLING" (where error replies are the bridge's own)
  kErrorReply,       // any other reply beginning with "E" (the same)
};

// How a reply is taken, in this order: a text found anywhere in the status list (also an empty
// one), the zeroing error (with `errorReplies`, every reply beginning with "E": bad cooling, the
// zeroing error, any other error), the two block headers (the anisotropy header only where the
// program receives anisotropy blocks), anything else.
ReplyKind ClassifyReply(std::string_view lastReplyText, std::string_view statusList,
                        bool anisotropyBlocks = true, bool errorReplies = false);

// A complete status line taken apart: its length checked, its text shown and classified.
struct StatusMessage {
  bool lengthRight = false;  // exactly the required length
  std::string text;          // the first 17 characters
  std::string lastReplyText;
  ReplyKind kind = ReplyKind::kIllegal;
};
StatusMessage DecodeStatusMessage(std::string_view line, std::string_view statusList,
                                  bool anisotropyBlocks,
                                  std::size_t requiredLength = kStatusMessageLength);

// --- The firmware reply ------------------------------------------------------------------------

// The number in characters 11-12 of the version reply plus 12 times the number in 14-15.
float EpromVersionNumber(std::string_view versionReply);
bool EpromVersionAccepted(float number);

}  // namespace measurement
