#pragma once
// A program core on a virtual PC for the tests of the calibration steps: every step of the table
// at its nominal field with the gain that makes it 300, flagged "U"; the reference step current.

#include "core/field.h"
#include "core/program_core.h"
#include "platform/screen.h"
#include "platform/tests/virtual_pc.h"

namespace core::testing {

struct CalibrationMachine {
  explicit CalibrationMachine(const ProgramProfile& profile = DefaultProfile())
      : core(v.pc, profile) {
    for (int i = 1; i <= kFieldSteps; ++i) {
      core.table[i].field = NominalField(i);
      core.table[i].bulkGain = 300 / core.table[i].field;
      core.table[i].flag = 'U';
    }
    core.fieldStep = kReferenceStep;
  }
  static const ProgramProfile& DefaultProfile() {
    static const ProgramProfile profile;
    return profile;
  }
  bool blinks(int row, int column) {
    return platform::BlinksIn(v.pc.screen().cell(row, column).attribute);
  }
  platform::testing::VirtualPc v;
  ProgramCore core;
};

}  // namespace core::testing
