// The shared steps of the calibrations on a virtual PC: the step's rating and flag, the gain
// cell's colour, the one-gain calibration's lines.

#include "core/calibration_steps.h"

#include <gtest/gtest.h>

#include <string>

#include "core/tests/calibration_machine.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"

namespace core {
namespace {

using Machine = testing::CalibrationMachine;

TEST(RateCalibrationStep, SetsTheStepsFlagFromItsTableValues) {
  ProgramProfile temperature;
  temperature.calibration.ratedFlag = 'U';
  struct Case {
    float field, bulkGain, normalised;
    bool passes;
  } cases[] = {
      {300, 1, 1, true},          {300, 1, 0.75f, true},    {300, 1, 0.7499f, false},
      {300, 1, 1.25f, true},      {300, 1, 1.2501f, false}, {1.2f, 200, 0.8f, true},
      {1.2f, 201, 0.804f, false},  // the bulk gain counts in every rating
      {0.9f, 1, 1, false},
  };
  for (const ProgramProfile* profile :
       {&Machine::DefaultProfile(), static_cast<const ProgramProfile*>(&temperature)}) {
    for (const Case& c : cases) {
      Machine m(*profile);
      m.core.table[kReferenceStep].field = c.field;
      m.core.table[kReferenceStep].bulkGain = c.bulkGain;
      ToleranceTally tally;
      EXPECT_EQ(RateCalibrationStep(m.core, c.normalised, tally), c.passes) << c.normalised;
      EXPECT_EQ(tally.allWithinTolerance, c.passes);
      EXPECT_EQ(m.core.table[kReferenceStep].flag, c.passes ? profile->calibration.ratedFlag : 'N');
      EXPECT_EQ(m.core.table[kReferenceStep - 1].flag, 'U');  // only the current step
    }
  }
}

// The gain cell blinks when the step's rating fails or the gain in use leaves its window; it
// shows the value it is given with "#####.####" directly at the cursor.
TEST(PrintGainCell, BlinksForEitherFailure) {
  struct Case {
    float tableGain, inUse;
    bool within;
  } cases[] = {
      {1, 1.1f, true},      {1, 0.9f, true}, {1, 1.11f, false},
      {0.7f, 0.7f, false},  // window passes, rating (field 300 x 0.7 / 300) fails
      {1.25f, 1.25f, true},
  };
  for (const Case& c : cases) {
    Machine m;
    m.core.table[kReferenceStep].field = 300;
    m.core.table[kReferenceStep].bulkGain = 1;
    m.v.pc.screen().locate(9, 56);
    ToleranceTally tally;
    EXPECT_EQ(PrintGainCell(m.core, tally, c.tableGain, c.inUse, 12.5f), c.within) << c.inUse;
    EXPECT_EQ(tally.allWithinTolerance, c.within);
    EXPECT_EQ(m.v.row(9), std::string(55, ' ') + "   12.5000");
    EXPECT_EQ(m.blinks(9, 60), !c.within);
    EXPECT_EQ(m.v.pc.screen().foreground(), kWithinColour);
  }
}

// The standard read with gain 1 by the program's own measurement, and the gain in use as it was
// once the reading is in; OLD shows the standard with the table's gain, MEAS the reading with it
// (the new gain tested), NEW the reading with the new gain and the new gain.
TEST(CalibrateBulkGain, ReadsTheStandardWithGainOneAndShowsItsThreeLines) {
  Machine m;
  m.core.lib.bulkGain = 1.02f;
  m.v.pc.screen().locate(10, 1);
  const float standard = 1e-3f;
  const float reading = 1.05e-3f;
  float gainWhileReading = 0;
  const BulkGainCalibration c = CalibrateBulkGain(m.core, standard, 1, [&] {
    gainWhileReading = m.core.lib.bulkGain;
    return reading;
  });
  EXPECT_EQ(gainWhileReading, 1);
  EXPECT_EQ(m.core.lib.bulkGain, 1.02f);
  const float gain = standard / (reading + 1e-8f);
  EXPECT_EQ(c.gain, gain);
  EXPECT_TRUE(c.allWithinTolerance);
  const auto at = [&](int row, int column, const std::string& text) {
    return m.v.row(row).substr(static_cast<std::size_t>(column - 1), text.size()) == text;
  };
  struct Line {
    int row;
    std::string label;
    float bulk, gainShown;
  } lines[] = {
      {10, "OLD", standard, 1}, {12, "MEAS", reading, 1}, {14, "NEW", reading * gain, gain}};
  for (const Line& l : lines) {
    EXPECT_TRUE(at(l.row, 20, l.label)) << m.v.row(l.row);
    EXPECT_TRUE(at(l.row, 29, measurement::FormatEngineering(l.bulk, 4))) << m.v.row(l.row);
    EXPECT_TRUE(at(l.row, 44, platform::FormatUsing("#####.####", l.gainShown))) << m.v.row(l.row);
    EXPECT_FALSE(m.blinks(l.row, 44)) << l.label;
  }
}

}  // namespace
}  // namespace core
