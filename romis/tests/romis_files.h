#pragma once
// The files a scenario leaves in the rig's directory, read and written the way the tests look at
// them: whole files as bytes, CR LF lines, a record of ROMIS.SAV put in place.

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "measurement_library/tzani12/settings_records.h"
#include "platform/files.h"
#include "platform/tests/test_files.h"
#include "romis/tests/romis_rig.h"

namespace romis::testing {

using platform::testing::Exists;
using platform::testing::Lines;
using platform::testing::ReadFile;
using platform::testing::WriteFile;

// One record of ROMIS.SAV replaced (calibration_files.h reads them).
inline void PutRecord(const RomisRig& rig, int n, float value, const char* label) {
  platform::Files files(rig.directory());
  files.openRandom(3, "ROMIS.SAV", measurement::kSettingsRecordLength,
                   platform::RandomOpen::kMustExist);
  files.putRecord(3, n, measurement::EncodeSettingsRecord(value, label));
  files.close(3);
}

}  // namespace romis::testing
