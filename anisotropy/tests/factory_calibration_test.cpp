// The shared factory field calibration on a virtual PC whose far end confirms every field: the
// actual fields from the readings, what each step leaves in the table (potentiometer value,
// gain, ratio, flag) for the program's writer, the two programs' layouts and where their factory
// mode ends, and the runs that write nothing: no reading at 300 A/m, a result that is not a
// number, a field the bridge refused.

#include "anisotropy/factory_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/tests/virtual_pc.h"

namespace anisotropy {
namespace {

using platform::testing::VirtualPc;

TEST(ActualFields, ReadingsAgainstTheOneAt300) {
  StepValues readings{};
  for (int k = 1; k <= core::kFieldSteps; ++k) readings[k] = 0.01f * core::NominalField(k) * 1.07f;
  readings[7] = readings[core::kReferenceStep] / 2;  // half the reading: 150, whatever the step
  const std::optional<StepValues> fields = ActualFields(readings);
  ASSERT_TRUE(fields);
  EXPECT_EQ((*fields)[core::kReferenceStep], 300);  // exactly
  EXPECT_EQ((*fields)[7], 150);
  for (int k : {1, 5, 14, 15, 21}) EXPECT_NEAR((*fields)[k], core::NominalField(k), 1e-4f) << k;

  struct Case {
    const char* what;
    int step;
    float reading;
  } refused[] = {
      {"zero at 300 A/m", core::kReferenceStep, 0},
      {"NaN at 300 A/m", core::kReferenceStep, std::numeric_limits<float>::quiet_NaN()},
      {"infinite at 300 A/m", core::kReferenceStep, std::numeric_limits<float>::infinity()},
      {"NaN at 2 A/m", 1, std::numeric_limits<float>::quiet_NaN()},
      {"overflowing field", 21, std::numeric_limits<float>::max()},
  };
  for (const Case& c : refused) {
    StepValues r = readings;
    r[c.step] = c.reading;
    EXPECT_FALSE(ActualFields(r)) << c.what;
  }
}

TEST(AllFinite, EveryWrittenNumberOfEveryRow) {
  core::CalibrationTable t;
  for (int k = 1; k <= core::kFieldSteps; ++k) t[k] = {1, core::NominalField(k), 1, 1, 'F'};
  EXPECT_TRUE(core::AllFinite(t, core::GainColumns::kTwo));
  t[21].anisotropyGain = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(core::AllFinite(t, core::GainColumns::kTwo));
  EXPECT_TRUE(core::AllFinite(t, core::GainColumns::kOne));  // a column the file does not have
  t[3].field = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(core::AllFinite(t, core::GainColumns::kOne));
}

// A factory table as the standard gives it: every step's field times its gain is 300 times the
// reference gain.
core::CalibrationTable FactoryTable(float referenceGain) {
  core::CalibrationTable t;
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    const float field = core::NominalField(k);
    const float gain = referenceGain * 300 / field;
    t[k] = {core::PotentiometerValue(field), field, gain, gain, 'F'};
  }
  return t;
}

// The window the run is held to, against the step rating at 300 A/m written out by hand: the
// reference gains 0.75 to 1.25, every field at least 1 A/m, every row within its masks.
TEST(FactoryTableRefusal, TheReferenceStepsRatingEveryFieldAndTheMasks) {
  struct Case {
    const char* what;
    std::function<void(core::CalibrationTable&)> change;
    core::GainColumns columns;
    std::string refusal;  // empty: written
  } cases[] = {
      {"the standard's table", [](core::CalibrationTable&) {}, core::GainColumns::kTwo, ""},
      {"the lowest reference gain", [](core::CalibrationTable& t) { t = FactoryTable(0.75f); },
       core::GainColumns::kTwo, ""},
      {"the highest reference gain", [](core::CalibrationTable& t) { t = FactoryTable(1.25f); },
       core::GainColumns::kOne, ""},
      {"the empty coil", [](core::CalibrationTable& t) { t = FactoryTable(1191488.4f); },
       core::GainColumns::kOne, "Gain at 300 A/m 1191488, not 0.75 to 1.25"},
      {"the holder", [](core::CalibrationTable& t) { t = FactoryTable(-1334.7f); },
       core::GainColumns::kTwo, "GainB at 300 A/m -1334.7, not 0.75 to 1.25"},
      {"a specimen", [](core::CalibrationTable& t) { t = FactoryTable(3.9f); },
       core::GainColumns::kOne, "Gain at 300 A/m 3.9, not 0.75 to 1.25"},
      {"a hair below", [](core::CalibrationTable& t) { t = FactoryTable(0.7499f); },
       core::GainColumns::kOne, "Gain at 300 A/m .7499, not 0.75 to 1.25"},
      {"a hair above", [](core::CalibrationTable& t) { t = FactoryTable(1.2501f); },
       core::GainColumns::kTwo, "GainB at 300 A/m 1.2501, not 0.75 to 1.25"},
      {"the rotating measurement of no standard",
       [](core::CalibrationTable& t) { t[core::kReferenceStep].anisotropyGain = 15.3f; },
       core::GainColumns::kTwo, "GainA at 300 A/m 15.3, not 0.75 to 1.25"},
      {"an anisotropy gain the file has not",
       [](core::CalibrationTable& t) { t[core::kReferenceStep].anisotropyGain = 15.3f; },
       core::GainColumns::kOne, ""},
      {"a step whose field is below 1 A/m", [](core::CalibrationTable& t) { t[3].field = 0.99f; },
       core::GainColumns::kOne, "step 3: field .99 A/m, below 1 A/m"},
      {"a step read with the other sign", [](core::CalibrationTable& t) { t[6].field = -2.5f; },
       core::GainColumns::kTwo, "step 6: field -2.5 A/m, below 1 A/m"},
      {"a step at 1 A/m", [](core::CalibrationTable& t) { t[1].field = 1; },
       core::GainColumns::kTwo, ""},
      {"a field too wide for its mask", [](core::CalibrationTable& t) { t[21].field = 123456.7f; },
       core::GainColumns::kOne, "step 21: a value too wide for the table"},
      {"a gain too wide for its mask", [](core::CalibrationTable& t) { t[2].bulkGain = 1500; },
       core::GainColumns::kOne, "step 2: a value too wide for the table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core::CalibrationTable t = FactoryTable(1.0f);
    c.change(t);
    EXPECT_EQ(FactoryTableRefusal(t, c.columns).value_or(""), c.refusal);
  }
}

// The far end: "** FIELD SET" to every field command, or the refusal to the n-th; the bytes of
// the fields in the order they came.
class FieldResponder : public platform::WakeSource {
 public:
  FieldResponder(VirtualPc& v, int refuse) : v_(v), refuse_(refuse) { v.pc.addSource(*this); }
  ~FieldResponder() override { v_.pc.removeSource(*this); }
  void pump() override {
    const auto& written = v_.device.written;
    while (seen_ < written.size()) {
      if (written[seen_].first != 'F') {
        ++seen_;
        continue;
      }
      if (seen_ + 1 >= written.size()) return;
      pots.push_back(static_cast<std::uint8_t>(written[seen_ + 1].first));
      const std::string text =
          static_cast<int>(pots.size()) == refuse_ ? "** STOP" : "** FIELD SET";
      v_.device.send(v_.clock.now() + 0.02, text + std::string(17 - text.size(), ' ') + "\r\n");
      seen_ += 2;
    }
  }
  std::vector<int> pots;

 private:
  VirtualPc& v_;
  int refuse_;
  std::size_t seen_ = 0;
};

AnisotropyProfile RotatorLayout() {
  AnisotropyProfile p;
  p.field.refused = "** STOP";
  return p;
}

// The manual-position program's table: other columns and masks, no "R" after the steps, and the
// factory mode over once the last step is measured.
AnisotropyProfile ManualPositionLayout() {
  AnisotropyProfile p = RotatorLayout();
  FactoryCalibrationProfile& f = p.service.factory;
  f.title = "FACTORY CALIBRATION : ";
  f.head = " N  d.p. Hapx.  H[A/m]    Bulk       ";
  f.highHead = f.head;
  f.highHeadColumn = 43;
  f.highColumn = 43;
  f.stepMask = "##  ###  ###.#";
  f.lowFieldColumn = 17;
  f.highFieldColumn = 59;
  f.autoRangeAfterStep = false;
  f.modeEndsBeforeFields = true;
  return p;
}

constexpr float kStandard = 3e-3f;

// The standard's reading with gain 1 at a step: in proportion to the field, with a gain of 1 at
// every step, except where the test says otherwise.
float Reading(int step) {
  return 1e-5f * core::NominalField(step);
}

struct FactoryRig {
  explicit FactoryRig(const AnisotropyProfile& theProfile, int refuse = 0)
      : profile(theProfile), core(v.pc, profile), responder(v, refuse) {
    v.pc.openSerial(1);
    for (int k = 1; k <= core::kFieldSteps; ++k) {
      core.table[k] = {core::PotentiometerValue(core::NominalField(k)), core::NominalField(k), 1, 1,
                       'U'};
    }
    core.currentField = 100;
    core.fieldStep = 14;
    steps.standard = kStandard;
    steps.measureBulk = [this] {
      ++bulkMeasurements;
      EXPECT_EQ(core.lib.bulkGain, 1);
      EXPECT_EQ(core.factoryMode, -1);  // the potentiometer check is off at every step
      return reading(core.fieldStep);
    };
    steps.autoRange = [this] { ++autoRanges; };
    steps.writable = [this](const FactoryRun&) { return writable; };
    steps.write = [this](const FactoryRun& run) {
      ++writes;
      written = core.table;
      ratios = run.ratios;
      modeAtWrite = core.factoryMode;
    };
    steps.load = [this] {
      ++loads;
      modeAtLoad = core.factoryMode;
    };
  }
  FactoryOutcome go() {
    const FactoryOutcome outcome = RunFactoryFieldCalibration(core, steps);
    shown = v.screenText();
    return outcome;
  }

  AnisotropyProfile profile;
  VirtualPc v;
  AnisotropyProgram core;
  FieldResponder responder;
  FactoryCalibrationSteps steps;
  std::function<float(int)> reading = Reading;
  bool writable = true;
  int bulkMeasurements = 0, autoRanges = 0, writes = 0, loads = 0;
  float modeAtWrite = 1, modeAtLoad = 1;
  core::CalibrationTable written;
  StepValues ratios{};
  std::string shown;
};

std::string At(const std::string& row, int column, std::size_t width) {
  return row.size() >= static_cast<std::size_t>(column) ? row.substr(column - 1, width) : "";
}

TEST(FactoryFieldCalibration, EveryStepsValuesGoToTheWriter) {
  FactoryRig r(RotatorLayout());
  r.reading = [](int step) {
    return step == 7 ? Reading(core::kReferenceStep) / 2 : Reading(step);
  };
  ASSERT_EQ(r.go(), FactoryOutcome::kWritten) << r.shown;
  EXPECT_EQ(r.bulkMeasurements, core::kFieldSteps);
  EXPECT_EQ(r.writes, 1);
  EXPECT_EQ(r.loads, 1);
  EXPECT_EQ(r.core.factoryMode, 0);

  // The fields in the steps' order, then 300 A/m again.
  std::vector<int> pots;
  for (int k = 1; k <= core::kFieldSteps; ++k)
    pots.push_back(static_cast<int>(core::PotentiometerValue(core::NominalField(k))));
  pots.push_back(150);
  EXPECT_EQ(r.responder.pots, pots);
  EXPECT_EQ(r.core.currentField, 300);
  EXPECT_EQ(r.core.previousField, 300);

  const core::CalibrationTable& t = r.written;
  EXPECT_EQ(t[1].potentiometer, 0);
  EXPECT_EQ(t[5].potentiometer, 4);
  EXPECT_EQ(t[core::kReferenceStep].potentiometer, 150);
  EXPECT_EQ(t[21].potentiometer, 226);
  EXPECT_EQ(t[core::kReferenceStep].field, 300);
  EXPECT_EQ(t[7].field, 150);
  for (int k = 1; k <= core::kFieldSteps; ++k) {
    SCOPED_TRACE(k);
    const float reading = k == 7 ? Reading(core::kReferenceStep) / 2 : Reading(k);
    EXPECT_FLOAT_EQ(t[k].factoryBulkReading, 1000 * reading);
    EXPECT_FLOAT_EQ(t[k].bulkGain, kStandard / (reading + 1e-8f));
    // Rated with the field the step had before the run: a gain of 1 passes, step 7's does not.
    EXPECT_FLOAT_EQ(r.ratios[k], core::NominalField(k) * t[k].bulkGain / 300);
    EXPECT_EQ(t[k].flag, k == 7 ? 'N' : 'F');
    if (k != 7) {
      EXPECT_NEAR(t[k].field, core::NominalField(k), 1e-4f * core::NominalField(k));
    }
  }
}

TEST(FactoryFieldCalibration, EachProgramsLayoutAndWhereItsFactoryModeEnds) {
  struct Case {
    const char* what;
    AnisotropyProfile profile;
    int autoRanges;
    float modeAtWrite;
    // Step 18's line among the high fields with its actual field under "H[A/m]", and step 2's.
    std::string step18, step2;
  } cases[] = {
      {"rotator", RotatorLayout(), 1 + core::kFieldSteps, -1, "   18  150  300.0   300.0    3.00",
       "    2    1    4.4     4.0    0.04"},
      {"manual position", ManualPositionLayout(), 1, 0, "18  150  300.0   300.0    3.00",
       " 2    1    4.4     4.0    0.04"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    FactoryRig r(c.profile);
    ASSERT_EQ(r.go(), FactoryOutcome::kWritten) << r.shown;
    EXPECT_EQ(r.autoRanges, c.autoRanges);
    EXPECT_EQ(r.modeAtWrite, c.modeAtWrite);
    EXPECT_EQ(r.modeAtLoad, c.modeAtWrite);
    EXPECT_EQ(r.core.factoryMode, 0);
    const FactoryCalibrationProfile& f = c.profile.service.factory;
    EXPECT_EQ(At(r.v.row(3), 1, f.title.size() + 10), std::string(f.title) + "01-15-2026");
    EXPECT_EQ(At(r.v.row(5), 1, f.head.size()), f.head);
    EXPECT_EQ(At(r.v.row(5), f.highHeadColumn, f.highHead.size()),
              std::string(f.highHead).substr(0, r.v.row(5).size() - f.highHeadColumn + 1));
    EXPECT_EQ(At(r.v.row(10), f.highColumn, c.step18.size()), c.step18);
    EXPECT_EQ(At(r.v.row(8), 1, c.step2.size()), c.step2);
    EXPECT_EQ(At(r.v.row(20), f.lowFieldColumn, 6), " 100.0");  // step 14
    EXPECT_EQ(At(r.v.row(13), f.highFieldColumn, 6), " 450.0");
  }
}

TEST(FactoryFieldCalibration, ARunThatCannotBeWrittenWritesNothingAndSaysSo) {
  struct Case {
    const char* what;
    int refuse;
    bool writable;
    std::function<float(int)> reading;
    FactoryOutcome outcome;
    std::string message;
  } cases[] = {
      {"zero at 300 A/m", 0, true,
       [](int k) { return k == core::kReferenceStep ? 0.0f : Reading(k); },
       FactoryOutcome::kNoReferenceReading, "no reading of the standard at 300 A/m"},
      {"NaN at 300 A/m", 0, true,
       [](int k) {
         return k == core::kReferenceStep ? std::numeric_limits<float>::quiet_NaN() : Reading(k);
       },
       FactoryOutcome::kNoReferenceReading, "no reading of the standard at 300 A/m"},
      {"NaN at 20 A/m", 0, true,
       [](int k) { return k == 6 ? std::numeric_limits<float>::quiet_NaN() : Reading(k); },
       FactoryOutcome::kNotANumber, "a result is not a number"},
      {"the writer's own values", 0, false, Reading, FactoryOutcome::kNotANumber,
       "a result is not a number"},
      {"a refused field", 4, true, Reading, FactoryOutcome::kFieldRefused,
       "the bridge refused a field"},
      // Something else than the standard in the coil: a specimen reading 4 times the standard,
      // the holder reading the other way, the standard left out at 6 A/m.
      {"a specimen", 0, true, [](int k) { return 4 * Reading(k); }, FactoryOutcome::kNotPlausible,
       "Gain at 300 A/m .2499998, not 0.75 to 1.25"},
      {"the holder", 0, true, [](int k) { return -1e-3f * Reading(k); },
       FactoryOutcome::kNotPlausible, "Gain at 300 A/m -1003.344, not 0.75 to 1.25"},
      {"nothing at 6 A/m", 0, true, [](int k) { return k == 3 ? 1e-9f : Reading(k); },
       FactoryOutcome::kNotPlausible, "step 3: field .0001 A/m, below 1 A/m"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    FactoryRig r(RotatorLayout(), c.refuse);
    r.writable = c.writable;
    r.reading = c.reading;
    const core::CalibrationTable before = r.core.table;
    ASSERT_EQ(r.go(), c.outcome);
    EXPECT_EQ(r.writes, 0);
    EXPECT_EQ(r.loads, 1);
    EXPECT_EQ(r.core.factoryMode, 0);
    EXPECT_NE(r.shown.find("** Calibration data not saved: " + c.message), std::string::npos)
        << r.shown;
    // No field that is not a number was put into the table.
    for (int k = 1; k <= core::kFieldSteps; ++k)
      EXPECT_TRUE(std::isfinite(r.core.table[k].field)) << k;
    if (c.outcome == FactoryOutcome::kNoReferenceReading) {
      for (int k = 1; k <= core::kFieldSteps; ++k)
        EXPECT_EQ(r.core.table[k].field, before[k].field);
    }
    if (c.outcome == FactoryOutcome::kFieldRefused) {
      // Nothing measured from the refused step on: the step the program kept is not measured
      // again as though it were the refused one; the reference field is asked for at once.
      EXPECT_EQ(r.bulkMeasurements, c.refuse - 1);
      EXPECT_EQ(r.core.table[c.refuse - 1].factoryBulkReading, 1000 * Reading(c.refuse - 1));
      EXPECT_EQ(r.responder.pots.back(), 150);
      EXPECT_EQ(r.responder.pots.size(), static_cast<std::size_t>(c.refuse + 1));
    }
  }
}

}  // namespace
}  // namespace anisotropy
