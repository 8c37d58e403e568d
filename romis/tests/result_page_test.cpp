// ROMIS's result page of a synthetic specimen whose tensor is known: the whole page against a
// committed copy (every column, mask and section), and its directions against a double-precision
// eigen-solution of the tensor turned into the geographic, paleo and tecto frames here. Then the
// statistics block where the evaluation had no number to give.
//
// QMB_UPDATE_GOLDEN=1 writes the committed page anew; look at the difference before committing
// it.

#include "romis/result_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anisotropy/tests/result_page_checks.h"
#include "measurement_library/tests/numerics_reference.h"
#include "romis/tensor_evaluation.h"

namespace romis {
namespace {

namespace reference = measurement::reference;
using anisotropy::testing::ExpectDirections;
using reference::Mat3;
using reference::Vec3;

const std::string kGoldenPage = std::string(QMB_TEST_DATA_DIR) + "/romis_result_page.txt";

// K11, K22, K33, K12, K23, K31 of the synthetic specimen (SI).
constexpr double kTensor[6] = {1.052e-3, 0.998e-3, 0.951e-3, 2.1e-5, 1.4e-5, -0.8e-5};

Mat3 KnownTensor() {
  const double* k = kTensor;
  return {{{k[0], k[3], k[5]}, {k[3], k[1], k[4]}, {k[5], k[4], k[2]}}};
}

// The half means the axis measurements would store for the tensor: axis j turns the pair
// (2, 3), (3, 1), (1, 2); its cosine halves measure (Kpp - Kqq) / 2, its sine halves Kpq. The
// two halves of each axis differ a little, so there is a residual to give the statistics.
std::array<float, 12> HalfMeans() {
  const double* k = kTensor;
  const double cosine[3] = {(k[1] - k[2]) / 2, (k[2] - k[0]) / 2, (k[0] - k[1]) / 2};
  const double sine[3] = {k[4], k[5], k[3]};
  const double scatter[6] = {3e-7, -2e-7, 1.5e-7, 2.5e-7, -1e-7, 2e-7};
  std::array<float, 12> h{};
  for (int j = 0; j < 3; ++j) {
    h[2 * j] = static_cast<float>(cosine[j] + scatter[j]);
    h[2 * j + 1] = static_cast<float>(cosine[j] - scatter[j]);
    h[6 + 2 * j] = static_cast<float>(sine[j] + scatter[3 + j]);
    h[6 + 2 * j + 1] = static_cast<float>(sine[j] - scatter[3 + j]);
  }
  return h;
}

RomisPageInputs SyntheticPage() {
  RomisPageInputs in;
  in.header = anisotropy::testing::SyntheticHeader("A12B", "ROMIS", "1.2", 10, 10);
  // The bulk measurement stands for K11.
  in.result = EvaluateRotatorTensor(HalfMeans(), 1, 10, 10, static_cast<float>(kTensor[0]));
  in.currentField = 300;
  in.factors = anisotropy::testing::SyntheticFactors();
  in.date = "01-15-2026";
  return in;
}

TEST(RomisResultPage, SyntheticSpecimenAsCommitted) {
  anisotropy::testing::ExpectAsCommitted(ComposeRomisResultPage(SyntheticPage()).lines,
                                         kGoldenPage);
}

TEST(RomisResultPage, DirectionsOfTheKnownTensorInEachFrame) {
  const RomisPageInputs inputs = SyntheticPage();
  const anisotropy::ResultPageEnd page = ComposeRomisResultPage(inputs);
  const Mat3 k = KnownTensor();
  const Vec3 lambda = reference::SymmetricEigenvalues(k);
  std::array<Vec3, 3> axes{};
  for (int i = 0; i < 3; ++i)
    axes[static_cast<std::size_t>(i)] =
        reference::Eigenvector(k, lambda[static_cast<std::size_t>(i)]);

  // P1 = P3 = 6, P2 = P4 = 0, azimuth and dip 0: geographic is the specimen's frame.
  ExpectDirections(page.lines, "Specimen", axes);
  ExpectDirections(page.lines, "Geograph", axes);

  // Paleo: a turn by angle 2 about the horizontal axis at azimuth angle 1 + 90 (angle 4 is 0).
  const anisotropy::TectonicSystem& s = inputs.header.orientation.systems[0];
  const double a1 = s.angles[0] * reference::kDegree;
  const Vec3 u{-std::sin(a1), std::cos(a1), 0};
  std::array<Vec3, 3> paleo{};
  for (std::size_t i = 0; i < 3; ++i) {
    Vec3 v = axes[i];
    if (v[2] < 0) v = {-v[0], -v[1], -v[2]};
    paleo[i] = reference::TurnAbout(u, s.angles[1] * reference::kDegree, v);
  }
  ExpectDirections(page.lines, "Paleo 1", paleo);

  // Tecto: the paleo directions turned about the vertical so that azimuth angle 3 comes to 90.
  const double a3 = s.angles[2] * reference::kDegree;
  std::array<Vec3, 3> tecto{};
  for (std::size_t i = 0; i < 3; ++i) {
    Vec3 v = paleo[i];
    if (v[2] < 0) v = {-v[0], -v[1], -v[2]};
    tecto[i] = reference::TurnAbout({0, 0, 1}, std::numbers::pi / 2 - a3, v);
  }
  ExpectDirections(page.lines, "Tecto 1", tecto);

  // The record's tensor: geographic, normed by the mean absolute principal value.
  ASSERT_TRUE(page.tensorVector);
  double corrected[3], meanAbsolute = 0;
  for (int i = 0; i < 3; ++i) {
    corrected[i] =
        lambda[static_cast<std::size_t>(i)] / (1 - lambda[static_cast<std::size_t>(i)] / 3);
    meanAbsolute += std::fabs(corrected[i]) / 3;
  }
  Mat3 normed{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      for (int i = 0; i < 3; ++i) {
        normed[r][c] += axes[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)] *
                        axes[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)] *
                        corrected[i] / meanAbsolute;
      }
    }
  }
  const double expected[6] = {normed[0][0], normed[1][1], normed[2][2],
                              normed[0][1], normed[1][2], normed[2][0]};
  for (std::size_t n = 0; n < 6; ++n) {
    EXPECT_NEAR((*page.tensorVector)[n], expected[n], 2e-3) << n;
  }
}

TEST(RomisResultPage, StatisticsWithoutNumbersSayWhy) {
  // An actual volume of 0: nothing of the evaluation is a number.
  RotatorTensorResult unusable = EvaluateRotatorTensor(HalfMeans(), 1, 10, 0, 1e-3f);
  ASSERT_FALSE(unusable.usable);
  const std::vector<std::string> lines = RomisStatisticsLines(unusable, 300);
  EXPECT_EQ(lines[4], "   300        undefined undefined      undefined  undefined  undefined");
  EXPECT_EQ(lines[11], "undefined   undefined   undefined      undefined  undefined  undefined");
  EXPECT_EQ(lines[13], "+-undefined   undefined   undefined    undefined  undefined  undefined");
  EXPECT_FALSE(NormedPrincipalValuesOf(unusable));

  RomisPageInputs in = SyntheticPage();
  in.result = unusable;
  const anisotropy::ResultPageEnd page = ComposeRomisResultPage(in);
  EXPECT_FALSE(page.tensorVector);
  for (const std::string& line : page.lines) {
    EXPECT_EQ(line.find("NaN"), std::string::npos) << line;
    EXPECT_EQ(line.find("Inf"), std::string::npos) << line;
  }

  // A test with no scatter to measure it against is unbounded, in its column.
  RotatorTensorResult exact = EvaluateRotatorTensor(HalfMeans(), 1, 10, 10, 1e-3f);
  exact.anisotropyTests.f = CheckedValue::Unbounded();
  EXPECT_EQ(RomisStatisticsLines(exact, 300)[4].substr(37, 11), "   infinite");
}

}  // namespace
}  // namespace romis
