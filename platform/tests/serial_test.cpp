/*
 * Tests the serial port against two far ends. A pseudo-terminal stands in for the device behind
 * PosixSerialPort: the test writes and reads the master side while the port under test holds the
 * slave path. The SimulatedPort tests use a scripted device on the virtual clock instead, where
 * bytes arrive only as the waits move time forward. In both, a line error takes one place among
 * the waiting bytes and surfaces as SerialReadError from the read that reaches it.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "platform/pc.h"
#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

std::string AllByteValues() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slavePath_ = ::ptsname(master_);
  }
  // A test that closes the master itself sets master_ to -1, so that this does not close the same
  // number a second time.
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }
  // Each round waits at most 5 seconds, and a timeout or hang-up returns what has come so far, so
  // a lost byte fails the comparison instead of hanging the test. The result can be longer than n,
  // since a read takes up to 512 bytes.
  std::string readMaster(std::size_t n) {
    std::string got;
    while (got.size() < n) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      char buf[512];
      ssize_t k = ::read(master_, buf, sizeof buf);
      if (k <= 0) break;
      got.append(buf, static_cast<std::size_t>(k));
    }
    return got;
  }

  int master_ = -1;
  std::string slavePath_;
};

TEST_F(PseudoTerminal, EveryByteValueCrossesUnchangedBothWays) {
  RealClock clock;
  testing::TempDir dir;
  Files files(dir.path);
  SilentSpeaker speaker;
  testing::StringPrinter printer;
  std::string path = slavePath_;
  Pc pc(clock, files, speaker, printer,
        [&](int) { return std::make_unique<PosixSerialPort>(path); });
  SerialPort& port = pc.openSerial(1);

  const std::string all = AllByteValues();
  // Line-discipline bytes (XON/XOFF, CR, LF, interrupt, erase) must all pass as data.
  ASSERT_EQ(::write(master_, all.data(), all.size()), 256);
  ASSERT_TRUE(pc.waitFor(5.0, [&] { return port.waiting() >= 256; }));
  EXPECT_EQ(port.read(256), all);

  port.write(all);
  EXPECT_EQ(readMaster(256), all);
}

TEST_F(PseudoTerminal, HangUpIsOneReadErrorAndTheDescriptorIsDropped) {
  PosixSerialPort port(slavePath_);
  ::close(master_);
  master_ = -1;
  port.pump();
  EXPECT_EQ(port.pollFd(), -1);
  ASSERT_EQ(port.waiting(), 1u);
  EXPECT_THROW(port.read(1), SerialReadError);
  // With the descriptor gone, a further pump must not queue a second error.
  port.pump();
  EXPECT_EQ(port.waiting(), 0u);
}

TEST(PosixSerialPort, MissingDeviceIsDeviceUnavailable) {
  try {
    PosixSerialPort port("/nonexistent/ttyS9");
    FAIL() << "opened a missing device";
  } catch (const FileError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kDeviceUnavailable);
  }
}

TEST(SerialDevicePath, EnvironmentNamesTheDevice) {
  ::unsetenv("COM2");
  EXPECT_EQ(SerialDevicePath(2), "/dev/ttyS1");
  ::setenv("COM2", "/dev/ttyUSB0", 1);
  EXPECT_EQ(SerialDevicePath(2), "/dev/ttyUSB0");
  ::unsetenv("COM2");
}

TEST(SimulatedPort, BytesComeInWhenDueAndErrorsAreReported) {
  testing::VirtualPc v;
  SerialPort& port = v.pc.openSerial(1);
  port.write("XV");
  EXPECT_EQ(v.device.writtenText(), "XV");
  v.device.send(1.0, "ab");
  // Put into replies directly because send() has no way to mark a byte as in error.
  v.device.replies.emplace(2.0, SerialDevice::Byte{'c', true});
  v.device.send(3.0, "d");

  v.pc.waitFor(1.001);  // 'b' follows 'a' one byte time (1/480 s) later
  EXPECT_EQ(port.waiting(), 1u);
  // The clock is now at 1.501, past 'b' at about 1.002; the read below asks for 5 and gets the 2
  // that are there.
  v.pc.waitFor(0.5);
  EXPECT_EQ(port.read(5), "ab");
  v.pc.waitFor(2.0);
  ASSERT_EQ(port.waiting(), 2u);
  EXPECT_THROW(port.read(1), SerialReadError);  // 'c' carried the line error
  EXPECT_EQ(port.read(1), "d");
}

TEST(SimulatedPort, OverflowLosesBytesAndTheNextReadReportsIt) {
  testing::VirtualPc v;
  SerialPort& port = v.pc.openSerial(1);
  // A spacing of 0 makes every byte due at 1.0, so the buffer gets no chance to be read in
  // between.
  v.device.send(1.0, std::string(SerialPort::kReceiveBufferSize + 10, 'x'), 0.0);
  v.pc.waitFor(2.0);
  EXPECT_EQ(port.waiting(), SerialPort::kReceiveBufferSize);
  EXPECT_THROW(port.read(1), SerialReadError);
  // The read that threw used up one place of the full buffer.
  EXPECT_EQ(port.waiting(), SerialPort::kReceiveBufferSize - 1);
}

}  // namespace
}  // namespace platform
