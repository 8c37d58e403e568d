#pragma once
// Pictures compared with the reference PNGs committed in platform/display/headless/tests/data.
// With QMB_UPDATE_REFERENCES=1 in the environment the reference is written instead (then look at
// it before committing it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/display/headless/png.h"

namespace platform::testing {

inline std::string ReferencePath(const std::string& name) {
  return std::string(QMB_SOURCE_DIR) + "/platform/display/headless/tests/data/" + name;
}

inline void ExpectMatchesReference(const RgbImage& actual, const std::string& name) {
  const std::string path = ReferencePath(name);
  if (std::getenv("QMB_UPDATE_REFERENCES")) {
    WritePng(path, actual);
    GTEST_SKIP() << "wrote " << path;
  }
  RgbImage expected = ReadPng(path);
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  if (actual.rgb != expected.rgb) {
    const std::string failed =
        (std::filesystem::temp_directory_path() / ("actual-" + name)).string();
    WritePng(failed, actual);
    std::size_t first = 0;
    while (actual.rgb[first] == expected.rgb[first]) ++first;
    ADD_FAILURE() << name << " differs from the reference first at pixel ("
                  << (first / 3) % actual.width << ", " << (first / 3) / actual.width
                  << "); the picture is in " << failed;
  }
}

}  // namespace platform::testing
