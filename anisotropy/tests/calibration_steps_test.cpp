// The steps of the holder measurements on a virtual PC: the save questions' keys, and the
// holder series' table checked against a two-pass mean and standard deviation in double.

#include "anisotropy/calibration_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/calibration_steps.h"
#include "core/tests/calibration_machine.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/tests/virtual_pc.h"

namespace anisotropy {
namespace {

using Machine = core::testing::CalibrationMachine;
using platform::KeyEvent;

TEST(SaveQuestions, EnterConfirmsAndOnlyYOrNAnswer) {
  {
    Machine m;
    m.v.pc.pressKey(KeyEvent::Enter());  // typed ahead: dropped
    m.v.keys.at(1, KeyEvent::Character('x'));
    m.v.keys.at(2, KeyEvent::Escape());
    m.v.keys.at(3, KeyEvent::Enter());
    core::WaitForEnter(m.core, "--> Press <CR> to save calibration data");
    // The Enter at second 3 ends the wait; the keys at 1 and 2 and the Enter typed ahead do not.
    EXPECT_EQ(m.v.clock.now(), 3.0);
    EXPECT_EQ(m.v.row(1), "--> Press <CR> to save calibration data");
  }
  struct Case {
    std::vector<KeyEvent> keys;
    bool save;
    double at;
  } cases[] = {
      {{KeyEvent::Character('n')}, false, 1},
      {{KeyEvent::Character('Y')}, true, 1},
      {{KeyEvent::Enter(), KeyEvent::Function(9), KeyEvent::Character('j'),
        KeyEvent::Character('y')},
       true,
       4},
  };
  for (const Case& c : cases) {
    Machine m;
    // If this key were kept, the first case would save at second 0 instead of refusing at second
    // 1.
    m.v.pc.pressKey(KeyEvent::Character('y'));  // typed ahead: dropped
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      // The first key arrives at second 1, so the expected time equals the position of the
      // answering key: in the last case Enter, F9 and j are passed over and y answers at 4.
      m.v.keys.at(static_cast<double>(i + 1), c.keys[i]);
    }
    // The warning starts at the cursor's row, 18 here, and its further lines are expected at rows
    // 19 and 21.
    m.v.pc.screen().locate(18, 1);
    EXPECT_EQ(AskSaveSuspiciousData(m.core, "Holder data are suspicious !"), c.save);
    EXPECT_EQ(m.v.clock.now(), c.at);
    EXPECT_EQ(m.v.row(18), "Warning : Holder data are suspicious !");
    EXPECT_TRUE(m.blinks(18, 1));
    // "Warning : " takes ten columns, so column 11 is the first of the message, which must not
    // blink.
    EXPECT_FALSE(m.blinks(18, 11));
    EXPECT_EQ(m.v.row(19), "          Check if holder is empty, if necessary clean it.");
    EXPECT_EQ(m.v.row(21), "--> Save the data and complete this routine [y/n] ?");
    EXPECT_EQ(m.v.speaker.sounds().size(), 1u);
  }
  // A program that keeps typed-ahead keys takes them.
  core::ProgramProfile keeps;
  keeps.console.discardPendingKeys = false;
  Machine m(keeps);
  // No key is scheduled in this part, so the answer can only come from the one typed ahead, with
  // no time passing.
  m.v.pc.pressKey(KeyEvent::Character('y'));
  EXPECT_TRUE(AskSaveSuspiciousData(m.core, "Holder data are suspicious !"));
  EXPECT_EQ(m.v.clock.now(), 0.0);
}

double Mean(const std::vector<float>& x) {
  double s = 0;
  for (float v : x) s += v;
  return s / static_cast<double>(x.size());
}

// Works in double and divides by n - 1, so it needs at least two values. For the three readings
// below the mean is about -3.017e-6 and the deviation about 1.04e-7.
double TwoPassDeviation(const std::vector<float>& x) {
  const double mean = Mean(x);
  double squares = 0;
  for (float v : x) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(x.size() - 1));
}

TEST(MeasureHolderSeries, ThreeReadingsTheirMeanDeviationsAndScatter) {
  Machine m;
  const std::vector<float> values = {-3.1e-6f, -2.9e-6f, -3.05e-6f};
  const std::vector<float> drifts = {1e-9f, 2e-9f, 6e-9f};
  // Each call of the reading function takes the next pair; a fourth would read past the vectors,
  // and the count checked after the series shows that exactly three were made.
  std::size_t next = 0;
  const BulkReading mean = MeasureHolderSeries(m.core, [&] {
    m.v.pc.waitFor(4);  // a bulk measurement's time
    const BulkReading r{values[next], drifts[next]};
    ++next;
    return r;
  });
  EXPECT_EQ(next, 3u);
  // 1e-12 is about four steps of a single at this size.
  EXPECT_NEAR(mean.value, Mean(values), 1e-12);
  EXPECT_NEAR(mean.drift, Mean(drifts), 1e-15);
  using measurement::FormatEngineering;
  EXPECT_EQ(m.v.row(10), std::string(28, ' ') + "Susc" + std::string(12, ' ') + "Error" +
                             std::string(9, ' ') + "Drift");
  for (int i = 1; i <= 3; ++i) {
    const std::string row = m.v.pc.screen().rowText(11 + i);
    EXPECT_EQ(row.substr(13, 1), std::to_string(i));
    EXPECT_EQ(row.substr(24, 10), FormatEngineering(values[static_cast<std::size_t>(i - 1)], 4));
    // Taken from the returned mean in single precision; a mean in double could change the last
    // printed digit.
    const float deviation = values[static_cast<std::size_t>(i - 1)] - mean.value;
    EXPECT_EQ(row.substr(42, FormatEngineering(deviation, 2).size()),
              FormatEngineering(deviation, 2));
  }
  const std::string resulting = m.v.pc.screen().rowText(16);
  EXPECT_EQ(resulting.substr(4, 9), "Resulting");
  EXPECT_EQ(resulting.substr(24, 10), FormatEngineering(mean.value, 4));
  // The summary line shows the scatter of the readings in the column where their own lines show
  // the deviation from the mean.
  const std::string scatter = FormatEngineering(static_cast<float>(TwoPassDeviation(values)), 2);
  EXPECT_EQ(resulting.substr(42, scatter.size()), scatter);
  // Two tones half a second apart after the third reading, and the key line shown again.
  ASSERT_EQ(m.v.speaker.sounds().size(), 2u);
  EXPECT_DOUBLE_EQ(m.v.speaker.sounds()[0].hertz, 1000);
  EXPECT_NEAR(m.v.speaker.sounds()[1].at - m.v.speaker.sounds()[0].at, 0.5, 0.06);
  EXPECT_TRUE(m.v.pc.screen().keyLineShown());
}

}  // namespace
}  // namespace anisotropy
