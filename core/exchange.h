#pragma once
// The command exchange of the programs that wait for the first reply byte on the byte-arrival
// event: one command at a time, the reply line collected, shown on the status line and
// classified, a data block read when one follows. The exchange returns what came back; what a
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

// A byte from the serial line, or nothing after a read error (which is ignored).
bool ReadOneByte(ProgramCore& core, char& byte);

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
};
// The one read loop of every reply the programs read byte by byte: bytes go to a decoder as
// they arrive until it is done or the limit on the steady clock has passed. The limit is also
// checked while bytes keep arriving, so a flood without a line feed cannot hold it.
ReadReply ReadReplyLine(ProgramCore& core, platform::Instant limit, const LineReading& how = {});
ReadReply ReadFixedReply(ProgramCore& core, std::size_t length, platform::Instant limit,
                         const LineReading& how = {});

struct ExchangeResult {
  enum class Outcome {
    kStatus,           // an accepted status text
    kZeroingError,     // "E7 ZEROING ERROR"
    kBulkBlock,        // "** BULK" and its block (see `range`)
    kAnisotropyBlock,  // "** ANISO" and its block (see `range`)
    kNoMessage,        // no first byte within the command's time limit
    kNoTermination,    // no line feed within the line's limit
    kWrongLength,      // a line of another length than a status message
    kIllegal,          // a text the program does not know
  };
  Outcome outcome = Outcome::kNoMessage;
  std::string line;                  // the reply line's bytes as received
  measurement::StatusMessage reply;  // its text, trimmed text and kind (once a line was complete)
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

// Sends one command and collects what comes back. The byte-arrival event is armed before the
// send, the input drained and the flag cleared; the reply's 17 characters are shown on the
// status line at column 60 and kept trimmed in `lastReplyText`; a zeroing error blinks there; a
// bulk block's reading is also kept in `lastBulk`.
// `measuring` selects the program's limit for calibration and holder measurements.
ExchangeResult SendCommandAndWait(ProgramCore& core, const measurement::BridgeCommand& command,
                                  bool measuring = false);

}  // namespace core
