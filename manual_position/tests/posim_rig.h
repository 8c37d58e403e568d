#pragma once
// POSIM on a headless machine against the in-process bridge simulator, in a fresh working
// directory seeded with the default files; driven by scheduled keys or by a key script.

#include <fstream>
#include <string>

#include "manual_position/posim.h"
#include "session/rig/program_rig.h"

namespace posim::testing {

using session::FaultOn;
using session::TextOn;

class PosimRig : public session::ProgramRig {
 public:
  explicit PosimRig(simulator::Config config = {}, double startSecondsSinceMidnight = 9 * 3600.0)
      : ProgramRig(PosimDescriptor(), std::move(config), startSecondsSinceMidnight) {}

  // Whether a row of the shown page holds the text (trailing blanks count).
  bool shows(const std::string& text) {
    for (int r = 1; r <= platform::kScreenRows; ++r) {
      if (row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  // Flags the row of a field step in CALQMB4M.SAV "N" (the title line comes first).
  void markUncalibrated(int step) const {
    std::string table = read("CALQMB4M.SAV");
    std::size_t at = 0;
    for (int line = 0; line <= step; ++line) at = table.find("\r\n", at) + 2;
    table[at - 3] = 'N';
    write("CALQMB4M.SAV", table);
  }

  // Rewrites one record of POSIM.SAV with the value text given.
  void putRecord(int record, const std::string& valueText, const std::string& label) const {
    std::string bytes(50, ' ');
    bytes.replace(0, valueText.size(), valueText);
    bytes.replace(25, label.size(), label);
    bytes[47] = '|';
    bytes[48] = '\r';
    bytes[49] = '\n';
    std::fstream f(file("POSIM.SAV"), std::ios::binary | std::ios::in | std::ios::out);
    f.seekp((record - 1) * 50);
    f.write(bytes.data(), 50);
  }
};

// The seven commands of the start-up, in order.
inline const std::vector<std::string> kStartUpCommands = {"t", "XV", "h", "R", "F 150", "Z", "R"};

// Up to the main screen: the plastic-cylinder warning taken with a key.
inline constexpr const char* kAtMain =
    "timeout 120\nwait \"Press any key to continue\"\nkey Space\nwait \"MAIN\"\n";
inline constexpr const char* kAtAux =
    "timeout 120\nwait \"Press any key to continue\"\nkey Space\nwait \"MAIN\"\nkey F10\n"
    "wait \" AUX\"\n";

}  // namespace posim::testing
