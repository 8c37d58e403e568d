// The bridge behind the platform's in-process serial port: a program on the virtual clock sees
// its bytes arrive when they fall due, and a line error where the configuration puts one.

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/runtime_error.h"
#include "platform/serial.h"
#include "simulator/bridge.h"

namespace simulator {
namespace {

TEST(SimBridgeOnSimulatedPort, RepliesArriveWhenDue) {
  platform::VirtualClock clock(0.0);
  Bridge bridge;
  platform::SimulatedPort port(clock, bridge);
  port.write("e");
  clock.advanceTo(0.099);
  port.pump();
  EXPECT_EQ(port.waiting(), 0u);
  clock.advanceTo(*port.nextDue());
  port.pump();
  EXPECT_EQ(port.waiting(), 1u);
  clock.advanceBy(1);
  port.pump();
  EXPECT_EQ(port.read(19), "** BELT ENABLE   \r\n");
}

TEST(SimBridgeOnSimulatedPort, ALineErrorOnAReplyByteIsAReadError) {
  platform::VirtualClock clock(0.0);
  Bridge bridge(ParseConfig(R"({"faults": [{"command": "e", "kind": "readError", "byte": 3}]})"));
  platform::SimulatedPort port(clock, bridge);
  port.write("e");
  clock.advanceBy(1);
  port.pump();
  ASSERT_EQ(port.waiting(), 19u);
  EXPECT_EQ(port.read(2), "**");
  EXPECT_THROW(port.read(1), platform::SerialReadError);  // the byte is taken all the same
  EXPECT_EQ(port.read(16), "BELT ENABLE   \r\n");
}

}  // namespace
}  // namespace simulator
