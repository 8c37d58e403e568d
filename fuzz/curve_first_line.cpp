// The curve dialog's first-line test of an existing file (therv_cryval/curve_file
// IsExistingCurveFile), on a file in a scratch directory: true exactly when the file is there,
// holds a first line (the bytes before the first CR or LF, a Ctrl+Z ending the text) and that
// line holds "time" or "TEMP" in that case; a missing file, a directory of that name, an empty
// file or one that begins with its end is no curve. The channel is closed again, the file and
// the directory are as they were.
//
// Input: byte 0: bit 0 the file is there, bit 1 a directory stands in its place, bit 2 its name
// on the disk in other letters than the dialog asks for (names are case-blind); the rest is the
// file.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/tests/virtual_pc.h"
#include "therv_cryval/curve_file.h"

namespace {

constexpr int kChannel = 5;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Listing(const std::string& dir) {
  std::string names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    names += entry.path().string() + "\n";
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool there = (data[0] & 1) != 0;
  const bool directory = (data[0] & 2) != 0;
  const bool otherCase = (data[0] & 4) != 0;
  const std::string_view bytes = fuzz::Bytes(data + 1, size - 1);

  platform::testing::VirtualPc v;
  std::filesystem::create_directory(v.dir.file(otherCase ? "data" : "DATA"));
  const std::string onDisk = v.dir.file(otherCase ? "data/run.CUR" : "DATA/RUN.cur");
  if (there && directory) {
    std::filesystem::create_directory(onDisk);
  } else if (there) {
    std::ofstream(onDisk, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string before = Listing(v.dir.path);

  const bool curve = therv_cryval::IsExistingCurveFile(v.files, kChannel, "DATA\\RUN.cur");

  const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  bool expected = false;
  if (there && !directory && !text.empty()) {
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    expected = first.find("time") != std::string_view::npos ||
               first.find("TEMP") != std::string_view::npos;
  }
  FUZZ_CHECK(curve == expected, std::string(curve ? "taken" : "not taken") +
                                    " for a curve: " + fuzz::Shown(bytes.substr(0, 80)));
  FUZZ_CHECK(!v.files.isOpen(kChannel), "the channel was left open");
  FUZZ_CHECK(Listing(v.dir.path) == before, "the directory changed");
  if (there && !directory) {
    FUZZ_CHECK(FileBytes(onDisk) == bytes, "the file changed");
  }
  return 0;
}
