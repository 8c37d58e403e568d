// The shared steps of the calibrations on a virtual PC: the step's rating and flag, and the gain
// cell's colour.

#include "core/calibration_steps.h"

#include <gtest/gtest.h>

#include <string>

#include "core/tests/calibration_machine.h"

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

}  // namespace
}  // namespace core
