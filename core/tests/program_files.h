#pragma once
// What the programs' scenario tests read back from a working directory the way a person looking
// at it would: a record of a settings file, the calibration table and its title line; and the
// small look-ups of the screen and the bridge's log they all make.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration_file.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/files.h"
#include "platform/tests/test_files.h"

namespace core::testing {

// Record `n` of the settings file at `path`, as the file holds it.
inline float SettingsRecordIn(const std::string& path, int n) {
  const std::string bytes = platform::testing::ReadFile(path);
  float value = 0;
  std::string label;
  EXPECT_TRUE(measurement::DecodeSettingsRecord(
      std::string_view(bytes).substr(static_cast<std::size_t>(n - 1) * 50, 50), value, label))
      << n;
  return value;
}

// The calibration table `name` of `directory` as the programs read it.
inline CalibrationTable CalibrationTableIn(const std::string& directory, std::string_view name,
                                           GainColumns columns) {
  platform::Files files(directory);
  CalibrationTable t;
  EXPECT_TRUE(ReadCalibrationFile(files, 7, name, columns, 1, t)) << name;
  return t;
}

// The first line of a text file, without its end.
inline std::string TitleLineOf(const std::string& path) {
  const std::string bytes = platform::testing::ReadFile(path);
  return bytes.substr(0, bytes.find('\r'));
}

// The text at `column` (1-based) of a row, `width` characters.
inline std::string At(const std::string& row, int column, std::size_t width) {
  const auto from = static_cast<std::size_t>(column - 1);
  return from < row.size() ? row.substr(from, width) : std::string();
}

// How often `command` was sent.
inline std::size_t Count(const std::vector<std::string>& commands, const std::string& command) {
  return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), command));
}

}  // namespace core::testing
