#pragma once
// The files a calibration changes, as a test reads them back from the rig's directory: whole
// (to see that nothing changed), ROMIS.SAV's records, CALQMB4.SAV's rows and title; and the
// text of a screen row at a column.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration_file.h"
#include "core/tests/program_files.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/files.h"
#include "romis/tests/romis_files.h"
#include "romis/tests/romis_rig.h"

namespace romis::testing {

inline std::string Slurp(const std::string& path) {
  return ReadFile(path);
}

// The two files a calibration may change, byte for byte.
struct Files {
  std::string settings;
  std::string table;
  friend bool operator==(const Files&, const Files&) = default;
};
inline Files FilesOf(const RomisRig& rig) {
  return {Slurp(rig.file("ROMIS.SAV")), Slurp(rig.file("CALQMB4.SAV"))};
}

using core::testing::At;
using core::testing::Count;

// ROMIS.SAV record `n` as the file holds it.
inline float Record(const RomisRig& rig, int n) {
  return core::testing::SettingsRecordIn(rig.file("ROMIS.SAV"), n);
}

inline core::CalibrationTable Table(const RomisRig& rig) {
  return core::testing::CalibrationTableIn(rig.directory(), "CALQMB4.SAV", core::GainColumns::kTwo);
}

inline std::string TitleOf(const RomisRig& rig) {
  return core::testing::TitleLineOf(rig.file("CALQMB4.SAV"));
}

// A number as the screen shows it.
inline double Shown(const std::string& row, int column, std::size_t width) {
  return std::stod(At(row, column, width));
}

// The calibration standard in the coil and a holder that adds nothing: what the calibration
// finds is then the bridge's own gains and phase.
inline simulator::Config StandardInCoil() {
  simulator::Config c;
  c.load = simulator::Load::kStandard;
  c.holderBulk = 0;
  c.holderCosine = 0;
  c.holderSine = 0;
  // Enough noise to spread the converter's steps, so that their rounding averages out.
  c.noise = 5e-7;
  c.device = simulator::TemperatureDevice::kNone;
  return c;
}

}  // namespace romis::testing
