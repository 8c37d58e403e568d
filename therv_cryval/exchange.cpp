#include "therv_cryval/exchange.h"

#include <array>
#include <vector>

#include "core/console.h"
#include "core/exchange.h"
#include "core/program_ends.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "platform/control.h"
#include "platform/events.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/heating.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"
#include "therv_cryval/soft_keys.h"
#include "therv_cryval/temperature_reading.h"

namespace therv_cryval {

using measurement::Command;
namespace {

constexpr int kRetriesAllowed = 5;
constexpr float kHeatingDigitsPause = 0.5f;
constexpr std::string_view kEndOfZeroing = "** END OF ZEROING";

std::string TrimmedRight(std::string_view text) {
  std::string s(text);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// No reply in time; the reply lines are logged, the single character of "XP1" is not.
[[noreturn]] void NoMessageReceived(TemperatureState& state, const SentCommand* logged) {
  // Logged at the moment the reply was missed, before the end switches the heater off.
  if (logged != nullptr) {
    hx3lib7::AppendToExchangeLog(state.pc, "No message received for Cmd " + logged->text());
  }
  BeginFatalEnd(state);
  state.pc.screen().clearWindow();
  EndWithFatalError(state, "No message received");
}

// After a read error: the bridge stopped if it was measuring, the line drained, the event
// logged, and the command whose reply failed sent again, or the end once they came too often.
void RetryAfterReadError(TemperatureState& state, const SentCommand& awaited) {
  state.readRetryCounter += 1;
  if (awaited.command.code == Command::kBulk) {
    state.pc.serial().write(measurement::Encode(measurement::BridgeCommand::Of(Command::kStop)));
    hx3lib7::WaitSeconds(state.lib, 4);
  }
  hx3lib7::WaitSeconds(state.lib, 1);
  hx3lib7::DrainSerialInput(state.lib);
  hx3lib7::AppendToExchangeLog(state.pc, "-> New Cmd " + awaited.text());
  if (state.readRetryCounter > kRetriesAllowed) {
    hx3lib7::AppendToExchangeLog(state.pc, "Execution failed");
    AbortWithLastReply(state);
  }
  Send(state, awaited);
}

// The zeroing error: the bridge zeroed again (CRYVAL first tries once at once); a zeroing that
// does not end in "** END OF ZEROING" switches the heating off and waits for the furnace to cool.
void ClearZeroingError(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const bool cryostat = state.own.instrument == Instrument::kCryostat;
  const std::size_t blanks = cryostat ? 80 : 70;
  const SentCommand zero = SentCommand::Of(Command::kZero);
  const auto zeroAgain = [&] {
    Send(state, zero);
    state.replyTimeout = 15;
  };
  const auto zeroed = [&] {
    ReceiveReplyLine(state, zero);
    return state.lastReply.substr(0, measurement::kStatusTextLength) == kEndOfZeroing;
  };
  const auto done = [&] {
    core::Pause(pc, 1);
    screen.locate(1, 1);
    screen.print(std::string(blanks, ' '));
  };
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
  screen.print(state.lastStatus + "   --> Some Disturbing");
  screen.color(7);
  for (int n = 0; n < 3; ++n) {
    if (n > 0) hx3lib7::WaitSeconds(state.lib, 1);
    pc.speaker().tone(1000, 10);
  }
  zeroAgain();
  const bool cleared = zeroed();
  screen.locate(1, 1);
  screen.print(state.lastReply.substr(0, measurement::kStatusTextLength) + std::string(60, ' '));
  if (cleared) return done();
  SwitchHeatingOff(state);
  WaitUntilCool(state);
}

// The heating goes off as the end begins (BeginFatalEnd), before the reply is shown.
[[noreturn]] void EndOnErrorReply(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  BeginFatalEnd(state);
  screen.locate(1, 1);
  screen.print(ShownReply(state.lastStatus, kFatalLineColumns));
  core::SoundAlarm(state.pc);
  screen.color(7);
  CloseAndAbort(state);
}

}  // namespace

ReplyStatus ClassifyReplyStatus(std::string_view lastStatus, std::string_view statusList) {
  const measurement::ReplyKind kind = measurement::ClassifyReply(lastStatus, statusList, false);
  if (kind == measurement::ReplyKind::kStatus) return ReplyStatus::kAccepted;
  if (!lastStatus.empty() && lastStatus.front() == 'E') {
    if (lastStatus == "E8 BAD COOLING") return ReplyStatus::kBadCooling;
    if (lastStatus == "E7 ZEROING ERROR") return ReplyStatus::kZeroingError;
    return ReplyStatus::kErrorReply;
  }
  return kind == measurement::ReplyKind::kBulkBlock ? ReplyStatus::kBulk : ReplyStatus::kIllegal;
}

std::string ReplyWithoutTerminators(std::string_view line) {
  return std::string(line.substr(0, line.size() >= 2 ? line.size() - 2 : 0));
}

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
  const std::string count = "... (" + std::to_string(reply.size()) + " bytes)";
  for (const std::string& piece : pieces) {
    if (shown.size() + piece.size() + count.size() > columns) break;
    shown += piece;
  }
  return shown + count;
}

void Send(TemperatureState& state, const SentCommand& sent) {
  platform::SerialPort& line = state.pc.serial();
  line.write(measurement::Encode(sent.command));
  if (sent.command.code == Command::kHeating) {
    hx3lib7::WaitSeconds(state.lib, kHeatingDigitsPause);
    line.write(sent.digits);
    state.lastHeatingDigits = sent.digits;
  }
}

void HoldMenuKey(TemperatureState& state) {
  HoldKeys(state, Keys({1}));
}

void ReleaseMenuKey(TemperatureState& state) {
  ReleaseKeys(state, Keys({1}));
}

void ReceiveReplyLine(TemperatureState& state, const SentCommand& awaited) {
  // Any length is a reply here; a line that runs on past the longest the bridge sends is taken
  // as it stands (and refused as an illegal message) rather than waited on.
  const core::LineReading how{true, measurement::kLongestReplyLine};
  for (;;) {
    HoldMenuKey(state);
    state.lastReply.clear();
    const core::ReadReply reply =
        core::ReadReplyLine(state, state.pc.clock().now() + state.replyTimeout, how);
    switch (reply.outcome) {
      case core::ReadOutcome::kComplete:
        ReleaseMenuKey(state);
        state.lastReply = ReplyWithoutTerminators(reply.bytes);
        state.readRetryCounter = 0;
        return;
      case core::ReadOutcome::kTooLong:
        ReleaseMenuKey(state);
        state.lastReply = reply.bytes;
        state.readRetryCounter = 0;
        return;
      case core::ReadOutcome::kTimedOut:
        state.lastReply = reply.bytes;
        NoMessageReceived(state, &awaited);
      case core::ReadOutcome::kReadError:
        state.lastReply = reply.bytes;
        RetryAfterReadError(state, awaited);
        break;
    }
  }
}

ReplyStatus CheckReplyStatus(TemperatureState& state) {
  state.lastStatus = TrimmedRight(state.lastReply);
  const ReplyStatus status =
      ClassifyReplyStatus(state.lastStatus, state.profile.exchange.statusList);
  switch (status) {
    case ReplyStatus::kAccepted:
      return status;
    case ReplyStatus::kBadCooling:
      // Everything pending is abandoned; the cooling test counts the reply.
      platform::Abandon(Continuation::kBadCooling);
    case ReplyStatus::kZeroingError:
      ClearZeroingError(state);
      return status;
    case ReplyStatus::kErrorReply:
      EndOnErrorReply(state);
    case ReplyStatus::kBulk: {
      platform::Screen& screen = state.pc.screen();
      screen.locate(1, 1);
      screen.print(state.lastStatus + std::string(20, ' '));
      state.lastBulk = measurement::ReceiveBulkResult(state.lib, state.profile.exchange.blocks);
      return status;
    }
    case ReplyStatus::kIllegal: {
      constexpr std::string_view kIllegal = "Illegal message : ";
      EndWithFatalError(
          state,
          std::string(kIllegal) + ShownReply(state.lastReply, kFatalLineColumns - kIllegal.size()));
    }
  }
  return status;
}

ReplyStatus ExchangeCommand(TemperatureState& state, Command command) {
  platform::Screen& screen = state.pc.screen();
  const platform::CursorPosition cursor = screen.cursor();
  const SentCommand sent = SentCommand::Of(command);
  state.currentCommand = sent.text();
  state.replyTimeout = state.profile.exchange.timeouts.of(command);
  hx3lib7::DrainSerialInput(state.lib);
  Send(state, sent);
  ReceiveReplyLine(state, sent);
  const ReplyStatus status = CheckReplyStatus(state);
  screen.locate(cursor.row, cursor.column);
  return status;
}

void AwaitReplyWithoutCommand(TemperatureState& state) {
  HoldMenuKey(state);
  state.lastReply.clear();
  const core::ReadReply reply = core::ReadFixedReply(
      state, 1, state.pc.clock().now() + state.replyTimeout, core::LineReading{true});
  if (reply.outcome == core::ReadOutcome::kTimedOut) NoMessageReceived(state, nullptr);
  state.lastReply = reply.bytes;
  ReleaseMenuKey(state);
}

}  // namespace therv_cryval
