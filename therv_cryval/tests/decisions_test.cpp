// The decisions of the furnace and cryostat programs, from tables: how a reply is taken, what the
// cooling test makes of a reply, the answers the run-parameter screen keeps, the change point,
// the sensor law against its closed form.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/tests/virtual_pc.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/run_parameters.h"
#include "therv_cryval/settings.h"
#include "therv_cryval/startup.h"
#include "therv_cryval/state.h"
#include "therv_cryval/temperature_reading.h"

namespace therv_cryval {
namespace {

TEST(TemperatureReplies, AreTakenByTheProgramsStatusList) {
  const std::string_view therv = ThervProfile().program.exchange.statusList;
  const std::string_view cryval = CryvalProfile().program.exchange.statusList;
  const struct {
    const char* reply;
    ReplyStatus therv;
    ReplyStatus cryval;
  } cases[] = {
      {"** STOP", ReplyStatus::kAccepted, ReplyStatus::kAccepted},
      {"** COOL", ReplyStatus::kAccepted, ReplyStatus::kAccepted},
      {"", ReplyStatus::kAccepted, ReplyStatus::kAccepted},
      {"** HX-3 READY", ReplyStatus::kAccepted, ReplyStatus::kAccepted},
      {"** Cool test ON", ReplyStatus::kAccepted, ReplyStatus::kIllegal},
      {"** Cool test OFF", ReplyStatus::kIllegal, ReplyStatus::kAccepted},
      {"E8 BAD COOLING", ReplyStatus::kBadCooling, ReplyStatus::kBadCooling},
      {"E7 ZEROING ERROR", ReplyStatus::kZeroingError, ReplyStatus::kZeroingError},
      {"E3 ANYTHING", ReplyStatus::kErrorReply, ReplyStatus::kErrorReply},
      {"** BULK", ReplyStatus::kBulk, ReplyStatus::kBulk},
      {"** ANISO", ReplyStatus::kIllegal, ReplyStatus::kIllegal},
      {"xx junk", ReplyStatus::kIllegal, ReplyStatus::kIllegal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyReplyStatus(c.reply, therv), c.therv) << c.reply;
    EXPECT_EQ(ClassifyReplyStatus(c.reply, cryval), c.cryval) << c.reply;
  }
  EXPECT_EQ(ReplyWithoutTerminators("** STOP          \r\n"), "** STOP          ");
  EXPECT_EQ(ReplyWithoutTerminators("\r\n"), "");
  EXPECT_EQ(ReplyWithoutTerminators("\n"), "");
  EXPECT_EQ(SentCommand::Heating("0040").text(), "H0040");
  EXPECT_EQ(SentCommand::Of(measurement::Command::kCoolTestOn).text(), "XC1");
}

TEST(TemperatureReplies, AreShownAtAFatalEndAsPrintableTextThatFitsItsRow) {
  const struct {
    std::string reply;
    std::size_t columns;
    std::string shown;
  } cases[] = {
      {"xx junk", 36, "xx junk"},
      {"", 36, ""},
      {"** BULK          \r", 36, "** BULK          <CR>"},
      {std::string("E3\0\x07\x1b\x7f\n", 7), 54, "E3<NUL><BEL><ESC><DEL><LF>"},
      {"\xdb\xb0 glyphs", 36, "\xdb\xb0 glyphs"},  // bytes that print as themselves
      // Too long: as much as fits, whole names only, and how many bytes came.
      {std::string(60, 'x'), 54, std::string(40, 'x') + "... (60 bytes)"},
      {std::string(36, 'x'), 36, std::string(36, 'x')},
      {std::string(37, 'x'), 36, std::string(22, 'x') + "... (37 bytes)"},
      {"** BULK          \r\x01\x02\x03\x04\x05", 36, "** BULK          <CR>... (23 bytes)"},
      {std::string(19, 'x') + "\r\r\r\r\r", 36, std::string(19, 'x') + "... (24 bytes)"},
  };
  for (const auto& c : cases) {
    const std::string shown = ShownReply(c.reply, c.columns);
    EXPECT_EQ(shown, c.shown) << c.reply;
    EXPECT_LE(shown.size(), c.columns) << c.reply;
  }
  // However long and whatever its bytes, nothing that moves the cursor.
  std::string block;
  for (int n = 0; n < 812; ++n) block.push_back(static_cast<char>(n * 7));
  const std::string shown = ShownReply(block, kFatalLineColumns);
  EXPECT_LE(shown.size(), kFatalLineColumns);
  EXPECT_EQ(shown.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
  EXPECT_TRUE(shown.ends_with("... (812 bytes)")) << shown;
}

TEST(TemperatureReplies, TimeLimitsPerCommand) {
  const measurement::ReplyTimeouts& therv = ThervProfile().program.exchange.timeouts;
  const measurement::ReplyTimeouts& cryval = CryvalProfile().program.exchange.timeouts;
  EXPECT_EQ(therv.of(measurement::Command::kZero), 20);
  EXPECT_EQ(therv.of(measurement::Command::kBulk), 20);
  EXPECT_EQ(therv.of(measurement::Command::kFurnaceInit), 20);
  EXPECT_EQ(therv.of(measurement::Command::kCoolTestOn), 15);
  EXPECT_EQ(cryval.of(measurement::Command::kCoolTestOff), 5);
  EXPECT_EQ(cryval.of(measurement::Command::kBulk), 20);
}

TEST(TemperatureCoolingTest, CountsRepliesInARow) {
  using R = CoolingReply;
  using V = CoolingVerdict;
  const struct {
    const char* what;
    std::vector<R> replies;
    float pointCount;
    V last;
    CoolingCounts counts;
  } cases[] = {
      {"two OK pass", {R::kOk, R::kOk}, 0, V::kPassed, {2, 0}},
      {"a bad one starts again", {R::kOk, R::kBad, R::kOk, R::kOk}, 0, V::kPassed, {2, 0}},
      {"one OK goes on", {R::kBad, R::kOk}, 0, V::kNextPass, {1, 0}},
      {"any other reply passes", {R::kOther}, 0, V::kPassed, {0, 0}},
      {"a bad reply once points exist is fatal", {R::kBad}, 1, V::kFatal, {0, 1}},
  };
  for (const auto& c : cases) {
    CoolingCounts counts;
    V verdict = V::kNextPass;
    for (R r : c.replies) verdict = CountCoolingReply(counts, r, c.pointCount);
    EXPECT_EQ(verdict, c.last) << c.what;
    EXPECT_EQ(counts.ok, c.counts.ok) << c.what;
    EXPECT_EQ(counts.bad, c.counts.bad) << c.what;
  }
  // 300 bad replies keep the test going; the 301st fails it; an OK one between starts again.
  CoolingCounts counts;
  for (int n = 1; n <= 300; ++n) ASSERT_EQ(CountCoolingReply(counts, R::kBad, 0), V::kNextPass);
  CountCoolingReply(counts, R::kOk, 0);
  for (int n = 1; n <= 300; ++n) ASSERT_EQ(CountCoolingReply(counts, R::kBad, 0), V::kNextPass);
  EXPECT_EQ(CountCoolingReply(counts, R::kBad, 0), V::kFailed);
}

TEST(TemperatureRunParameters, AnswersKeptOrRefused) {
  using I = std::optional<std::int16_t>;
  const std::int16_t none = -999;
  const auto v = [&](I i) { return i ? *i : none; };
  // THERV, Tmax limit 800 (record 15 = 8).
  EXPECT_EQ(v(ThervTmax(0, 700, 800)), 700);  // empty: kept
  EXPECT_EQ(v(ThervTmax(800, 700, 800)), 800);
  EXPECT_EQ(v(ThervTmax(801, 700, 800)), none);
  EXPECT_EQ(v(ThervTmax(49, 700, 800)), none);
  EXPECT_EQ(v(ThervTmax(1e6f, 700, 800)), none);  // beyond any 16-bit number
  EXPECT_EQ(v(ThervTmin(100, 40, 100)), none);    // not below Tmax
  EXPECT_EQ(v(ThervTmin(100, 40, 101)), 100);
  EXPECT_EQ(v(ThervTmin(39, 40, 700)), none);
  EXPECT_EQ(v(HeatingRate(0, 2)), 2);
  EXPECT_EQ(v(HeatingRate(5, 2)), none);
  EXPECT_EQ(v(ChangePoint(680, 500, 40, 700)), 680);  // Tmax - 20 is accepted
  EXPECT_EQ(v(ChangePoint(681, 500, 40, 700)), none);
  EXPECT_EQ(v(ChangePoint(40, 500, 40, 700)), none);  // Tmin itself is not
  EXPECT_EQ(v(LingerTime("", 7)), 7);
  EXPECT_EQ(v(LingerTime("0", 7)), 0);
  EXPECT_EQ(v(LingerTime("21", 7)), none);
  // CRYVAL: 0 is an answer; -10 to 40.
  EXPECT_EQ(v(CryvalTmax("0", 20)), 0);
  EXPECT_EQ(v(CryvalTmax("", 20)), 20);
  EXPECT_EQ(v(CryvalTmax("41", 20)), none);
  EXPECT_EQ(v(CryvalTmax("-11", 20)), none);
  EXPECT_TRUE(AxisLimitsAccepted(-1e-3f, 1e-3f));
  EXPECT_FALSE(AxisLimitsAccepted(1e-3f, -1e-3f));  // upside down, though the sum is 0
  EXPECT_FALSE(AxisLimitsAccepted(1e-3f, 1e-3f));
  EXPECT_TRUE(AxisLimitsAccepted(0, 0));
  EXPECT_FALSE(AxisLimitsAccepted(2e-3f, 1e-3f));
  EXPECT_EQ(FieldLimitsText(" to "), "2 to 450");
}

TEST(TemperatureRunParameters, ChangePointIsSeventyPerCentOfTheSpan) {
  EXPECT_EQ(DefaultChangePoint(40, 700), 500);  // 10 x N(50.2)
  EXPECT_EQ(DefaultChangePoint(40, 100), 80);   // 10 x N(8.2)
  EXPECT_EQ(DefaultChangePoint(100, 800), 590);
}

TEST(TemperatureSensor, TheLawIsSolvedAsItsClosedFormSays) {
  // THERV's law is a quadratic: T = (-A + sqrt(A^2 - 4 B (1 - x / R0))) / (2 B), in double.
  const SensorConstants furnace{100, 3.9083e-3f, -5.775e-7f, 0};
  for (double t : {-50.0, 0.0, 25.0, 300.0, 560.0, 800.0}) {
    const double x = 100 * (1 + 3.9083e-3 * t - 5.775e-7 * t * t);
    const std::optional<float> solved = SolveSensorLaw(static_cast<float>(x), furnace, false);
    ASSERT_TRUE(solved) << t;
    EXPECT_NEAR(*solved, t, 0.02) << t;
  }
  // CRYVAL's law with its C term, down to liquid nitrogen, checked by putting T back.
  const SensorConstants cryostat{100, 3.9083e-3f, -5.775e-7f, -4.183e-12f};
  for (double t : {-196.0, -150.0, -10.0, 40.0}) {
    const double x =
        100 * (1 + 3.9083e-3 * t - 5.775e-7 * t * t - 4.183e-12 * (t - 100) * t * t * t);
    const std::optional<float> solved = SolveSensorLaw(static_cast<float>(x), cryostat, true);
    ASSERT_TRUE(solved) << t;
    EXPECT_NEAR(*solved, t, 0.05) << t;
  }
  // Constants no sensor has: no solution instead of a loop without end.
  EXPECT_FALSE(SolveSensorLaw(120, SensorConstants{100, 0, 0, 0}, false));
  EXPECT_FALSE(SolveSensorLaw(50, SensorConstants{100, 3.9e-3f, 1, 0}, false));
  EXPECT_EQ(SensorReadingOf("01097            "), 1097.0f);
  EXPECT_EQ(SensorReadingOf("1 097"), 1097.0f);  // blanks ignored, five characters
  EXPECT_EQ(SensorReadingOf("0109712"), 1097.0f);
  EXPECT_EQ(SensorReadingOf("** STOP"), 0.0f);
}

TEST(TemperatureState, TheFieldIsThreeHundredAtStepEighteenFromTheStart) {
  platform::testing::VirtualPc v;
  TemperatureState state(v.pc, ThervProfile());
  EXPECT_EQ(state.currentField, 300);
  EXPECT_EQ(state.fieldStep, 18);
}

}  // namespace
}  // namespace therv_cryval
