/*
 * Carries a command through the core exchange and turns its outcome into the program's next step:
 * return, recover, continue in the cooling test, or end. The text received goes into
 * `state.lastReply` and the part the reply is judged by into `state.lastStatus`, both before a
 * handler runs, because the handlers and the fatal messages read them from the state. The
 * functions that end the program do not return, so their switch cases need no break. A zeroing
 * error is the one error reply handled here by sending a further command.
 */
#include "therv_cryval/exchange.h"

#include <array>
#include <vector>

#include "core/console.h"
#include "core/exchange.h"
#include "core/program_ends.h"
#include "platform/control.h"
#include "platform/events.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/heating.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"
#include "therv_cryval/temperature_reading.h"

namespace therv_cryval {

using measurement::Command;
namespace {

// The repeated zeroing's reply.
constexpr double kRezeroingSeconds = 15;
constexpr std::string_view kEndOfZeroing = "** END OF ZEROING";

// No reply in time (the exchange has logged a missing reply line; the single character of
// "XP1" is not logged).
[[noreturn]] void NoMessageReceived(TemperatureState& state) {
  // The fatal end begins before the screen is touched, so the heater is dealt with first.
  // EndWithFatalError begins it once more.
  BeginFatalEnd(state);
  state.pc.screen().clearWindow();
  EndWithFatalError(state, "No message received");
}

// The zeroing error: the bridge zeroed again (CRYVAL first tries once at once); a zeroing that
// does not end in "** END OF ZEROING" switches the heating off and waits for the furnace to cool.
void ClearZeroingError(TemperatureState& state) {
  // A retry counts as failed only when some other line arrives: a missing line ends the program
  // inside ReceiveReplyLine and never comes back here as false.
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const bool cryostat = state.own.instrument == Instrument::kCryostat;
  const std::size_t blanks = cryostat ? 80 : 70;
  const SentCommand zero = SentCommand::Of(Command::kZero);
  const auto zeroAgain = [&] { Send(state, zero); };
  const auto zeroed = [&] {
    ReceiveReplyLine(state, zero, kRezeroingSeconds);
    // Only the leading status text is compared; whatever follows it in the reply does not matter.
    return state.lastReply.substr(0, measurement::kStatusTextLength) == kEndOfZeroing;
  };
  // Leaves the last message readable for a second, then blanks row 1.
  const auto done = [&] {
    core::Pause(pc, 1);
    screen.locate(1, 1);
    screen.print(std::string(blanks, ' '));
  };
  // The cryostat gets one extra attempt with a mere progress note; the furnace goes straight to
  // the warning.
  if (cryostat) {
    zeroAgain();
    pc.speaker().beep();
    screen.locate(1, 1);
    screen.print("Zeroing in progress ....");
    if (zeroed()) return done();
  }
  screen.clearWindow();
  screen.locate(1, 1);
  FailureColour(state);
  // `lastStatus` still holds the error reply that led here, since the retries overwrite
  // `lastReply` alone.
  screen.print(state.lastStatus + "   --> Some Disturbing");
  screen.color(7);
  for (int n = 0; n < 3; ++n) {
    if (n > 0) hx3lib7::WaitSeconds(state.lib, 1);
    pc.speaker().tone(1000, 10);
  }
  // Sent after the three tones, so the time limit for the reply does not run during the alarm.
  zeroAgain();
  const bool cleared = zeroed();
  screen.locate(1, 1);
  screen.print(state.lastReply.substr(0, measurement::kStatusTextLength) + std::string(60, ' '));
  if (cleared) return done();
  // The heating must go off before the wait, or the furnace would not cool.
  SwitchHeatingOff(state);
  WaitUntilCool(state);
}

// The heating goes off as the end begins (BeginFatalEnd), before the reply is shown.
[[noreturn]] void EndOnErrorReply(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  BeginFatalEnd(state);
  screen.locate(1, 1);
  // Cut to 54 columns because CloseAndAbort writes its prompt on the same row from column 55.
  screen.print(ShownReply(state.lastStatus, kFatalLineColumns));
  core::SoundAlarm(state.pc);
  screen.color(7);
  CloseAndAbort(state);
}

}  // namespace

// An anisotropy block counts as illegal here, like an unrecognised reply. Without a default, a
// compiler that checks switches can point out a newly added kind.
ReplyStatus ClassifyReplyStatus(std::string_view lastStatus, std::string_view statusList) {
  switch (measurement::ClassifyReply(lastStatus, statusList, false, true)) {
    case measurement::ReplyKind::kStatus:
      return ReplyStatus::kAccepted;
    case measurement::ReplyKind::kBadCooling:
      return ReplyStatus::kBadCooling;
    case measurement::ReplyKind::kZeroingError:
      return ReplyStatus::kZeroingError;
    case measurement::ReplyKind::kErrorReply:
      return ReplyStatus::kErrorReply;
    case measurement::ReplyKind::kBulkBlock:
      return ReplyStatus::kBulk;
    case measurement::ReplyKind::kAnisotropyBlock:
    case measurement::ReplyKind::kIllegal:
      break;
  }
  return ReplyStatus::kIllegal;
}

// Works on whole pieces, so a control name is never cut in half. For example, "E", CR, LF becomes
// "E<CR><LF>", nine columns. Bytes from 128 up are passed on unchanged as one column each.
std::string ShownReply(std::string_view reply, std::size_t columns) {
  static constexpr std::array<std::string_view, 32> kNames = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::vector<std::string> pieces;
  std::size_t length = 0;
  for (const char c : reply) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < kNames.size()) {
      pieces.push_back("<" + std::string(kNames[byte]) + ">");
    } else if (byte == 127) {
      pieces.emplace_back("<DEL>");
    } else {
      pieces.emplace_back(1, c);
    }
    length += pieces.back().size();
  }
  std::string shown;
  if (length <= columns) {
    for (const std::string& piece : pieces) shown += piece;
    return shown;
  }
  // The byte count is of the raw reply, not of the expanded text. For 812 bytes it takes 15
  // columns, so a limit of 54 leaves 39 for the reply itself.
  const std::string count = "... (" + std::to_string(reply.size()) + " bytes)";
  for (const std::string& piece : pieces) {
    // Stops at the first piece that does not fit instead of trying shorter ones after it, so the
    // text shown is an unbroken beginning of the reply.
    if (shown.size() + piece.size() + count.size() > columns) break;
    shown += piece;
  }
  return shown + count;
}

// On failure the bytes read so far are stored before the program ends, because AbortWithLastReply
// takes its message from `lastReply`.
void ReceiveReplyLine(TemperatureState& state, const SentCommand& awaited, double limit) {
  const core::ReplyLine line = core::ReceiveReplyLine(state, awaited, limit);
  switch (line.outcome) {
    case core::ReplyLine::Outcome::kComplete:
      state.lastReply = line.reply;
      return;
    case core::ReplyLine::Outcome::kNoMessage:
      state.lastReply = line.bytes;
      NoMessageReceived(state);
    case core::ReplyLine::Outcome::kRetriesExhausted:
      // The reply as far as it was read.
      state.lastReply = line.bytes;
      AbortWithLastReply(state);
  }
}

core::ExchangeResult ExchangeCommand(TemperatureState& state, Command command) {
  using Outcome = core::ExchangeResult::Outcome;
  platform::Screen& screen = state.pc.screen();
  // Remembered before sending, because recovering from a zeroing error writes on row 1 and moves
  // the cursor.
  const platform::CursorPosition cursor = screen.cursor();
  const core::ExchangeResult result =
      core::SendCommandAndWait(state, measurement::BridgeCommand::Of(command));
  // These two outcomes carry no usable reply, only the raw line, so they are settled before
  // `result.reply` is read.
  switch (result.outcome) {
    case Outcome::kNoMessage:
      state.lastReply = result.line;
      NoMessageReceived(state);
    case Outcome::kRetriesExhausted:
      state.lastReply = result.line;
      AbortWithLastReply(state);
    default:
      break;
  }
  state.lastReply = result.reply.text;
  state.lastStatus = result.reply.lastReplyText;
  switch (result.outcome) {
    case Outcome::kStatus:
    case Outcome::kBulkBlock:
      break;
    case Outcome::kBadCooling:
      // Everything pending is abandoned; the cooling test counts the reply.
      platform::Abandon(Continuation::kBadCooling);
    case Outcome::kZeroingError:
      ClearZeroingError(state);
      screen.locate(cursor.row, cursor.column);
      break;
    case Outcome::kErrorReply:
      EndOnErrorReply(state);
    // The prefix takes 18 of the 54 columns, which leaves 36 for the reply.
    default: {
      constexpr std::string_view kIllegal = "Illegal message : ";
      EndWithFatalError(
          state,
          std::string(kIllegal) + ShownReply(state.lastReply, kFatalLineColumns - kIllegal.size()));
    }
  }
  return result;
}

void AwaitReplyWithoutCommand(TemperatureState& state, double limit) {
  // Cleared first, so that an earlier reply cannot be taken for this one if the wait ends the
  // program.
  state.lastReply.clear();
  const core::ReadReply reply = core::ReceiveFixedReply(state, 1, limit);
  if (reply.outcome == core::ReadOutcome::kTimedOut) NoMessageReceived(state);
  state.lastReply = reply.bytes;
}

}  // namespace therv_cryval
