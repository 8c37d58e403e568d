#pragma once
// What POSIM's result page of fifteen readings must show, worked out in double precision from
// the mathematics and not from the program's steps: the ordinary least squares of the design,
// the eigen-solution of the volume-normalised tensor, the demagnetisation correction, the
// norming, the F tests and the 95 % confidence angles with 9 degrees of freedom. And the check
// of a page's statistics, directions and tensor against it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "anisotropy/tests/result_page_checks.h"
#include "posim/tests/position_geometry.h"

namespace posim::testing {

// A synthetic specimen of a few per cent of anisotropy, all six components non-zero (SI), and
// the scatter of its fifteen readings: a standard error of about 0.2 % and confidence angles of
// a few degrees.
inline constexpr Tensor kSyntheticTensor = {1.08e-3, 1.01e-3, 0.93e-3, 2.5e-5, -1.8e-5, 1.2e-5};
inline constexpr std::array<double, 15> kSyntheticScatter = {
    2.1e-6,  -1.4e-6, 0.8e-6,  -2.6e-6, 1.7e-6,  -0.9e-6, 1.2e-6, 2.4e-6,
    -1.9e-6, 0.3e-6,  -1.1e-6, 2.8e-6,  -0.6e-6, -2.2e-6, 1.5e-6};

// Reading i (1 to 15) of the synthetic specimen: its tensor's n'Kn and the scatter.
inline double SyntheticReading(int i) {
  return ReadingOf(kSyntheticTensor, i) + kSyntheticScatter[static_cast<std::size_t>(i - 1)];
}

struct PageReference {
  // k1 >= k2 >= k3 of the normalised tensor, and their directions (specimen axes).
  Vec3 principalValues{};
  std::array<Vec3, 3> axes{};
  // The standard error of one reading, volume-normalised (SI).
  double s = 0;
  // F, F12, F23 and E12, E23, E13 (degrees).
  std::array<double, 3> tests{};
  std::array<double, 3> angles{};
  // After the demagnetisation correction: the mean, the mean absolute value, the values and
  // their errors normed by it, the standard error in per cent of it.
  double meanSusceptibility = 0;
  double meanAbsolute = 0;
  Vec3 normed{};
  Vec3 normedErrors{};
  double standardErrorPercent = 0;
  // The normed tensor in the specimen's axes: k11, k22, k33, k12, k23, k31.
  std::array<double, 6> normedTensor{};
};

inline PageReference ReferenceOf(const Readings& readings, double nominalVolume,
                                 double actualVolume, bool demagnetisation) {
  PageReference r;
  const LeastSquares fit = Fit(readings);
  const double c = nominalVolume / actualVolume;
  Tensor scaled;
  for (int a = 0; a < 6; ++a) scaled[a] = c * fit.t[a];
  const Mat3 m = ToMat3(scaled);
  r.principalValues = reference::SymmetricEigenvalues(m);
  for (std::size_t i = 0; i < 3; ++i) r.axes[i] = reference::Eigenvector(m, r.principalValues[i]);
  r.s = c * std::sqrt(fit.residual / 9);

  const Vec3& k = r.principalValues;
  const double mean = (k[0] + k[1] + k[2]) / 3;
  double deviation = 0;
  for (double x : k) deviation += (x - mean) * (x - mean);
  // The tests as the lab defines them for this design: 0.4 times the squared deviations of
  // the principal values from their mean, and half the squared difference of a pair, over s^2.
  r.tests = {0.4 * deviation / (r.s * r.s), 0.5 * std::pow((k[0] - k[1]) / r.s, 2),
             0.5 * std::pow((k[1] - k[2]) / r.s, 2)};
  // The half-width of the 95 % region of a pair of axes: sqrt(F(0.95; 2, 9) / 2) s over the
  // difference of their values.
  const double spread = std::sqrt(reference::FQuantile(0.95, 2, 9) / 2) * r.s;
  for (std::size_t j = 0; j < 3; ++j) {
    r.angles[j] = std::atan2(spread, std::fabs(k[j] - k[(j + 1) % 3])) / reference::kDegree;
  }

  Vec3 corrected = k;
  Vec3 errors{};
  for (std::size_t i = 0; i < 3; ++i) {
    const double f = demagnetisation ? 1 / (1 - k[i] / 3) : 1;
    corrected[i] = k[i] * f;
    errors[i] = std::sqrt(0.4) * r.s * f * f;
  }
  r.meanSusceptibility = (corrected[0] + corrected[1] + corrected[2]) / 3;
  r.meanAbsolute =
      (std::fabs(corrected[0]) + std::fabs(corrected[1]) + std::fabs(corrected[2])) / 3;
  for (std::size_t i = 0; i < 3; ++i) {
    r.normed[i] = corrected[i] / r.meanAbsolute;
    r.normedErrors[i] = errors[i] / r.meanAbsolute;
  }
  r.standardErrorPercent = 100 * r.s / r.meanAbsolute;

  Mat3 t{};
  for (std::size_t a = 0; a < 3; ++a)
    for (std::size_t b = 0; b < 3; ++b)
      for (std::size_t i = 0; i < 3; ++i) t[a][b] += r.axes[i][a] * r.axes[i][b] * r.normed[i];
  r.normedTensor = {t[0][0], t[1][1], t[2][2], t[0][1], t[1][2], t[2][0]};
  return r;
}

// Lines of the page (from 0) that hold the statistics: the field, mean, standard error and
// tests; the normed values and the angles; "+-" and the errors.
inline constexpr std::size_t kTestsLine = 17;
inline constexpr std::size_t kValuesLine = 24;
inline constexpr std::size_t kErrorsLine = 26;

// The page's statistics and its Specimen directions against the reference, each to the digits
// the page prints. The tests rest on s^2: where the readings scatter by no more than a few units
// of a single's last digits (the converter's units alone), single precision leaves them to
// `testsRelative`.
inline void ExpectPageOf(const std::vector<std::string>& page, const PageReference& r, float field,
                         const std::string& what, double testsRelative = 1e-4) {
  using anisotropy::testing::Numbers;
  ASSERT_GT(page.size(), kErrorsLine) << what;
  const std::vector<float> tests = Numbers(page[kTestsLine]);
  ASSERT_EQ(tests.size(), 6u) << what << ": " << page[kTestsLine];
  EXPECT_EQ(tests[0], std::floor(field)) << what;
  EXPECT_NEAR(tests[1], r.meanSusceptibility, 5e-4 * std::fabs(r.meanSusceptibility)) << what;
  EXPECT_NEAR(tests[2], r.standardErrorPercent, 0.006 + 1e-4 * r.standardErrorPercent) << what;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(tests[3 + i], r.tests[i], 0.06 + testsRelative * r.tests[i])
        << what << " test " << i;
  }
  const std::vector<float> values = Numbers(page[kValuesLine]);
  ASSERT_EQ(values.size(), 6u) << what << ": " << page[kValuesLine];
  const std::vector<float> errors = Numbers(page[kErrorsLine].substr(2));
  // The "+-" line holds the three errors and nothing else.
  ASSERT_EQ(errors.size(), 3u) << what << ": " << page[kErrorsLine];
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(values[i], r.normed[i], 0.6e-4) << what << " k" << i + 1;
    EXPECT_NEAR(values[3 + i], r.angles[i], 0.06 + testsRelative * r.angles[i])
        << what << " angle " << i + 1;
    EXPECT_NEAR(errors[i], r.normedErrors[i], 0.6e-4) << what << " error " << i + 1;
  }
  anisotropy::testing::ExpectDirections(page, "Specimen", r.axes);
}

}  // namespace posim::testing
