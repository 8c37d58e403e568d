#include <gtest/gtest.h>

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/tests/virtual_pc.h"

namespace measurement {
namespace {

TEST(DrainSerialInput, QuietLineReturnsJustAfterATenthOfASecond) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  v.pc.openSerial(1);
  DrainSerialInput(lib);
  EXPECT_GT(v.clock.now(), 0.1);
  EXPECT_LT(v.clock.now(), 0.1001);
}

TEST(DrainSerialInput, WaitsUntilTheSenderStopsAndDiscardsEverything) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  v.pc.openSerial(1);
  v.device.send(0.0, std::string(40, 'x'), 0.05);  // a byte every 0.05 s for 2 s
  DrainSerialInput(lib);
  EXPECT_EQ(v.pc.serial().waiting(), 0u);
  EXPECT_GT(v.clock.now(), 1.95 + 0.1);
  EXPECT_LT(v.clock.now(), 1.95 + 0.1001);
}

TEST(DrainSerialInput, IgnoresReadErrors) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  v.pc.openSerial(1);
  v.device.replies.emplace(0.01, platform::SerialDevice::Byte{'x', true});
  EXPECT_NO_THROW(DrainSerialInput(lib));
  EXPECT_EQ(v.pc.serial().waiting(), 0u);
}

TEST(WaitSeconds, SpansMidnightByTheElapsedTime) {
  platform::testing::VirtualPc v(86399.8);
  Library lib(v.pc);
  WaitSeconds(lib, 0.5f);
  EXPECT_NEAR(v.clock.secondsSinceMidnight(), 0.3, 1e-5);
}

TEST(WaitSeconds, ZeroWaitsForTheClockAndNegativeReturnsAtOnce) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  WaitSeconds(lib, -1);
  EXPECT_EQ(v.clock.now(), 0.0);
  WaitSeconds(lib, 0);
  EXPECT_GT(v.clock.now(), 0.0);
}

TEST(WaitSeconds, KeysAreServicedMeanwhile) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  int runs = 0;
  v.pc.events().bind(platform::Events::FunctionKey(8), [&] { ++runs; });
  v.pc.events().setState(platform::Events::FunctionKey(8), platform::TrapState::kOn);
  v.keys.at(1.0, platform::KeyEvent::Function(8));
  WaitSeconds(lib, 2);
  EXPECT_EQ(runs, 1);
  EXPECT_GT(v.clock.now(), 2.0);
}

}  // namespace
}  // namespace measurement
