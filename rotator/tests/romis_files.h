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
#include "rotator/tests/romis_rig.h"

namespace rotator::testing {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) {
  return std::ifstream(path).good();
}

// The lines of a text, each ended by CR LF (a last line without one is not counted).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// One record of ROMIS.SAV replaced (calibration_files.h reads them).
inline void PutRecord(const RomisRig& rig, int n, float value, const char* label) {
  platform::Files files(rig.directory());
  files.openRandom(3, "ROMIS.SAV", measurement::kSettingsRecordLength,
                   platform::RandomOpen::kMustExist);
  files.putRecord(3, n, measurement::EncodeSettingsRecord(value, label));
  files.close(3);
}

}  // namespace rotator::testing
