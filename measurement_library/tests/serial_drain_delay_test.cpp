/*
 * Checks how long the serial drain and the timed wait take, on a virtual clock that starts at 0,
 * so the bounds can be tight. The drain discards input until the line has been quiet for just over
 * a tenth of a second, and throws LineNeverQuiet when that does not happen within its limit. Most
 * drain tests use the scripted device of VirtualPc; the endless sender needs a device and a PC of
 * its own.
 */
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
  // Gaps of 0.05 s are shorter than the tenth that counts as quiet, so each byte restarts the
  // count. The last of the 40 comes at 39 * 0.05 = 1.95 s, and the drain ends just after 2.05 s.
  v.device.send(0.0, std::string(40, 'x'), 0.05);  // a byte every 0.05 s for 2 s
  DrainSerialInput(lib);
  EXPECT_EQ(v.pc.serial().waiting(), 0u);
  EXPECT_GT(v.clock.now(), 1.95 + 0.1);
  EXPECT_LT(v.clock.now(), 1.95 + 0.1001);
}

// A device on the line that sends junk without end, at the line's full rate.
class Babbler : public platform::SerialDevice {
 public:
  explicit Babbler(platform::Instant stopAt = platform::kForever) : stopAt_(stopAt) {}
  void receive(std::string_view, platform::Instant) override {}
  // No value means that nothing more will come; with the default stopAt_ that never happens.
  std::optional<platform::Instant> nextByteDue() const override {
    if (next_ >= stopAt_) return std::nullopt;
    return next_;
  }
  // Hands over the whole backlog up to now and moves next_ past it. If next_ stayed put, the same
  // byte would be due again and the loop would not end.
  std::vector<Byte> takeDue(platform::Instant now) override {
    std::vector<Byte> out;
    while (next_ < stopAt_ && platform::IsDue(next_, now)) {
      out.push_back(Byte{0xA5});
      // 480 bytes a second leaves gaps of about 0.002 s, far below a tenth.
      next_ += 1.0 / 480;
    }
    return out;
  }

 private:
  platform::Instant stopAt_;
  platform::Instant next_ = 0;
};

// A PC whose COM1 has the babbler at its far end.
struct BabblingLine {
  explicit BabblingLine(platform::Instant stopAt = platform::kForever)
      : babbler(stopAt),
        pc(v.clock, v.files, v.speaker, v.printer,
           [this](int) { return std::make_unique<platform::SimulatedPort>(v.clock, babbler); }),
        lib(pc) {
    pc.openSerial(1);
  }
  // Members are built in this order: pc uses the clock and files of v, its port uses babbler, and
  // lib uses pc. The port factory also captures this, so an object must stay where it was built.
  platform::testing::VirtualPc v;
  Babbler babbler;
  platform::Pc pc;
  Library lib;
};

TEST(DrainSerialInput, ALineThatNeverFallsQuietIsGivenUp) {
  BabblingLine line;
  EXPECT_THROW(DrainSerialInput(line.lib), LineNeverQuiet);
  EXPECT_GT(line.v.clock.now(), kDrainLimitSeconds);
  EXPECT_LT(line.v.clock.now(), kDrainLimitSeconds + 0.01);
  // Not one of the errors that a file or read-error handler takes.
  try {
    // The handler for RuntimeError stands first, so it would catch LineNeverQuiet if that were
    // ever derived from it.
    DrainSerialInput(line.lib);
    ADD_FAILURE() << "the drain returned";
  } catch (const platform::RuntimeError&) {
    ADD_FAILURE() << "taken for a run-time error";
  } catch (const LineNeverQuiet&) {
  }
}

// The longest burst the bridge sends, and more, still drains when it ends: 9 s, then quiet.
TEST(DrainSerialInput, ALongBurstThatEndsIsDrainedToTheEnd) {
  BabblingLine line(9.0);
  EXPECT_NO_THROW(DrainSerialInput(line.lib));
  EXPECT_EQ(line.pc.serial().waiting(), 0u);
  EXPECT_GT(line.v.clock.now(), 9.1);
  EXPECT_LT(line.v.clock.now(), 9.11);
}

TEST(DrainSerialInput, IgnoresReadErrors) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  v.pc.openSerial(1);
  // The faulty byte must be discarded like any other, without an exception reaching the caller.
  v.device.replies.emplace(0.01, platform::SerialDevice::Byte{'x', true});
  EXPECT_NO_THROW(DrainSerialInput(lib));
  EXPECT_EQ(v.pc.serial().waiting(), 0u);
}

// Starts 0.2 s before midnight, so a wait of 0.5 s ends at 0.3 s of the new day. A target of
// 86400.3 on the time of day would never be reached.
TEST(WaitSeconds, SpansMidnightByTheElapsedTime) {
  platform::testing::VirtualPc v(86399.8);
  Library lib(v.pc);
  WaitSeconds(lib, 0.5f);
  EXPECT_NEAR(v.clock.secondsSinceMidnight(), 0.3, 1e-5);
}

// The elapsed time must exceed the requested one: 0 already exceeds -1, but 0 does not exceed 0
// until the clock moves.
TEST(WaitSeconds, ZeroWaitsForTheClockAndNegativeReturnsAtOnce) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  WaitSeconds(lib, -1);
  EXPECT_EQ(v.clock.now(), 0.0);
  WaitSeconds(lib, 0);
  EXPECT_GT(v.clock.now(), 0.0);
}

// The trap fires at 1 s, inside the wait, and the wait still runs its full 2 s.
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
