#pragma once
// The suite's committed golden files, all through here: texts that are the behaviour itself (a
// result page as the operator sees and prints it, a .QB4 entry, a printout), small, compared
// exactly. QMB_UPDATE_GOLDEN=1 in the environment writes every one of them anew from the build
// under test (look at the difference with git before committing it); it is the only switch.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace platform::testing {

inline bool UpdatingGoldenFiles() {
  const char* value = std::getenv("QMB_UPDATE_GOLDEN");
  return value != nullptr && std::string(value) != "0" && std::string(value) != "";
}

// A line as the failure message shows it: in quotes, a carriage return written as \r.
inline std::string Shown(const std::string& line) {
  std::string out = "\"";
  for (char c : line) out += c == '\r' ? std::string("\\r") : std::string(1, c);
  return out + "\"";
}

// Where two texts part: the line number (from 1) and the two lines, for the failure message.
inline std::string FirstDifference(const std::string& actual, const std::string& expected) {
  std::istringstream a(actual), e(expected);
  std::string la, le;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, la));
    const bool moreE = static_cast<bool>(std::getline(e, le));
    if (!moreA && !moreE) return "the texts differ only in their last line's end";
    if (!moreA || !moreE || la != le) {
      return "line " + std::to_string(line) + ":\n  actual:   " + (moreA ? Shown(la) : "(none)") +
             "\n  expected: " + (moreE ? Shown(le) : "(none)");
    }
  }
}

// `actual` against the committed file at `path`, byte for byte.
inline void ExpectGoldenFile(const std::string& path, const std::string& actual) {
  if (UpdatingGoldenFiles()) {
    std::ofstream(path, std::ios::binary) << actual;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << path << " (QMB_UPDATE_GOLDEN=1 writes it)";
  std::stringstream expected;
  expected << in.rdbuf();
  if (actual == expected.str()) return;
  ADD_FAILURE() << "differs from the golden file " << path << " at "
                << FirstDifference(actual, expected.str())
                << "\n(if the change is meant, QMB_UPDATE_GOLDEN=1 writes the file anew)";
}

}  // namespace platform::testing
