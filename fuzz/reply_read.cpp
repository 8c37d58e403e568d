// The one read loop of every reply the programs read byte by byte (core/exchange
// ReadReplyLine and ReadFixedReply), on the simulated serial line and the virtual clock: bytes
// that arrive when the input says, some of them with a line error, a time limit, and the ways of
// reading the programs use (read errors ignored, or ending the read as the polled exchange of
// THERV and CRYVAL wants; the longest line; the fixed replies: the firmware reply and "XP1"'s
// single character). The outcome is the one the bytes give, as the description has it: the
// bytes that came by the limit, in order, an erroneous one dropped (or ending the read with what
// came before it); the line complete at its line feed, too long at the longest without one, the
// fixed reply complete at its length; otherwise timed out, however many bytes kept coming. The
// clock stands at the byte that completed the reply, or at the limit.
//
// Input: byte 0: bit 0 read errors end the read; bit 1 a fixed reply, bits 2-3 its length (1,
// 58, 17, 2) or, for a line, bit 2 the longest line of 19 instead of 128; byte 1: the limit,
// (2 n + 1) / 128 s. Then two bytes per byte on the line: the gap after the one before in
// 1/64 s (bits 0-6) with bit 7 a line error, and the byte.

#include <vector>

#include "core/exchange.h"
#include "core/program_core.h"
#include "fuzz/fuzz_check.h"
#include "platform/clock.h"
#include "platform/tests/virtual_pc.h"

namespace {

using core::ReadOutcome;

struct Arrival {
  double at;
  char byte;
  bool error;
};

const char* Name(ReadOutcome o) {
  switch (o) {
    case ReadOutcome::kComplete:
      return "complete";
    case ReadOutcome::kTimedOut:
      return "timed out";
    case ReadOutcome::kTooLong:
      return "too long";
    case ReadOutcome::kReadError:
      return "read error";
  }
  return "?";
}

struct Expected {
  ReadOutcome outcome = ReadOutcome::kTimedOut;
  std::string bytes;
  double clock = 0;
};

Expected Model(const std::vector<Arrival>& line, double limit, const core::LineReading& how,
               std::optional<std::size_t> fixedLength) {
  Expected e;
  e.clock = limit;
  for (const Arrival& a : line) {
    if (a.at > limit) break;
    if (a.error) {
      if (how.readErrorsEndTheRead) {
        e.outcome = ReadOutcome::kReadError;
        e.clock = a.at;
        return e;
      }
      continue;
    }
    e.bytes += a.byte;
    if (fixedLength) {
      if (e.bytes.size() >= *fixedLength) {
        e.outcome = ReadOutcome::kComplete;
        e.clock = a.at;
        return e;
      }
    } else if (a.byte == '\n') {
      e.outcome = ReadOutcome::kComplete;
      e.clock = a.at;
      return e;
    } else if (e.bytes.size() >= how.longest) {
      e.outcome = ReadOutcome::kTooLong;
      e.clock = a.at;
      return e;
    }
  }
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  core::LineReading how;
  how.readErrorsEndTheRead = (data[0] & 1) != 0;
  std::optional<std::size_t> fixedLength;
  if (data[0] & 2) {
    constexpr std::size_t kLengths[] = {1, measurement::kVersionReplyLength, 17, 2};
    fixedLength = kLengths[(data[0] >> 2) & 3];
  } else if (data[0] & 4) {
    how.longest = measurement::kStatusMessageLength;
  }

  platform::testing::VirtualPc v;
  v.pc.openSerial(1);
  const double start = v.clock.now();
  const double limit = start + (2.0 * data[1] + 1) / 128;
  std::vector<Arrival> line;
  double at = start;
  for (std::size_t k = 2; k + 1 < size; k += 2) {
    at += (data[k] & 0x7F) / 64.0;
    line.push_back({at, static_cast<char>(data[k + 1]), (data[k] & 0x80) != 0});
    v.device.replies.emplace(at, platform::SerialDevice::Byte{data[k + 1], line.back().error});
  }
  const Expected expected = Model(line, limit, how, fixedLength);

  const core::ProgramProfile profile;
  core::ProgramCore programCore(v.pc, profile);
  const core::ReadReply got = fixedLength
                                  ? core::ReadFixedReply(programCore, *fixedLength, limit, how)
                                  : core::ReadReplyLine(programCore, limit, how);
  FUZZ_CHECK(got.outcome == expected.outcome, std::string("the read ended ") + Name(got.outcome) +
                                                  ", not " + Name(expected.outcome) + " with " +
                                                  fuzz::Shown(got.bytes));
  FUZZ_CHECK(got.bytes == expected.bytes,
             "read " + fuzz::Shown(got.bytes) + ", not " + fuzz::Shown(expected.bytes));
  FUZZ_CHECK(std::fabs(v.clock.now() - expected.clock) < 1e-6,
             "the clock at " + std::to_string(v.clock.now() - start) + " s, not " +
                 std::to_string(expected.clock - start));
  return 0;
}
