#pragma once
// The command exchange of all four programs: one command at a time, the reply line collected
// (after the first byte on the byte-arrival event, or polled for), shown on the status line
// where the program shows it, classified, and a data block read when one follows. Where the
// programs differ is their `ExchangeProfile`. The exchange returns what came back; what a
// failure means (the end of the program, a screen to continue in) is the caller's to decide.

#include <cstdint>
#include <string>

#include "core/program_core.h"
#include "measurement_library/tzmat1/matrix.h"
#include "measurement_library/wire.h"

namespace core {

// The byte-arrival event and its handler.
void HandleComArrival(ProgramCore& core);
void ArmArrival(ProgramCore& core);
void DisarmArrival(ProgramCore& core);

// How reading a reply ended.
enum class ReadOutcome {
  kComplete,   // the decoder has its reply
  kTimedOut,   // the limit passed first (also while bytes kept coming)
  kTooLong,    // a line longer than any reply
  kReadError,  // the line reported an error for a byte (only when the reading asks for it)
};
struct ReadReply {
  ReadOutcome outcome = ReadOutcome::kTimedOut;
  std::string bytes;  // what was received, complete or not
};

// How a program reads where it differs from the default (read errors ignored, a line ends at
// kLongestReplyLine): the programs that retry a command after a read error want to hear of it.
struct LineReading {
  bool readErrorsEndTheRead = false;  // a byte the line reported in error ends with kReadError
  std::size_t longest = measurement::kLongestReplyLine;
  // How many bytes the reply is expected to have: the bridge's lines are status messages. Once
  // its first byte has come the read sleeps until the rest can have come at 480 bytes a second
  // (never past the limit), instead of waking for every byte.
  std::size_t expected = measurement::kStatusMessageLength;
};
// The one read loop of every reply: what has arrived goes to a decoder, in one read each time
// (a line's bytes up to its line feed), until it is done or the limit on the steady clock has
// passed. The limit is also checked while bytes keep arriving, so a flood without a line feed
// cannot hold it.
ReadReply ReadReplyLine(ProgramCore& core, platform::Instant limit, const LineReading& how = {});
ReadReply ReadFixedReply(ProgramCore& core, std::size_t length, platform::Instant limit,
                         const LineReading& how = {});

// A command as it goes on the line: the heating power's four digits follow "H" after the
// profile's pause.
struct SentCommand {
  measurement::BridgeCommand command;
  std::string digits;

  static SentCommand Of(measurement::Command c) { return {measurement::BridgeCommand::Of(c), {}}; }
  static SentCommand Heating(std::string fourDigits) {
    return {measurement::BridgeCommand::Of(measurement::Command::kHeating), std::move(fourDigits)};
  }
  // What the exchange log names it by: "B", "H0000".
  std::string text() const { return measurement::Encode(command) + digits; }
};

// Writes the command (the digits after the profile's pause, noted as the last power sent).
void Send(ProgramCore& core, const SentCommand& sent);

// A reply line read for a command the caller sent, as the profile reads it: its keys held while
// it comes, within `limit` seconds from now for the whole line; a read error retried (the
// command sent again) where the profile says so, or its byte dropped. A line that did not come
// is logged ("No message received for Cmd " and the command), so is every retry ("-> New Cmd "
// and the command) and the read error one too many ("Execution failed").
struct ReplyLine {
  enum class Outcome { kComplete, kNoMessage, kRetriesExhausted };
  Outcome outcome = Outcome::kNoMessage;
  std::string bytes;  // what was received, complete or not
  // The reply: the line without its last two bytes (a line feed alone leaves ""), or, for a line
  // that ran on past the longest the bridge sends, the bytes as they stand.
  std::string reply;
};
ReplyLine ReceiveReplyLine(ProgramCore& core, const SentCommand& awaited, double limit);
// A reply of `length` bytes within `limit` seconds, the profile's keys held meanwhile; a read
// error ends it with what had come (nothing is retried or logged).
ReadReply ReceiveFixedReply(ProgramCore& core, std::size_t length, double limit);

// The reply line's bytes without the last two (its terminators); a line feed alone leaves "".
std::string ReplyWithoutTerminators(std::string_view line);

struct ExchangeResult {
  enum class Outcome {
    kStatus,            // an accepted status text
    kZeroingError,      // "E7 ZEROING ERROR"
    kBulkBlock,         // "** BULK" and its block (see `range`)
    kAnisotropyBlock,   // "** ANISO" and its block (see `range`)
    kNoMessage,         // no first byte (polled: no line) within the command's time limit
    kNoTermination,     // no line feed within the line's limit
    kWrongLength,       // a line of another length than a status message
    kIllegal,           // a text the program does not know
    kBadCooling,        // "E8 BAD COOLING" (where the profile takes error replies)
    kErrorReply,        // another reply beginning with "E" (the same)
    kRetriesExhausted,  // a read error one too many (where the profile retries)
  };
  Outcome outcome = Outcome::kNoMessage;
  std::string line;  // the reply line's bytes as received
  // Its text, trimmed text and kind (once a line was complete): the first 17 characters, or
  // (any length) the reply without its terminators.
  measurement::StatusMessage reply;
  float executionTime = 0;

  // The block that followed the reply in this exchange: its range (0 when it failed), the bulk
  // reading, or the anisotropy samples and their scale.
  std::int16_t range = 0;
  measurement::BulkReading bulk;
  measurement::Vector samples;
  float blockScale = 0;

  // A block came with this exchange and can be used.
  bool blockReceived() const {
    return (outcome == Outcome::kBulkBlock || outcome == Outcome::kAnisotropyBlock) && range != 0;
  }
  bool blockFailed() const {
    return (outcome == Outcome::kBulkBlock || outcome == Outcome::kAnisotropyBlock) && range == 0;
  }
};

// Sends one command and collects what comes back. The input is drained before the send (on the
// byte-arrival event: the event armed and the flag cleared); the reply is kept trimmed in
// `lastReplyText` (and its 17 characters shown on the status line at column 60 where the
// profile shows it, a zeroing error blinking there); a bulk block's reading is also kept in
// `lastBulk`. `measuring` selects the program's limit for calibration and holder measurements.
ExchangeResult SendCommandAndWait(ProgramCore& core, const SentCommand& command,
                                  bool measuring = false);
ExchangeResult SendCommandAndWait(ProgramCore& core, const measurement::BridgeCommand& command,
                                  bool measuring = false);

}  // namespace core
