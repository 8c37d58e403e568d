#include "core/exchange.h"

#include "core/console.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/tzani12/serial_drain.h"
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

bool ReadOneByte(ProgramCore& core, char& byte) {
  try {
    std::string b = core.pc.serial().read(1);
    if (b.empty()) return false;
    byte = b[0];
    return true;
  } catch (const platform::SerialReadError&) {
    return false;
  }
}

namespace {

// Feeds `decoder` byte by byte until `done(decoder)` says it has finished (returning the
// outcome) or the limit passes. A byte in error is dropped, or ends the read when `how` asks.
template <class Decoder, class Done>
ReadReply ReadInto(ProgramCore& core, Decoder& decoder, platform::Instant limit,
                   const LineReading& how, Done done) {
  platform::Pc& pc = core.pc;
  ReadReply result;
  for (;;) {
    const bool waiting = pc.waitUntil(limit, [&] { return pc.serial().waiting() > 0; });
    if (!waiting) break;
    char byte;
    if (ReadOneByte(core, byte)) {
      decoder.feed(byte);
      if (std::optional<ReadOutcome> outcome = done(decoder)) {
        result.outcome = *outcome;
        result.bytes = decoder.bytes();
        return result;
      }
    } else if (how.readErrorsEndTheRead) {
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
  return ReadInto(core, decoder, limit, how,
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
                  });
}

ReadReply ReadFixedReply(ProgramCore& core, std::size_t length, platform::Instant limit,
                         const LineReading& how) {
  measurement::FixedReplyDecoder decoder(length);
  return ReadInto(core, decoder, limit, how,
                  [](const measurement::FixedReplyDecoder& d) -> std::optional<ReadOutcome> {
                    if (d.complete()) return ReadOutcome::kComplete;
                    return std::nullopt;
                  });
}

namespace {

void ReceiveBlock(ProgramCore& core, ExchangeResult& result) {
  const ExchangeProfile& profile = core.profile.exchange;
  DisarmArrival(core);
  if (result.outcome == ExchangeResult::Outcome::kBulkBlock) {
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

// Collects and classifies the reply line once its first byte has been noticed.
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
  ShowOnStatusLine(core.lib, 60, result.reply.text);
  core.lastReplyText = result.reply.lastReplyText;

  switch (result.reply.kind) {
    case measurement::ReplyKind::kStatus:
      result.outcome = Outcome::kStatus;
      return;
    case measurement::ReplyKind::kZeroingError:
      ShowOnStatusLine(core.lib, 60, result.reply.text, 16, 7);
      result.outcome = Outcome::kZeroingError;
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

}  // namespace

ExchangeResult SendCommandAndWait(ProgramCore& core, const measurement::BridgeCommand& command,
                                  bool measuring) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  const platform::CursorPosition cursor = screen.cursor();
  const ExchangeProfile& profile = core.profile.exchange;
  const double timeout = profile.timeouts.of(command.code, measuring);
  ExchangeResult result;

  // The flag is cleared after the drain and the event armed again: a byte drained here (a
  // late "** STOP" after an abandon's "S") fires the event during the drain, and neither that
  // nor its disarming may carry over to this command.
  ArmArrival(core);
  measurement::DrainSerialInput(core.lib);
  core.arrivalFlag = false;
  ArmArrival(core);

  // Cleared however the exchange ends, also when an abandon key leaves it.
  struct Pending {
    bool& flag;
    explicit Pending(bool& f) : flag(f) { flag = true; }
    ~Pending() { flag = false; }
  } pending(core.commandPending);
  const double t0 = pc.clock().secondsSinceMidnight();
  pc.serial().write(measurement::Encode(command));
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

}  // namespace core
