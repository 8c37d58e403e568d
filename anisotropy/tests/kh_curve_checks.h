#pragma once
// What the k-H curve tests of the rotator and manual-position programs share: the curve's table
// on the screen read against the entry its .QB4 file received.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "anisotropy/bulk_records.h"
#include "core/field.h"

namespace anisotropy::testing {

// The rows of the first page in `dumps` (one line a row, as `dump` writes them).
inline std::vector<std::string> FirstDumpedPage(const std::string& dumps) {
  std::vector<std::string> rows;
  std::istringstream in(dumps);
  for (std::string line; rows.size() < 25 && std::getline(in, line);) rows.push_back(line);
  return rows;
}

// Every step of a curve measured whole: the field its screen line shows is the field of the
// file's line for that step, rounded to a whole number (the file holds it with one decimal).
// `entry` is the curve's entry, its three head lines first. Returns how many steps have a field
// more than half a unit off the one asked for, so that a caller can make sure the check meant
// something.
inline int ExpectCurveScreenShowsTheFileFields(const std::vector<std::string>& screen,
                                               const std::vector<std::string>& entry) {
  int offNominal = 0;
  EXPECT_GE(entry.size(), 3u + core::kFieldSteps);
  if (entry.size() < 3u + core::kFieldSteps) return 0;
  for (int step = 1; step <= core::kFieldSteps; ++step) {
    const std::string& line = entry[2 + static_cast<std::size_t>(step)];
    const double stored = std::stod(line.substr(0, 7));
    const ScreenPlace place = KHCurvePlace(step);
    const std::string& row = screen.at(static_cast<std::size_t>(place.row - 1));
    const std::string shown = row.substr(static_cast<std::size_t>(place.column - 1), 7);
    // A whole number at most half a unit from the stored field (a field of x.5 may go either way).
    const long field = std::atol(shown.c_str());
    EXPECT_LE(std::fabs(static_cast<double>(field) - stored), 0.5)
        << "step " << step << ": " << row << " / " << line;
    if (std::fabs(stored - core::NominalField(step)) > 0.5) {
      ++offNominal;
      EXPECT_NE(field, std::lround(core::NominalField(step))) << "step " << step << ": " << row;
    }
  }
  return offNominal;
}

}  // namespace anisotropy::testing
