// Reading what has arrived in one call, and sleeping through the serial line's readiness until
// the bytes a reader expects can be there, on the virtual clock against a far end that says when
// its bytes are due (as the simulated bridge does). The real line's figures are
// bench/serial_wakeups.cpp's.

#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/serial.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

using testing::VirtualPc;

TEST(SerialTake, TakesWhatHasArrivedUpToALineFeedOrAByteInError) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t errorAt;  // SIZE_MAX: none
    std::size_t n;
    // The byte that ends the take early; it is itself part of what is taken.
    std::optional<char> through;
    std::string taken;
    bool lineError;
    // What waiting() gives afterwards. The byte in error is used up by the take but not returned:
    // with the error at 3, "abc" is taken, 'd' is gone and "ef" makes 2 left.
    std::size_t left;
  } cases[] = {
      {"all of it", "abcdef", SIZE_MAX, 10, std::nullopt, "abcdef", false, 0},
      {"as many as asked", "abcdef", SIZE_MAX, 4, std::nullopt, "abcd", false, 2},
      {"through the line feed", "** STOP\r\nxy", SIZE_MAX, 100, '\n', "** STOP\r\n", false, 2},
      {"up to the byte in error", "abcdef", 3, 10, std::nullopt, "abc", true, 2},
      {"the first byte in error", "abcdef", 0, 10, std::nullopt, "", true, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc v;
    SerialPort& port = v.pc.openSerial(1);
    for (std::size_t k = 0; k < c.bytes.size(); ++k) {
      // All bytes share the due time 1.0; the multimap keeps equal keys in the order of insertion,
      // so they arrive in the order of the string. With SIZE_MAX no index matches and no byte is
      // in error.
      v.device.replies.emplace(
          1.0, SerialDevice::Byte{static_cast<std::uint8_t>(c.bytes[k]), k == c.errorAt});
    }
    v.pc.waitFor(2.0);
    const SerialPort::Taken taken = port.take(c.n, c.through);
    EXPECT_EQ(taken.bytes, c.taken);
    EXPECT_EQ(taken.lineError, c.lineError);
    EXPECT_EQ(port.waiting(), c.left);
  }
}

TEST(SerialTake, AnOverflowIsReportedByTheNextTakeAsOneLostByte) {
  VirtualPc v;
  SerialPort& port = v.pc.openSerial(1);
  v.device.send(1.0, std::string(SerialPort::kReceiveBufferSize + 10, 'x'), 0.0);
  v.pc.waitFor(2.0);
  const SerialPort::Taken taken = port.take(100);
  EXPECT_TRUE(taken.lineError);
  EXPECT_EQ(port.waiting(), SerialPort::kReceiveBufferSize - 1);
  // The error was reported once and is over: the next take brings plain data again.
  EXPECT_EQ(port.take(100).bytes, std::string(100, 'x'));
}

// An open port whose far end can tell when its later bytes are due, which is what lets a wait
// sleep past the first of them.
struct Line {
  Line() {
    v.pc.openSerial(1);
    v.device.tellsWhenBytesAreDue = true;
  }
  VirtualPc v;
};

TEST(AwaitSerialBytes, SleepsUntilTheLastOfThemIsDueWithOneWakeUp) {
  Line l;
  l.v.device.send(1.0, std::string(802, 'w'));
  const std::uint64_t before = l.v.pc.wakeUps();
  l.v.pc.awaitSerialBytes(kForever, 802);
  EXPECT_EQ(l.v.pc.serial().waiting(), 802u);
  // The first byte is due at 1.0 and the 802nd 801 spacings later, at about 2.669. The comparison
  // has a tolerance because send() adds up the spacing byte by byte and gathers rounding.
  EXPECT_NEAR(l.v.clock.now(), 1.0 + 801.0 / 480, 1e-6);
  EXPECT_EQ(l.v.pc.wakeUps() - before, 1u);
}

TEST(AwaitSerialBytes, NeverWaitsPastItsDeadline) {
  Line l;
  l.v.device.send(1.0, std::string(802, 'w'));
  l.v.pc.awaitSerialBytes(2.0, 802);
  EXPECT_DOUBLE_EQ(l.v.clock.now(), 2.0);
  // Byte k (from 0) is due at 1.0 + k/480, so k = 0 to 480 have come by 2.0: 481 bytes, the last
  // one on the deadline itself.
  EXPECT_EQ(l.v.pc.serial().waiting(), 481u);  // what came by then is taken in
}

TEST(AwaitSerialBytes, KeysAndTheEndRequestStayLiveWhileItSleeps) {
  Line l;
  l.v.device.send(1.0, std::string(802, 'w'));
  double ranAt = -1;
  l.v.pc.events().bind(Events::FunctionKey(5), [&] { ranAt = l.v.clock.now(); });
  l.v.pc.events().setState(Events::FunctionKey(5), TrapState::kOn);
  l.v.keys.at(1.5, KeyEvent::Function(5));
  l.v.pc.awaitSerialBytes(kForever, 802);
  // The handler ran in the middle of the wait, and the wait still went on to the full count.
  EXPECT_DOUBLE_EQ(ranAt, 1.5);
  EXPECT_EQ(l.v.pc.serial().waiting(), 802u);

  double endAt = -1;
  l.v.device.send(5.0, std::string(400, 'w'));
  l.v.pc.events().bind(Events::Termination(), [&] { endAt = l.v.clock.now(); });
  l.v.pc.events().setState(Events::Termination(), TrapState::kOn);
  l.v.keys.terminationAt(5.2);
  // The count includes what already waits: the 802 unread bytes and the 400 new ones make 1202.
  // The new ones run from 5.0 to about 5.83, so the request at 5.2 falls within the sleep.
  l.v.pc.awaitSerialBytes(kForever, 1202);
  EXPECT_DOUBLE_EQ(endAt, 5.2);
}

TEST(AwaitSerialBytes, AFarEndThatDoesNotSayWakesItForTheNextByte) {
  VirtualPc v;
  v.pc.openSerial(1);
  v.device.send(1.0, "abc");
  // Here byteDue() falls back to SerialDevice's own answer, so the wait ends with 1 byte although
  // 3 were asked for. A caller that needs them all has to wait again.
  v.pc.awaitSerialBytes(kForever, 3);
  EXPECT_EQ(v.pc.serial().waiting(), 1u);
  EXPECT_DOUBLE_EQ(v.clock.now(), 1.0);
}

TEST(AwaitSerialBytes, NotAllOnTheirWayReturnsWithTheFirstThatComes) {
  Line l;
  l.v.device.send(1.0, "abc");
  // Only 3 bytes are scheduled, so byteDue(19) has no answer and there is no last moment to sleep
  // to; the wait ends at 1.0 with 'a', before 'b' is due.
  l.v.pc.awaitSerialBytes(kForever, 19);
  EXPECT_EQ(l.v.pc.serial().waiting(), 1u);
  EXPECT_DOUBLE_EQ(l.v.clock.now(), 1.0);
}

}  // namespace
}  // namespace platform
