#pragma once
// Files read and written whole by tests (outside the program's own file layer, as a person
// looking at the directory would).

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace platform::testing {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Exists(const std::string& path) {
  return std::ifstream(path).good();
}

// The lines of a text whose lines end in CR LF (a last line without its end is left out).
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace platform::testing
