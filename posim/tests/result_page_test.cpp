// POSIM's result page of a synthetic specimen whose fifteen readings come from a known tensor
// with a little scatter: the whole page against a committed copy (every column, mask and
// section), and its statistics, directions and the tensor of its .RAN record against a
// double-precision solution of the readings. Then POSIM's layout of the statistics block beside
// ROMIS's, and the block where the evaluation had no number to give.
//
// QMB_UPDATE_GOLDEN=1 writes the committed page anew; look at the difference before committing
// it.

#include "posim/result_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "anisotropy/tests/result_page_checks.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "posim/tests/page_reference.h"
#include "posim/tests/position_geometry.h"

namespace posim {
namespace {

using testing::Readings;

const std::string kGoldenPage = std::string(QMB_TEST_DATA_DIR) + "/posim_result_page.txt";

constexpr float kNominalVolume = 10;
constexpr float kActualVolume = 8;

Readings SyntheticReadings() {
  Readings r{};
  for (int i = 1; i <= 15; ++i) r[i - 1] = static_cast<float>(testing::SyntheticReading(i));
  return r;
}

PosimPageInputs SyntheticPage() {
  PosimPageInputs in;
  in.header =
      anisotropy::testing::SyntheticHeader("P7A", "POSIM", "1.1", kNominalVolume, kActualVolume);
  in.result = EvaluatePositions(SyntheticReadings(), kNominalVolume, kActualVolume, 1).statistics;
  in.currentField = 300;
  in.factors = anisotropy::testing::SyntheticFactors();
  in.date = "01-15-2026";
  return in;
}

TEST(PosimResultPage, SyntheticSpecimenAsCommitted) {
  anisotropy::testing::ExpectAsCommitted(ComposePosimResultPage(SyntheticPage()).lines,
                                         kGoldenPage);
}

TEST(PosimResultPage, StatisticsDirectionsAndTensorOfTheReadings) {
  const PosimPageInputs inputs = SyntheticPage();
  ASSERT_TRUE(inputs.result.usable);
  const anisotropy::ResultPageEnd page = ComposePosimResultPage(inputs);
  const testing::PageReference r =
      testing::ReferenceOf(SyntheticReadings(), kNominalVolume, kActualVolume, true);
  // A specimen with scatter enough for finite tests and angles of a few degrees.
  ASSERT_GT(r.angles[0], 1);
  ASSERT_LT(r.angles[1], 20);
  testing::ExpectPageOf(page.lines, r, inputs.currentField, "synthetic");

  // P1 = P3 = 6, P2 = P4 = 0, azimuth and dip 0: the geographic frame is the specimen's, and
  // the .RAN record's tensor the normed tensor in the specimen's axes.
  anisotropy::testing::ExpectDirections(page.lines, "Geograph", r.axes);
  ASSERT_TRUE(page.tensorVector);
  for (std::size_t n = 0; n < 6; ++n) {
    EXPECT_NEAR((*page.tensorVector)[n], r.normedTensor[n], 1e-5) << n;
  }
  const anisotropy::NormedPrincipalValues& normed = inputs.result.normed;
  EXPECT_NEAR(normed.meanAbsolutePrincipalValue.number, r.meanAbsolute, 1e-6 * r.meanAbsolute);
}

// The same block as ROMIS's but for "Standard" a column further, the standard error in two
// decimals, the heads of the angles E12, E23, E13 and no angles beside the errors.
TEST(PosimResultPage, StatisticsBlockInPosimsLayout) {
  const PosimPageInputs inputs = SyntheticPage();
  const std::vector<std::string> lines = PosimStatisticsLines(inputs.result, 300.7f);
  const PositionStatistics& s = inputs.result;
  ASSERT_EQ(lines.size(), 15u);
  // Columns from 1: "Standard" and "err. [%]" at 28.
  EXPECT_EQ(lines[0], "  Field         Mean       Standard             Tests for anisotropy");
  EXPECT_EQ(lines[0].find("Standard"), 27u);
  EXPECT_EQ(lines[2], "  [A/m]         susc.      err. [%]            F        F12        F23");
  // The field rounded down; the standard error in "#######.##" straight after the mean.
  const std::string fieldMeanError =
      "   300       " + measurement::FormatEngineering(s.normed.meanSusceptibility.number, 4) +
      platform::FormatUsing("#######.##", 100 * s.normed.standardError.number);
  EXPECT_EQ(lines[4].substr(0, fieldMeanError.size()), fieldMeanError) << lines[4];
  EXPECT_EQ(fieldMeanError.substr(23), "      0.16");
  EXPECT_EQ(lines[9], "          susceptibilities                   E12        E23        E13");
  EXPECT_EQ(lines[11].substr(37),
            platform::FormatUsing("#########.#", s.confidenceAngles[0].number,
                                  s.confidenceAngles[1].number, s.confidenceAngles[2].number));
  EXPECT_EQ(lines[13], "+-" + platform::FormatUsing("##.####", s.normed.errors[0].number) +
                           platform::FormatUsing("#######.####", s.normed.errors[1].number,
                                                 s.normed.errors[2].number));
}

TEST(PosimResultPage, StatisticsWithoutNumbersSayWhy) {
  // An actual volume of 0: nothing of the evaluation is a number.
  PosimPageInputs in = SyntheticPage();
  in.result = EvaluatePositions(SyntheticReadings(), kNominalVolume, 0, 1).statistics;
  ASSERT_FALSE(in.result.usable);
  const std::vector<std::string> lines = PosimStatisticsLines(in.result, 300);
  EXPECT_EQ(lines[4], "   300        undefined undefined      undefined  undefined  undefined");
  EXPECT_EQ(lines[11], "undefined   undefined   undefined      undefined  undefined  undefined");
  EXPECT_EQ(lines[13], "+-undefined   undefined   undefined");
  const anisotropy::ResultPageEnd page = ComposePosimResultPage(in);
  EXPECT_FALSE(page.tensorVector);
  for (const std::string& line : page.lines) {
    for (const char* bad : {"NaN", "nan", "Inf", "inf "}) {
      EXPECT_EQ(line.find(bad), std::string::npos) << line;
    }
  }

  // A test with no scatter to measure it against is unbounded, in its column.
  PositionStatistics exact = SyntheticPage().result;
  exact.anisotropyTests.f12 = anisotropy::CheckedValue::Unbounded();
  EXPECT_EQ(PosimStatisticsLines(exact, 300)[4].substr(48, 11), "   infinite");
}

}  // namespace
}  // namespace posim
