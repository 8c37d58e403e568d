#pragma once
// The bridge bulk test of the service screen as pure values: the serial number its report is
// named after, the report's name (mmddhhmm.Bxx) and lines, and the statistics of one test.
//
// A test is N + 1 measurements of whatever is in the coil, m = 0 to N; the first one (m = 0) is
// shown and reported but left out of every statistic. The report holds per test its two head
// lines, one line per measurement (each failed attempt before it on a line of its own), the
// result line and a line of one blank; lines end in CR LF.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace posim {

// The fewest measurements a test may average: the standard error divides by N - 1.
inline constexpr int kFewestBulkTestMeasurements = 2;
inline constexpr std::size_t kBulkTestRemarkLength = 25;

// Whether the operator's serial number may name the report: one to four characters, letters and
// digits only (they become part of the file's name), whose last two read as a number other
// than 0 ("1234" and "12a" pass; "100", "1a2", "12345", "1/34" and "" do not).
bool SerialNumberAccepted(std::string_view serial);

// The report's name: month and day of `date` (mm-dd-yyyy), hour and minute of `time`
// (hh:mm:ss), ".B" and the serial number's last two characters.
std::string BulkTestFileName(std::string_view date, std::string_view time, std::string_view serial);

// One test's statistics from its readings and drifts (m = 0 to N, N at least 2), all over
// m = 1 to N, in double: the mean reading and drift, each reading's deviation from the mean and
// that deviation in per cent of the mean (+ 1e-12, so a mean of 0 divides by no zero), the
// standard error sqrt(sum of squared deviations / (N - 1)) and its per cent of |mean + 1e-12|,
// the zero level sqrt(sum of squared readings / N).
struct BulkTestStatistics {
  float mean = 0;
  float meanDrift = 0;
  std::vector<float> deviations;     // m = 0 to N
  std::vector<float> errorPercents;  // m = 0 to N
  float standardError = 0;
  float standardErrorPercent = 0;
  float zeroLevel = 0;
};
BulkTestStatistics EvaluateBulkTest(std::span<const float> readings, std::span<const float> drifts);

// What the last bulk test measured, kept until the next one.
struct BulkTestRecord {
  std::vector<float> readings;  // m = 0 to N, each from a valid block of its own exchange
  std::vector<float> drifts;
  BulkTestStatistics statistics;
};

// The report's lines of a test: "BULK TEST QMB-4", the remark at column 24, date and time at
// column 56; the column heads.
std::vector<std::string> BulkTestHeadLines(std::string_view remark, std::string_view date,
                                           std::string_view time);
// One measurement: m and the range ("###     ###"), the reading at column 20 (four digits), the
// drift at column 45 (two digits).
std::string BulkTestMeasurementLine(int m, int range, float reading, float drift);
// An attempt at measurement m that brought no valid reading, on a line of its own before the
// measurement taken again: m and range 0, as a failed measurement shows, and from column 20
// what failed, in place of a reading, so that no value of it is ever read as one.
std::string BulkTestFailureLine(int m, std::string_view what);
// "SN: 03", the serial, " N=" and N, the mean at column 20, the standard error at 32, the mean
// drift at 45, three blanks, date, two blanks, time.
std::string BulkTestResultLine(std::string_view serial, int n, const BulkTestStatistics& s,
                               std::string_view date, std::string_view time);

}  // namespace posim
