#pragma once
// POSIM on a headless machine against the in-process bridge simulator, in a fresh working
// directory seeded with the default files; driven by scheduled keys or by a key script.

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "posim/posim.h"
#include "session/rig/program_rig.h"

namespace posim::testing {

using session::FaultOn;
using session::TextOn;

class PosimRig : public session::ProgramRig {
 public:
  explicit PosimRig(simulator::Config config = {}, double startSecondsSinceMidnight = 9 * 3600.0)
      : ProgramRig(PosimDescriptor(), std::move(config), startSecondsSinceMidnight) {}
  PosimRig(simulator::Config config, session::RigOptions options)
      : ProgramRig(PosimDescriptor(), std::move(config), std::move(options)) {}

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

// POSIM on the rig with a state record the test holds, to be read once the script has run.
struct KeptRun {
  explicit KeptRun(simulator::Config config = {}) : rig(std::move(config)), state(rig.pc()) {}
  std::string run(const std::string& script) {
    return rig.runScript(script, [this](platform::Pc&) { return RunPosim(state); });
  }
  int bulkCommands() const {
    int n = 0;
    for (const std::string& c : rig.commands) n += c == "B";
    return n;
  }
  bool keyOn(int key) {
    return rig.pc().events().state(platform::Events::FunctionKey(key)) == platform::TrapState::kOn;
  }
  PosimRig rig;
  PosimState state;
};

// The seven commands of the start-up, in order.
inline const std::vector<std::string> kStartUpCommands = {"t", "XV", "h", "R", "F 150", "Z", "R"};

// Up to the main screen: the plastic-cylinder warning taken with a key.
inline constexpr const char* kAtMain =
    "timeout 120\nwait \"Press any key to continue\"\nkey Space\nwait \"MAIN\"\n";
inline constexpr const char* kAtAux =
    "timeout 120\nwait \"Press any key to continue\"\nkey Space\nwait \"MAIN\"\nkey F10\n"
    "wait \" AUX\"\n";

// Positions `from` to `to`, each taken with the space bar once it is asked for.
inline std::string Positions(int from, int to) {
  std::string script;
  for (int i = from; i <= to; ++i) {
    script += "wait \"Next direction  " + std::to_string(i) + "\"\nkey Space\n";
  }
  return script;
}

// Positions 1 to 15 in manual-entry mode, each value typed once its position is asked for.
inline std::string TypedPositions(const std::array<std::string, 15>& values) {
  std::string script;
  for (int i = 1; i <= 15; ++i) {
    char prompt[32];
    std::snprintf(prompt, sizeof prompt, "Position %2d    ?", i);
    script += "wait \"" + std::string(prompt) + "\"\ntype \"" + values[i - 1] + "\\r\"\n";
  }
  return script;
}

// The simulated bridge with a specimen of the tensor given (k11, k22, k33, k12, k23, k31) turned
// by hand through the fifteen positions, in a coil holding 0.8 of its nominal volume; no noise,
// so only the converter's whole units scatter.
inline simulator::Config HandTurnedSpecimen(const std::array<double, 6>& tensor) {
  simulator::Config c;
  c.bulkDirection = simulator::BulkDirection::kFifteenPositions;
  c.tensor = {tensor[0], tensor[1], tensor[2], tensor[3], tensor[4], tensor[5]};
  c.noise = 0;
  c.drift = 0;
  c.actualVolume = 8;
  c.device = simulator::TemperatureDevice::kNone;
  return c;
}

}  // namespace posim::testing
