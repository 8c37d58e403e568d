#include "core/exchange.h"

#include "core/console.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/runtime_error.h"

namespace core {

using platform::Events;
using platform::TrapState;

void ArmArrival(ProgramCore& core) {
  core.pc.events().setState(Events::SerialArrival(), TrapState::kOn);
}

void DisarmArrival(ProgramCore& core) {
  core.pc.events().setState(Events::SerialArrival(), TrapState::kOff);
}

void HandleComArrival(ProgramCore& core) {
  DisarmArrival(core);
  core.arrivalFlag = true;
}

namespace {

// Feeds `decoder` what has arrived until `done(decoder)` says it has finished (returning the
// outcome) or the limit passes; at most `room(decoder)` bytes a read, through `through`. A byte
// in error is dropped, or ends the read when `how` asks.
template <class Decoder, class Done, class Room>
ReadReply ReadInto(ProgramCore& core, Decoder& decoder, platform::Instant limit,
                   const LineReading& how, std::optional<char> through, Done done, Room room) {
  platform::Pc& pc = core.pc;
  ReadReply result;
  for (;;) {
    // The first byte wakes the read as it comes; the rest of a reply of known length is slept
    // through until it can be there. Bytes already waiting (a read stops at a byte in error)
    // are taken first: what completes the reply may be among them.
    const std::size_t have = decoder.bytes().size();
    if (have > 0 && how.expected > have && pc.serial().waiting() == 0) {
      pc.awaitSerialBytes(limit, how.expected - have);
    }
    const bool waiting = pc.waitUntil(limit, [&] { return pc.serial().waiting() > 0; });
    if (!waiting) break;
    const platform::SerialPort::Taken taken = pc.serial().take(room(decoder), through);
    for (const char byte : taken.bytes) {
      decoder.feed(byte);
      if (std::optional<ReadOutcome> outcome = done(decoder)) {
        result.outcome = *outcome;
        result.bytes = decoder.bytes();
        return result;
      }
    }
    if (taken.lineError && how.readErrorsEndTheRead) {
      result.outcome = ReadOutcome::kReadError;
      result.bytes = decoder.bytes();
      return result;
    }
    // Bytes that keep coming do not stop the clock.
    if (!platform::IsDue(pc.clock().now(), limit)) break;
  }
  result.outcome = ReadOutcome::kTimedOut;
  result.bytes = decoder.bytes();
  return result;
}

}  // namespace

ReadReply ReadReplyLine(ProgramCore& core, platform::Instant limit, const LineReading& how) {
  measurement::ReplyLineDecoder decoder(how.longest);
  return ReadInto(
      core, decoder, limit, how, '\n',
      [](const measurement::ReplyLineDecoder& d) -> std::optional<ReadOutcome> {
        switch (d.status()) {
          case measurement::ReplyLineDecoder::Status::kComplete:
            return ReadOutcome::kComplete;
          case measurement::ReplyLineDecoder::Status::kTooLong:
            return ReadOutcome::kTooLong;
          case measurement::ReplyLineDecoder::Status::kNeedMore:
            break;
        }
        return std::nullopt;
      },
      [&](const measurement::ReplyLineDecoder& d) {
        return how.longest > d.bytes().size() ? how.longest - d.bytes().size() : 1;
      });
}

ReadReply ReadFixedReply(ProgramCore& core, std::size_t length, platform::Instant limit,
                         const LineReading& how) {
  measurement::FixedReplyDecoder decoder(length);
  LineReading fixed = how;
  fixed.expected = length;
  return ReadInto(
      core, decoder, limit, fixed, std::nullopt,
      [](const measurement::FixedReplyDecoder& d) -> std::optional<ReadOutcome> {
        if (d.complete()) return ReadOutcome::kComplete;
        return std::nullopt;
      },
      [length](const measurement::FixedReplyDecoder& d) {
        return length > d.bytes().size() ? length - d.bytes().size() : 1;
      });
}

void Send(ProgramCore& core, const SentCommand& sent) {
  platform::SerialPort& line = core.pc.serial();
  line.write(measurement::Encode(sent.command));
  if (sent.command.code == measurement::Command::kHeating) {
    measurement::WaitSeconds(core.lib, core.profile.exchange.heatingDigitsPause);
    line.write(sent.digits);
    core.lastHeatingDigits = sent.digits;
  }
}

std::string ReplyWithoutTerminators(std::string_view line) {
  return std::string(line.substr(0, line.size() >= 2 ? line.size() - 2 : 0));
}

namespace {

void Log(ProgramCore& core, std::string_view event) {
  if (core.profile.exchange.log != nullptr) core.profile.exchange.log(core, event);
}

// After a read error in a reply line: the bridge stopped if it was measuring, the line drained,
// the retry logged. False once they came too often.
bool PrepareRetry(ProgramCore& core, const SentCommand& awaited) {
  const ReadErrorRetry& retry = core.profile.exchange.readErrors;
  core.readErrorsInARow += 1;
  if (awaited.command.code == measurement::Command::kBulk) {
    core.pc.serial().write(
        measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
    measurement::WaitSeconds(core.lib, static_cast<float>(retry.stopPause));
  }
  measurement::WaitSeconds(core.lib, static_cast<float>(retry.pause));
  measurement::DrainSerialInput(core.lib);
  Log(core, "-> New Cmd " + awaited.text());
  if (core.readErrorsInARow > retry.allowed) {
    Log(core, "Execution failed");
    return false;
  }
  return true;
}

}  // namespace

ReplyLine ReceiveReplyLine(ProgramCore& core, const SentCommand& awaited, double limit) {
  const ExchangeProfile& profile = core.profile.exchange;
  // Any length is a reply here; a line that runs on past the longest the bridge sends is taken
  // as it stands rather than waited on.
  const LineReading how{profile.readErrors.resend, measurement::kLongestReplyLine};
  ReplyLine line;
  const KeyHold reading(core, profile.heldWhileReading);
  for (;;) {
    const ReadReply reply = ReadReplyLine(core, core.pc.clock().now() + limit, how);
    line.bytes = reply.bytes;
    switch (reply.outcome) {
      case ReadOutcome::kComplete:
        line.outcome = ReplyLine::Outcome::kComplete;
        line.reply = ReplyWithoutTerminators(reply.bytes);
        core.readErrorsInARow = 0;
        return line;
      case ReadOutcome::kTooLong:
        line.outcome = ReplyLine::Outcome::kComplete;
        line.reply = reply.bytes;
        core.readErrorsInARow = 0;
        return line;
      case ReadOutcome::kTimedOut:
        // Logged at the moment the reply was missed, before an end switches the heater off.
        Log(core, "No message received for Cmd " + awaited.text());
        line.outcome = ReplyLine::Outcome::kNoMessage;
        return line;
      case ReadOutcome::kReadError:
        if (!PrepareRetry(core, awaited)) {
          line.outcome = ReplyLine::Outcome::kRetriesExhausted;
          return line;
        }
        Send(core, awaited);
        break;
    }
  }
}

ReadReply ReceiveFixedReply(ProgramCore& core, std::size_t length, double limit) {
  const KeyHold reading(core, core.profile.exchange.heldWhileReading);
  return ReadFixedReply(core, length, core.pc.clock().now() + limit, LineReading{true});
}

namespace {

void ReceiveBlock(ProgramCore& core, ExchangeResult& result) {
  const ExchangeProfile& profile = core.profile.exchange;
  if (profile.firstByte == ExchangeProfile::FirstByte::kArrivalEvent) DisarmArrival(core);
  if (result.outcome == ExchangeResult::Outcome::kBulkBlock) {
    if (profile.bulkHeaderOnRow1) {
      platform::Screen& screen = core.pc.screen();
      screen.locate(1, 1);
      screen.print(result.reply.lastReplyText + std::string(20, ' '));
    }
    result.bulk = measurement::ReceiveBulkResult(core.lib, profile.blocks);
    result.range = result.bulk.range;
    core.lastBulk = result.bulk;
    return;
  }
  std::int16_t restart = 0;
  measurement::ReceiveAnisotropyBlock(core.lib, profile.samplesPerRevolution,
                                      profile.revolutionsPerRange, result.samples,
                                      result.blockScale, restart, result.range);
}

// Shows and classifies a complete reply line, and reads the block that follows a block header.
void TakeReply(ProgramCore& core, ExchangeResult& result) {
  using Outcome = ExchangeResult::Outcome;
  const ExchangeProfile& profile = core.profile.exchange;
  if (profile.showOnStatusLine) ShowOnStatusLine(core.lib, 60, result.reply.text);
  core.lastReplyText = result.reply.lastReplyText;

  switch (result.reply.kind) {
    case measurement::ReplyKind::kStatus:
      result.outcome = Outcome::kStatus;
      return;
    case measurement::ReplyKind::kZeroingError:
      if (profile.showOnStatusLine) ShowOnStatusLine(core.lib, 60, result.reply.text, 16, 7);
      result.outcome = Outcome::kZeroingError;
      return;
    case measurement::ReplyKind::kBadCooling:
      result.outcome = Outcome::kBadCooling;
      return;
    case measurement::ReplyKind::kErrorReply:
      result.outcome = Outcome::kErrorReply;
      return;
    case measurement::ReplyKind::kBulkBlock:
      result.outcome = Outcome::kBulkBlock;
      ReceiveBlock(core, result);
      return;
    case measurement::ReplyKind::kAnisotropyBlock:
      result.outcome = Outcome::kAnisotropyBlock;
      ReceiveBlock(core, result);
      return;
    case measurement::ReplyKind::kIllegal:
      result.outcome = Outcome::kIllegal;
      return;
  }
}

// Collects the reply line once its first byte has been noticed.
void ReadBridgeMessage(ProgramCore& core, ExchangeResult& result) {
  using Outcome = ExchangeResult::Outcome;
  const ExchangeProfile& profile = core.profile.exchange;
  const ReadReply line = ReadReplyLine(core, core.pc.clock().now() + profile.lineLimit);
  result.line = line.bytes;
  if (line.outcome == ReadOutcome::kTimedOut) {
    result.outcome = Outcome::kNoTermination;
    return;
  }
  result.reply =
      measurement::DecodeStatusMessage(line.bytes, profile.statusList, profile.anisotropyBlocks);
  if (line.outcome == ReadOutcome::kTooLong || !result.reply.lengthRight) {
    result.outcome = Outcome::kWrongLength;
    return;
  }
  TakeReply(core, result);
}

// The polled exchange's reply: a line of any length within the command's limit.
void ReadPolledReply(ProgramCore& core, const SentCommand& sent, double timeout,
                     ExchangeResult& result) {
  const ExchangeProfile& profile = core.profile.exchange;
  const ReplyLine line = ReceiveReplyLine(core, sent, timeout);
  result.line = line.bytes;
  switch (line.outcome) {
    case ReplyLine::Outcome::kComplete:
      break;
    case ReplyLine::Outcome::kNoMessage:
      result.outcome = ExchangeResult::Outcome::kNoMessage;
      return;
    case ReplyLine::Outcome::kRetriesExhausted:
      result.outcome = ExchangeResult::Outcome::kRetriesExhausted;
      return;
  }
  result.reply.lengthRight = true;
  result.reply.text = line.reply;
  result.reply.lastReplyText = line.reply;
  result.reply.lastReplyText.erase(result.reply.lastReplyText.find_last_not_of(' ') + 1);
  result.reply.kind = measurement::ClassifyReply(result.reply.lastReplyText, profile.statusList,
                                                 profile.anisotropyBlocks, profile.errorReplies);
  TakeReply(core, result);
}

}  // namespace

ExchangeResult SendCommandAndWait(ProgramCore& core, const SentCommand& command, bool measuring) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  const platform::CursorPosition cursor = screen.cursor();
  const ExchangeProfile& profile = core.profile.exchange;
  const bool onArrival = profile.firstByte == ExchangeProfile::FirstByte::kArrivalEvent;
  const double timeout = profile.timeouts.of(command.command.code, measuring);
  ExchangeResult result;

  if (onArrival) {
    // The flag is cleared after the drain and the event armed again: a byte drained here (a
    // late "** STOP" after an abandon's "S") fires the event during the drain, and neither that
    // nor its disarming may carry over to this command.
    ArmArrival(core);
    measurement::DrainSerialInput(core.lib);
    core.arrivalFlag = false;
    ArmArrival(core);
  } else {
    measurement::DrainSerialInput(core.lib);
  }

  // Cleared however the exchange ends, also when an abandon key leaves it.
  struct Pending {
    bool& flag;
    explicit Pending(bool& f) : flag(f) { flag = true; }
    ~Pending() { flag = false; }
  } pending(core.commandPending);
  const double t0 = pc.clock().secondsSinceMidnight();
  Send(core, command);
  if (!onArrival) {
    ReadPolledReply(core, command, timeout, result);
    if (profile.restoreCursor) screen.locate(cursor.row, cursor.column);
    return result;
  }
  if (!pc.waitFor(timeout, [&] { return core.arrivalFlag; })) {
    result.outcome = ExchangeResult::Outcome::kNoMessage;
    return result;
  }
  core.executionTime =
      static_cast<float>(platform::ElapsedAcrossMidnight(t0, pc.clock().secondsSinceMidnight()));
  result.executionTime = core.executionTime;
  ReadBridgeMessage(core, result);
  ArmArrival(core);
  if (profile.restoreCursor) screen.locate(cursor.row, cursor.column);
  return result;
}

ExchangeResult SendCommandAndWait(ProgramCore& core, const measurement::BridgeCommand& command,
                                  bool measuring) {
  return SendCommandAndWait(core, SentCommand{command, {}}, measuring);
}

}  // namespace core
