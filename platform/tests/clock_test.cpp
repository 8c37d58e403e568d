/*
 * Checks the clocks on three points: time of day across midnight, the calendar of the virtual
 * clock, and where its block() jumps to. The virtual clock moves when a test advances it or
 * blocks, so the waits here take no real time and end at exact values. The real clock can only be
 * held to the form and range of its answers.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <limits>

namespace platform {
namespace {

TEST(ElapsedAcrossMidnight, CorrectsNegativeDifferencesByADay) {
  EXPECT_DOUBLE_EQ(ElapsedAcrossMidnight(100.0, 125.5), 25.5);
  // The plain difference is 0.3 - 86399.8 = -86399.5; a day of 86400 s added gives 0.5.
  EXPECT_NEAR(ElapsedAcrossMidnight(86399.8, 0.3), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(ElapsedAcrossMidnight(5.0, 5.0), 0.0);
}

TEST(VirtualClock, WrapsTimeOfDayAndDateAtMidnight) {
  VirtualClock clock(86399.0, 2026, 12, 31);
  EXPECT_EQ(clock.dateText(), "12-31-2026");
  EXPECT_EQ(clock.timeText(), "23:59:59");
  // 86399 + 1.5 = 86400.5, half a second into the next day, which here also turns the month and
  // the year.
  clock.advanceBy(1.5);
  EXPECT_NEAR(clock.secondsSinceMidnight(), 0.5, 1e-9);
  EXPECT_EQ(clock.dateText(), "01-01-2027");
  EXPECT_EQ(clock.timeText(), "00:00:00");
  clock.advanceBy(-10);  // never backwards
  // now() counts on from the clock's start and does not wrap at midnight as the time of day does.
  EXPECT_NEAR(clock.now(), 1.5, 1e-9);
}

TEST(VirtualClock, LeapDay) {
  VirtualClock clock(86000.0, 2028, 2, 28);
  clock.advanceBy(1000);
  EXPECT_EQ(clock.dateText(), "02-29-2028");
}

// A source with a fixed due moment. pump() leaves it unchanged, so it stays due once the clock has
// reached it.
class Due : public WakeSource {
 public:
  explicit Due(std::optional<Instant> t) : t_(t) {}
  void pump() override {}
  std::optional<Instant> nextDue() const override { return t_; }

 private:
  std::optional<Instant> t_;
};

TEST(VirtualClock, BlockJumpsToTheEarliestOfDeadlineAndSources) {
  VirtualClock clock(0);
  Due a(3.0), b(7.0), none(std::nullopt);
  clock.block(10.0, {&b, &none, &a});
  EXPECT_DOUBLE_EQ(clock.now(), 3.0);
  clock.block(5.0, {&b});
  EXPECT_DOUBLE_EQ(clock.now(), 5.0);
  clock.block(kForever, {&b});
  EXPECT_DOUBLE_EQ(clock.now(), 7.0);
  // Something already due: no jump.
  clock.block(100.0, {&b});
  EXPECT_DOUBLE_EQ(clock.now(), 7.0);
}

TEST(VirtualClock, WaitingForeverOnNothingIsReported) {
  VirtualClock clock(0);
  Due none(std::nullopt);
  // With neither a deadline nor a scheduled source, virtual time has nowhere to jump, so the wait
  // ends in an exception instead of hanging.
  EXPECT_THROW(clock.block(kForever, {&none}), WaitForever);
}

// A wait computed from an outside value (a delay of 1E30 s from a settings file, a NaN) is a
// wait for ever: what is scheduled still comes, and with nothing scheduled it is reported.
TEST(VirtualClock, DeadlinesBeyondItsReachAreNone) {
  VirtualClock clock(0);
  Due byte(2.0), none(std::nullopt);
  for (Instant deadline : {1e30, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_THROW(clock.block(deadline, {&none}), WaitForever) << deadline;
  }
  clock.block(1e30, {&byte});
  EXPECT_DOUBLE_EQ(clock.now(), 2.0);
  EXPECT_EQ(VirtualClock::ToMicros(1e30), VirtualClock::ToMicros(kForever));
  EXPECT_EQ(VirtualClock::ToMicros(std::numeric_limits<double>::quiet_NaN()),
            VirtualClock::ToMicros(kForever));
  // Only the far future counts as for ever; a far past deadline must stay in the past.
  EXPECT_LT(VirtualClock::ToMicros(-1e30), 0);
}

TEST(VirtualClock, DeadlineAndScheduledByteMeetExactly) {
  VirtualClock clock(0);
  clock.advanceTo(0.123457);
  Instant t0 = clock.now();
  Due byte(t0 + 25.0);
  clock.block(t0 + 25.0, {&byte});
  EXPECT_EQ(VirtualClock::ToMicros(clock.now()), VirtualClock::ToMicros(t0 + 25.0));
}

TEST(RealClock, TextsHaveTheirForms) {
  RealClock clock;
  std::string date = clock.dateText(), time = clock.timeText();
  ASSERT_EQ(date.size(), 10u);
  EXPECT_EQ(date[2], '-');
  EXPECT_EQ(date[5], '-');
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  double s = clock.secondsSinceMidnight();
  EXPECT_GE(s, 0);
  EXPECT_LT(s, 86400);
}

}  // namespace
}  // namespace platform
