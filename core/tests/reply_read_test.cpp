// The reply reads on a line whose far end says when its bytes are due: the first byte wakes the
// read as it comes, the rest of the reply is slept through until it can all be there, and the
// read ends exactly when it would byte by byte.

#include <gtest/gtest.h>

#include "core/exchange.h"
#include "core/program_core.h"
#include "platform/tests/virtual_pc.h"

namespace core {
namespace {

struct Line {
  Line() : core(v.pc, profile) {
    v.pc.openSerial(1);
    v.device.tellsWhenBytesAreDue = true;
  }
  platform::testing::VirtualPc v;
  ProgramProfile profile;
  ProgramCore core;
};

TEST(ReplyRead, AStatusLineTakesTwoWakeUpsAndEndsWithItsLineFeed) {
  const struct {
    const char* what;
    std::string bytes;
    ReadOutcome outcome;
  } cases[] = {
      {"a status line", "** END OF ZEROING\r\n", ReadOutcome::kComplete},
      {"a short line", "1\r\n", ReadOutcome::kComplete},
      {"a short line and a block behind it", std::string("** BULK\r\n") + std::string(40, 'w'),
       ReadOutcome::kComplete},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Line l;
    l.v.device.send(1.0, c.bytes);
    const std::uint64_t before = l.v.pc.wakeUps();
    const ReadReply reply = ReadReplyLine(l.core, 5.0);
    EXPECT_EQ(reply.outcome, c.outcome);
    const std::size_t lineFeed = c.bytes.find('\n');
    EXPECT_EQ(reply.bytes, c.bytes.substr(0, lineFeed + 1));
    EXPECT_LE(l.v.pc.wakeUps() - before, 3u);
    // The bytes behind the line are left for what reads them.
    EXPECT_EQ(l.v.pc.serial().waiting() + l.v.device.replies.size(), c.bytes.size() - lineFeed - 1);
  }
}

TEST(ReplyRead, TheLimitIsKeptWhileTheReadSleeps) {
  Line l;
  l.v.device.send(4.99, "** END OF ZEROING\r\n");  // its line feed comes after 5 s
  const ReadReply reply = ReadReplyLine(l.core, 5.0);
  EXPECT_EQ(reply.outcome, ReadOutcome::kTimedOut);
  EXPECT_DOUBLE_EQ(l.v.clock.now(), 5.0);
}

TEST(ReplyRead, AFixedReplyIsSleptThroughWhole) {
  Line l;
  l.v.device.send(1.0, std::string(58, 'v'));
  const std::uint64_t before = l.v.pc.wakeUps();
  const ReadReply reply = ReadFixedReply(l.core, 58, platform::kForever);
  EXPECT_EQ(reply.outcome, ReadOutcome::kComplete);
  EXPECT_EQ(reply.bytes, std::string(58, 'v'));
  EXPECT_NEAR(l.v.clock.now(), 1.0 + 57.0 / 480, 1e-6);
  EXPECT_LE(l.v.pc.wakeUps() - before, 2u);
}

// A byte in error stops a read with the rest of the line already waiting behind it: the read
// takes it at once and ends at the line feed that came with it, whether or not the far end says
// when its bytes are due, instead of sleeping towards the limit for bytes that will not come.
TEST(ReplyRead, BytesWaitingBehindAByteInErrorAreTakenAtOnce) {
  for (const bool tells : {false, true}) {
    SCOPED_TRACE(tells ? "the far end says when its bytes are due" : "it does not");
    Line l;
    l.v.device.tellsWhenBytesAreDue = tells;
    l.v.device.replies.emplace(1.0, platform::SerialDevice::Byte{'*'});
    l.v.device.replies.emplace(2.0, platform::SerialDevice::Byte{'x', true});
    l.v.device.replies.emplace(2.0, platform::SerialDevice::Byte{'1'});
    l.v.device.replies.emplace(2.0, platform::SerialDevice::Byte{'\n'});
    const ReadReply reply = ReadReplyLine(l.core, 5.0);
    EXPECT_EQ(reply.outcome, ReadOutcome::kComplete);
    EXPECT_EQ(reply.bytes, "*1\n");
    EXPECT_DOUBLE_EQ(l.v.clock.now(), 2.0);
  }
}

}  // namespace
}  // namespace core
