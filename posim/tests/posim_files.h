#pragma once
// The files POSIM's calibrations and service jobs change, as a test reads them back from the
// rig's directory: whole (to see that nothing changed), POSIM.SAV's records, CALQMB4M.SAV's rows
// and title, CALQMB4M.gnb's lines; the simulated bridge with the calibration standard in its
// coil; a fresh directory for an instrument the files know wrongly.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration_file.h"
#include "core/tests/program_files.h"
#include "platform/files.h"
#include "platform/tests/test_files.h"
#include "posim/seed.h"
#include "posim/tests/posim_rig.h"

namespace posim::testing {

using platform::testing::Exists;
using platform::testing::Lines;
using platform::testing::ReadFile;

// The files a calibration or service job may change, byte for byte ("" for one not there).
struct Files {
  std::string settings;
  std::string table;
  std::string gainReport;
  friend bool operator==(const Files&, const Files&) = default;
};
inline Files FilesOf(const PosimRig& rig) {
  return {ReadFile(rig.file("POSIM.SAV")), ReadFile(rig.file("CALQMB4M.SAV")),
          ReadFile(rig.file("CALQMB4M.gnb"))};
}

// POSIM.SAV record `n` as the file holds it.
inline float Record(const PosimRig& rig, int n) {
  return core::testing::SettingsRecordIn(rig.file("POSIM.SAV"), n);
}

inline core::CalibrationTable Table(const PosimRig& rig) {
  return core::testing::CalibrationTableIn(rig.directory(), "CALQMB4M.SAV",
                                           core::GainColumns::kOne);
}

inline std::string TitleOf(const PosimRig& rig) {
  return core::testing::TitleLineOf(rig.file("CALQMB4M.SAV"));
}

// The calibration standard in the coil, a holder that adds nothing, and enough noise to spread
// the converter's steps so that their rounding averages out: what a calibration finds is then
// the bridge's own gain.
inline simulator::Config StandardInCoil() {
  simulator::Config c;
  c.load = simulator::Load::kStandard;
  c.holderBulk = 0;
  c.noise = 5e-7;
  c.device = simulator::TemperatureDevice::kNone;
  return c;
}

// A fresh directory for an instrument whose files say something else than the bridge is.
inline void Reseed(const PosimRig& rig, const core::InstrumentConstants& constants) {
  platform::Files files(rig.directory());
  SeedPosimDirectory(files, constants);
}

// The ways a bulk reading fails, on the `occurrence`-th "B" of the run: a zeroing error, a reply
// that brings no block, a block that runs out of range.
struct FailedReading {
  const char* what;
  simulator::Fault fault;
};
inline std::vector<FailedReading> FailedReadingsOn(int occurrence) {
  simulator::Fault outOfRange = session::FaultOn("B", simulator::FaultKind::kErrorWord, occurrence);
  outOfRange.count = 100;
  outOfRange.word = -32768;
  return {{"a zeroing error", TextOn("B", occurrence, "E7 ZEROING ERROR")},
          {"a reply without a block", TextOn("B", occurrence, "** READY")},
          {"a block out of range", outOfRange}};
}

using core::testing::At;
using core::testing::Count;

}  // namespace posim::testing
