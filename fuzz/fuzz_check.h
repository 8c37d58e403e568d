#pragma once
// What the fuzz targets share. A check that fails aborts with its reason, so that libFuzzer
// keeps the input as a crash; a target that merely returned would let it pass as fine.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition, what)                                       \
  do {                                                                    \
    if (!(condition)) ::fuzz::Fail(__FILE__, __LINE__, #condition, what); \
  } while (0)

namespace fuzz {

[[noreturn]] inline void Fail(const char* file, int line, const char* condition,
                              const std::string& what) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n    %s\n", file, line, condition, what.c_str());
  std::fflush(stderr);
  std::abort();
}

inline std::string_view Bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A value a reader hands on as a number the programs compute with.
inline bool Finite(double v) {
  return std::isfinite(v);
}

// Printable form of some bytes for a failure message.
inline std::string Shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b < 127 && b != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

}  // namespace fuzz
