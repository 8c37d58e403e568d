#pragma once
// Checks of a result page that the rotator and manual-position programs' tests share: the page
// against its committed copy, the numbers of a line, and the directions of a section against
// axes worked out in double precision by the test.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "anisotropy/result_page.h"
#include "measurement_library/tests/numerics_reference.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/tests/golden_file.h"

namespace anisotropy::testing {

namespace reference = measurement::reference;

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The page as committed in `path`: the page is what the operator reads and prints, so it is
// compared exactly (platform/tests/golden_file.h; QMB_UPDATE_GOLDEN=1 writes it anew).
inline void ExpectAsCommitted(const std::vector<std::string>& lines, const std::string& path) {
  platform::testing::ExpectGoldenFile(path, Joined(lines));
}

// The header of a synthetic specimen's page: oriented, azimuth and dip 0 (with P1 = P3 = 6 and
// P2 = P4 = 0 its geographic frame is its own), one tectonic system "F0" (the third angle derived
// from the first, reduced with P4 = 0), demagnetisation on.
inline ResultPageHeader SyntheticHeader(std::string name, std::string_view program,
                                        std::string_view version, float nominalVolume,
                                        float actualVolume) {
  ResultPageHeader h;
  h.specimenName = std::move(name);
  h.programName = program;
  h.version = version;
  SpecimenOrientation& o = h.orientation;
  o.oriented = true;
  o.systemCount = 1;
  o.systems[0] = {'F', '0', {40, 30, 310, 0}, 40};
  o.systems[1] = TectonicSystem::Cleared();
  h.parameters = {6, 0, 6, 0, 1, nominalVolume};
  h.holder = -3.0e-6f;
  h.actualVolume = actualVolume;
  return h;
}

// Five anisotropy factors: L, F, P, Pj, T.
inline measurement::FactorSelection SyntheticFactors() {
  measurement::FactorSelection factors;
  factors.count = 5;
  factors.numbers = {9, 13, 4, 2, 31, 0, 0, 0};
  factors.names = {"       L", "       F", "       P", "      Pj", "       T", "", "", ""};
  return factors;
}

// The numbers of a text, in order.
inline std::vector<float> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<float> values;
  for (float v; in >> v;) values.push_back(v);
  return values;
}

// Declinations and inclinations of the section that starts with `label`.
inline std::pair<std::vector<float>, std::vector<float>> Directions(
    const std::vector<std::string>& page, const std::string& label) {
  for (std::size_t i = 0; i + 1 < page.size(); ++i) {
    if (page[i].rfind(label, 0) == 0 && page[i].size() > 14 && page[i][10] == 'D') {
      std::vector<float> d = Numbers(page[i].substr(14, 24));
      std::vector<float> inc = Numbers(page[i + 1].substr(14, 24));
      return {d, inc};
    }
  }
  ADD_FAILURE() << "no section " << label;
  return {};
}

// Declination and inclination (degrees) of an axis, taken pointing upwards.
inline std::pair<double, double> DeclinationInclination(reference::Vec3 v) {
  if (v[2] < 0) v = {-v[0], -v[1], -v[2]};
  const double length = std::sqrt(reference::Dot(v, v));
  double d = std::atan2(v[1], v[0]) / reference::kDegree;
  if (d < 0) d += 360;
  return {d, std::asin(v[2] / length) / reference::kDegree};
}

// The section `label` shows the three axes, in whole degrees.
inline void ExpectDirections(const std::vector<std::string>& page, const std::string& label,
                             const std::array<reference::Vec3, 3>& axes) {
  const auto [declinations, inclinations] = Directions(page, label);
  ASSERT_EQ(declinations.size(), 3u) << label;
  ASSERT_EQ(inclinations.size(), 3u) << label;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto [d, inc] = DeclinationInclination(axes[i]);
    // Whole degrees on the page; an azimuth near 360 may print as 0.
    const double dd = std::fabs(std::remainder(declinations[i] - d, 360.0));
    EXPECT_LE(dd, 0.51) << label << " declination " << i + 1 << ": " << declinations[i] << " vs "
                        << d;
    EXPECT_LE(std::fabs(inclinations[i] - inc), 0.51)
        << label << " inclination " << i + 1 << ": " << inclinations[i] << " vs " << inc;
  }
}

// The normed tensor a page prints in the section `label`: k11, k22, k33, k12, k23, k31.
inline std::vector<float> PageTensor(const std::vector<std::string>& page,
                                     const std::string& label) {
  for (std::size_t i = 0; i + 1 < page.size(); ++i) {
    if (page[i].rfind(label, 0) == 0 && page[i].size() > 43) {
      std::vector<float> t = Numbers(page[i].substr(43));
      const std::vector<float> second = Numbers(page[i + 1].substr(43));
      t.insert(t.end(), second.begin(), second.end());
      return t;
    }
  }
  return {};
}

}  // namespace anisotropy::testing
