/*
 * Checks the operator's serial number, works out a test's statistics and builds the report's name
 * and lines, all from the arguments alone, with no state kept between calls. The figures of
 * EvaluateBulkTest go into BulkTestResultLine. Each line grows from left to right through PadTo,
 * so a field that runs long pushes the later ones to the right and nothing is cut. Lines are
 * returned without their line ends.
 */
#include "posim/bulk_test.h"

#include <cctype>
#include <cmath>

#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"

namespace posim {

using measurement::FormatEngineering;

namespace {

constexpr std::size_t kSerialLength = 4;
constexpr std::size_t kPrintZone = 14;

// The last (up to) two characters of a text.
std::string_view LastTwo(std::string_view text) {
  // The size test keeps size() - 2 from wrapping round for texts of 0 or 1 characters, which come
  // back whole.
  return text.substr(text.size() < 2 ? 0 : text.size() - 2);
}

// Blanks up to `column` (1-based); a line already there is left as it is.
void PadTo(std::string& line, int column) {
  // Text at column 24 needs 23 characters before it. The column must be at least 1, as 0 would
  // turn into a huge unsigned length.
  const auto wanted = static_cast<std::size_t>(column - 1);
  if (line.size() < wanted) line.resize(wanted, ' ');
}

}  // namespace

bool SerialNumberAccepted(std::string_view serial) {
  if (serial.empty() || serial.size() > kSerialLength) return false;
  for (char c : serial) {
    // The cast matters: isalnum is undefined for the negative values a plain char can have.
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  // Only the end is read as a number: "12a" gives "2a", which reads as 2, while "1a2" gives "a2",
  // which reads as 0 and is refused.
  return platform::Val(LastTwo(serial)) != 0;
}

std::string BulkTestFileName(std::string_view date, std::string_view time,
                             std::string_view serial) {
  std::string name;
  // Offsets 0 and 3 step over the separators, so "14:07:09" adds "1407". A text shorter than 3
  // characters makes substr throw.
  name += date.substr(0, 2);
  name += date.substr(3, 2);
  name += time.substr(0, 2);
  name += time.substr(3, 2);
  name += ".B";
  name += LastTwo(serial);
  return name;
}

BulkTestStatistics EvaluateBulkTest(std::span<const float> readings,
                                    std::span<const float> drifts) {
  BulkTestStatistics s;
  const std::size_t count = readings.size();
  // Too few readings, or drifts that do not pair up with them, give all zeros and empty vectors.
  // Past this line N - 1 is at least 1.
  if (count < kFewestBulkTestMeasurements + 1 || drifts.size() != count) return s;
  const double n = static_cast<double>(count - 1);
  double readingSum = 0;
  double driftSum = 0;
  for (std::size_t m = 1; m < count; ++m) {
    readingSum += readings[m];
    driftSum += drifts[m];
  }
  const double mean = readingSum / n;
  s.mean = static_cast<float>(mean);
  s.meanDrift = static_cast<float>(driftSum / n);
  double squaredDeviations = 0;
  double squaredReadings = 0;
  // Starts at 0 so that the first measurement also gets its deviation, but the sums skip it.
  // Readings 9, 1, 2, 3 have mean 2, deviations 7, -1, 0, 1, standard error sqrt(2 / 2) = 1 (50
  // per cent) and zero level sqrt(14 / 3), about 2.16.
  for (std::size_t m = 0; m < count; ++m) {
    const double deviation = readings[m] - mean;
    s.deviations.push_back(static_cast<float>(deviation));
    s.errorPercents.push_back(static_cast<float>(deviation / (mean + 1e-12) * 100));
    if (m > 0) {
      squaredDeviations += deviation * deviation;
      squaredReadings += static_cast<double>(readings[m]) * readings[m];
    }
  }
  const double error = std::sqrt(squaredDeviations / (n - 1));
  s.standardError = static_cast<float>(error);
  // fabs keeps this per cent positive for a negative mean; the single errorPercents above keep the
  // sign of the division.
  s.standardErrorPercent = static_cast<float>(error / std::fabs(mean + 1e-12) * 100);
  s.zeroLevel = static_cast<float>(std::sqrt(squaredReadings / n));
  return s;
}

std::vector<std::string> BulkTestHeadLines(std::string_view remark, std::string_view date,
                                           std::string_view time) {
  std::string first = "BULK TEST QMB-4";
  PadTo(first, 24);
  first += remark;
  // A remark of 25 characters ends at column 48; one longer than 32 would move the date to the
  // right.
  PadTo(first, 56);
  first += std::string(date) + "  " + std::string(time);
  std::string heads;
  for (const auto& [column, text] :
       {std::pair{3, "N"}, std::pair{9, "Range"}, std::pair{24, "Bulk"}, std::pair{34, "StErr"},
        std::pair{47, "Drift"}}) {
    PadTo(heads, column);
    heads += text;
  }
  return {first, heads};
}

std::string BulkTestMeasurementLine(int m, int range, float reading, float drift) {
  std::string line = platform::FormatUsing("###     ###", m, range);
  PadTo(line, 20);
  line += FormatEngineering(reading, 4);
  // The comma of the old PRINT #: blanks to the next print zone, then to column 45.
  line.resize((line.size() / kPrintZone + 1) * kPrintZone, ' ');
  // A line of 27 characters was filled to 28 and goes on to 44 here. One that had already reached
  // 42 was filled to 56, and its drift starts at column 57.
  PadTo(line, 45);
  line += FormatEngineering(drift, 2);
  return line;
}

std::string BulkTestFailureLine(int m, std::string_view what) {
  std::string line = platform::FormatUsing("###     ###", m, 0);
  PadTo(line, 20);
  line += "FAILED, MEASURED AGAIN: " + std::string(what);
  return line;
}

std::string BulkTestResultLine(std::string_view serial, int n, const BulkTestStatistics& s,
                               std::string_view date, std::string_view time) {
  std::string line = "SN: 03" + std::string(serial) + " N=" + platform::PrintedNumber(n);
  // A four-character serial number makes 13 characters up to "N=", which leaves 6 for the count
  // before the mean's column.
  PadTo(line, 20);
  line += FormatEngineering(s.mean, 4);
  PadTo(line, 32);
  line += FormatEngineering(s.standardError, 2);
  PadTo(line, 45);
  line += FormatEngineering(s.meanDrift, 2);
  line += "   " + std::string(date) + "  " + std::string(time);
  return line;
}

}  // namespace posim
