// The bridge bulk test's pure pieces: which serial numbers may name the report and the name they
// give, the report's lines against their columns, and the statistics against a two-pass
// computation in double.

#include "posim/bulk_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measurement_library/tzmat1/engineering.h"

namespace posim {
namespace {

using measurement::FormatEngineering;

TEST(BulkTestSerialNumber, LettersAndDigitsWhoseLastTwoReadAsANumber) {
  struct Case {
    const char* serial;
    bool accepted;
    const char* name;  // of the report at 01-15-2026 09:07:33
  } cases[] = {
      {"1234", true, "01150907.B34"},
      {"12a", true, "01150907.B2a"},  // "2a" reads as 2
      {"5", true, "01150907.B5"},
      {"0310", true, "01150907.B10"},
      {"100", false, ""},    // "00" reads as 0
      {"1a2", false, ""},    // "a2" reads as 0
      {"12345", false, ""},  // five characters
      {"", false, ""},
      // Characters that would change where the report goes or what it is called.
      {"1/34", false, ""},
      {"../1", false, ""},
      {"1.23", false, ""},
      {"1 23", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SerialNumberAccepted(c.serial), c.accepted) << c.serial;
    if (c.accepted) {
      EXPECT_EQ(BulkTestFileName("01-15-2026", "09:07:33", c.serial), c.name) << c.serial;
    }
  }
}

TEST(BulkTestReport, TheLinesAndTheirColumns) {
  const std::vector<std::string> head = BulkTestHeadLines("Basalt 7", "01-15-2026", "09:07:33");
  ASSERT_EQ(head.size(), 2u);
  // The remark from column 24, the date from column 56.
  EXPECT_EQ(head[0], "BULK TEST QMB-4" + std::string(8, ' ') + "Basalt 7" + std::string(24, ' ') +
                         "01-15-2026  09:07:33");
  EXPECT_EQ(head[1], "  N     Range          Bulk      StErr        Drift");

  // m and the range in "###     ###", the reading at column 20, the drift at column 45.
  EXPECT_EQ(BulkTestMeasurementLine(7, 3, 1.234e-3f, -5e-9f),
            "  7       3" + std::string(8, ' ') + " 1.234E-03" + std::string(15, ' ') + "-5.0E-09");
  EXPECT_EQ(BulkTestMeasurementLine(120, 1, -45e-6f, 0),
            "120       1" + std::string(8, ' ') + "-45.00E-06" + std::string(15, ' ') + " 0.0E+00");

  BulkTestStatistics s;
  s.mean = 1.234e-3f;
  s.standardError = 5.6e-7f;
  s.meanDrift = 1e-9f;
  const std::string result = BulkTestResultLine("1234", 10, s, "01-15-2026", "09:07:33");
  EXPECT_EQ(result, "SN: 031234 N= 10   " + FormatEngineering(s.mean, 4) + "  " +
                        FormatEngineering(s.standardError, 2) + std::string(5, ' ') +
                        FormatEngineering(s.meanDrift, 2) + "   01-15-2026  09:07:33");
  EXPECT_EQ(result.find(FormatEngineering(s.mean, 4)), 19u);
  EXPECT_EQ(result.find(FormatEngineering(s.standardError, 2)), 31u);
}

// Double-precision two-pass: the mean of readings 1 to N first, then the squared deviations.
struct TwoPass {
  double mean = 0, drift = 0, error = 0, zeroLevel = 0;
};
TwoPass Reference(const std::vector<float>& readings, const std::vector<float>& drifts) {
  TwoPass r;
  const double n = static_cast<double>(readings.size() - 1);
  for (std::size_t m = 1; m < readings.size(); ++m) {
    r.mean += readings[m];
    r.drift += drifts[m];
  }
  r.mean /= n;
  r.drift /= n;
  double squares = 0, levels = 0;
  for (std::size_t m = 1; m < readings.size(); ++m) {
    squares += (readings[m] - r.mean) * (readings[m] - r.mean);
    levels += static_cast<double>(readings[m]) * readings[m];
  }
  r.error = std::sqrt(squares / (n - 1));
  r.zeroLevel = std::sqrt(levels / n);
  return r;
}

TEST(BulkTestStatisticsOf, MeasurementsOneToNAgainstATwoPassComputation) {
  // A standard of about 4e-3 whose readings scatter by a few parts in 10,000, and a first,
  // unaveraged measurement far off that must count nowhere.
  std::vector<float> readings{9e-3f};
  std::vector<float> drifts{1e-6f};
  for (int m = 1; m <= 10; ++m) {
    readings.push_back(4e-3f + 1e-6f * static_cast<float>((m * 7) % 5 - 2));
    drifts.push_back(1e-10f * static_cast<float>(m));
  }
  const BulkTestStatistics s = EvaluateBulkTest(readings, drifts);
  const TwoPass r = Reference(readings, drifts);
  EXPECT_NEAR(s.mean, r.mean, 1e-7 * r.mean);
  EXPECT_NEAR(s.meanDrift, r.drift, 1e-6 * r.drift);
  EXPECT_NEAR(s.standardError, r.error, 1e-5 * r.error);  // 9 degrees of freedom
  EXPECT_NEAR(s.standardErrorPercent, r.error / std::fabs(r.mean) * 100, 1e-5);
  EXPECT_NEAR(s.zeroLevel, r.zeroLevel, 1e-7 * r.zeroLevel);
  ASSERT_EQ(s.deviations.size(), readings.size());
  for (std::size_t m = 0; m < readings.size(); ++m) {
    EXPECT_NEAR(s.deviations[m], readings[m] - r.mean, 1e-11) << m;
    EXPECT_NEAR(s.errorPercents[m], (readings[m] - r.mean) / r.mean * 100, 1e-5) << m;
  }
}

TEST(BulkTestStatisticsOf, AMeanOfZeroDividesByNoZero) {
  const std::vector<float> readings{5e-6f, 2e-6f, -2e-6f, 1e-6f, -1e-6f};
  const std::vector<float> drifts(readings.size(), 0);
  const BulkTestStatistics s = EvaluateBulkTest(readings, drifts);
  EXPECT_EQ(s.mean, 0);
  EXPECT_NEAR(s.standardError, std::sqrt(10e-12 / 3), 1e-12);
  for (float p : s.errorPercents) EXPECT_TRUE(std::isfinite(p));
  EXPECT_NEAR(s.errorPercents[1], 2e-6 / 1e-12 * 100, 1e3);
  EXPECT_TRUE(std::isfinite(s.standardErrorPercent));
}

}  // namespace
}  // namespace posim
