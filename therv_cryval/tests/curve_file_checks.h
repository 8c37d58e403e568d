#pragma once
// A temperature curve file (.cur, .clw) checked as the programs lay it out, line by line and
// field by field: the header, CR LF after every line, 77 characters a line, each field right-
// aligned in its mask's width with its mask's decimals, the blanks between them, the columns
// that always hold 0, the sixth point's field, and the times rising. The values themselves are
// checked against the simulated bridge by the run tests (run_recorder.h); the few lines chosen
// to be kept exactly go through the golden files (platform/tests/golden_file.h).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace therv_cryval::testing {

// The header's 68 characters before the correction curve's name.
inline constexpr std::string_view kCurveHeaderColumns =
    "  TEMP    TSUSC     CSUSC NSUSC       BULKS    FERRT    FERRB   TIME";
inline constexpr std::size_t kCurveLineLength = 77;

// The lines of a text whose every line ends in CR LF; a line without its CR, a lone CR or LF,
// or bytes after the last line end fail.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "bytes after the last CR LF: \"" << text.substr(start) << "\"";
      break;
    }
    std::string line = text.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) {
      ADD_FAILURE() << "a lone CR or LF in line " << lines.size() + 1 << ": \"" << line << "\"";
    }
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

// Whether `field` is a number as a "#" mask of its width with `decimals` digits after the point
// prints one: right-aligned after blanks, a minus sign in a digit's place, at least one digit
// before the point, exactly `decimals` after it, and no "%" of a number too wide for it.
inline bool FitsMask(std::string_view field, int decimals) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  if (i < field.size() && field[i] == '-') ++i;
  const std::size_t digits = i;
  while (i < field.size() && std::isdigit(static_cast<unsigned char>(field[i]))) ++i;
  if (i == digits) return false;
  if (decimals == 0) return i == field.size();
  if (i >= field.size() || field[i] != '.') return false;
  ++i;
  for (int d = 0; d < decimals; ++d, ++i) {
    if (i >= field.size() || !std::isdigit(static_cast<unsigned char>(field[i]))) return false;
  }
  return i == field.size();
}

// The columns of a data line (from 1) and their masks, as "####.# ######.# ######.## #.###
// ########### ######## ######## ###### ########" lays them out.
struct CurveColumn {
  const char* name;
  std::size_t first;
  std::size_t width;
  int decimals;
};
inline constexpr CurveColumn kCurveColumns[] = {
    {"TEMP", 1, 6, 1},   {"TSUSC", 8, 8, 1},   {"CSUSC", 17, 9, 2},
    {"NSUSC", 27, 5, 3}, {"BULKS", 33, 11, 0}, {"FERRT", 45, 8, 0},
    {"FERRB", 54, 8, 0}, {"TIME", 63, 6, 0},   {"last", 70, 8, 0},
};

inline std::string_view Column(std::string_view line, const CurveColumn& c) {
  return line.substr(c.first - 1, c.width);
}

// One data line, the `n`th point's, as the programs write it; `lastTime` is the line before's.
inline void ExpectCurveLineLaidOut(const std::string& line, std::size_t n, int field,
                                   long& lastTime) {
  SCOPED_TRACE("point " + std::to_string(n) + ": \"" + line + "\"");
  ASSERT_EQ(line.size(), kCurveLineLength);
  for (std::size_t blank : {7, 16, 26, 32, 44, 53, 62, 69}) ASSERT_EQ(line[blank - 1], ' ');
  std::istringstream words(line);
  std::size_t fields = 0;
  for (std::string w; words >> w;) ++fields;
  ASSERT_EQ(fields, std::size(kCurveColumns));
  for (const CurveColumn& c : kCurveColumns) {
    if (std::string_view(c.name) == "last") continue;
    ASSERT_TRUE(FitsMask(Column(line, c), c.decimals)) << c.name;
  }
  ASSERT_EQ(Column(line, kCurveColumns[2]), "     0.00");
  ASSERT_EQ(Column(line, kCurveColumns[3]), "0.000");
  ASSERT_EQ(Column(line, kCurveColumns[4]), "          0");
  ASSERT_EQ(Column(line, kCurveColumns[5]), "       0");
  ASSERT_EQ(Column(line, kCurveColumns[6]), "       0");
  char sixth[16];
  std::snprintf(sixth, sizeof sixth, "   0/%3d", field);
  ASSERT_EQ(Column(line, kCurveColumns[8]), n == 6 ? std::string(sixth) : "       0");
  const long time = std::atol(std::string(Column(line, kCurveColumns[7])).c_str());
  if (n == 1) {
    ASSERT_EQ(time, 0);
  } else {
    ASSERT_GT(time, lastTime);
  }
  lastTime = time;
}

// The whole file as the programs write it: `header` exactly, then one line a point whose fields
// fit their masks; CSUSC, NSUSC, BULKS, FERRT and FERRB hold 0; the last field is 0 but on the
// sixth line, where it is "   0/" and the measuring field in three places; TIME rises from 0.
// Gives the number of data lines.
inline std::size_t ExpectCurveFileLaidOut(const std::string& text, const std::string& header,
                                          int field) {
  const std::vector<std::string> lines = CrLfLines(text);
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return 0;
  EXPECT_EQ(header.size(), kCurveLineLength);
  EXPECT_EQ(header.substr(0, kCurveHeaderColumns.size()), kCurveHeaderColumns);
  EXPECT_EQ(lines[0], header);
  long lastTime = -1;
  for (std::size_t n = 1; n < lines.size(); ++n) {
    ExpectCurveLineLaidOut(lines[n], n, field, lastTime);
    if (::testing::Test::HasFatalFailure()) break;
  }
  return lines.size() - 1;
}

// The lines kept exactly in a golden file: the header and the first data lines (the first
// point, the sixth with its field, the seventh without), each with its number. (The count is
// checked against the points the bridge measured, and where the run ended against the run's
// rule: the last line depends on how long the simulated instrument takes, which is no fault.)
inline std::string ChosenCurveLines(const std::string& text) {
  const std::vector<std::string> lines = CrLfLines(text);
  std::string chosen;
  for (std::size_t n : {1, 2, 7, 8}) {
    if (n <= lines.size()) chosen += std::to_string(n) + ": " + lines[n - 1] + "\n";
  }
  return chosen;
}

}  // namespace therv_cryval::testing
