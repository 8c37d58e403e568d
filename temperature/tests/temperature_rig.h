#pragma once
// THERV or CRYVAL on a headless machine against the in-process bridge simulator, in a fresh
// working directory seeded with the default files; the bridge's exchange kept as the log lines
// qmb-session writes, and the program's own exchange log read back.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "session/rig/program_rig.h"
#include "temperature/cryval7.h"
#include "temperature/therv7.h"

namespace temperature::testing {

using session::FaultOn;
using session::TextOn;

class TemperatureRig : public session::ProgramRig {
 public:
  TemperatureRig(const core::ProgramDescriptor& program, simulator::Config config)
      : ProgramRig(program, std::move(config)) {
    addLogSink([this](const simulator::Bridge::LogEntry& e) {
      char at[32];
      std::snprintf(at, sizeof at, "%12.6f", e.at);
      wire.push_back(std::string(at) + (e.fromProgram ? "  > " : "  < ") + e.text);
    });
  }

  // The program's exchange log (THERV.LOG or CRYVAL.LOG).
  std::string exchangeLog(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The heating commands the program sent ("H 0000"), in order.
  std::vector<std::string> heatingCommands() const {
    std::vector<std::string> out;
    for (const std::string& c : commands) {
      if (c.rfind("H ", 0) == 0) out.push_back(c);
    }
    return out;
  }

  std::vector<std::string> wire;
};

inline simulator::Config WithCryostat(simulator::Config config = {}) {
  config.device = simulator::TemperatureDevice::kCryostat;
  return config;
}

class ThervRig : public TemperatureRig {
 public:
  explicit ThervRig(simulator::Config config = {})
      : TemperatureRig(ThervDescriptor(), std::move(config)) {}
};

class CryvalRig : public TemperatureRig {
 public:
  explicit CryvalRig(simulator::Config config = {})
      : TemperatureRig(CryvalDescriptor(), WithCryostat(std::move(config))) {}
};

// Through the start-up to the hand-over and out again with Ctrl+Q.
inline constexpr const char* kThroughTheStartUp =
    "timeout 1200\n"
    "wait \"Select Key\"\n"
    "key F5\n"
    "wait \"Curve file dialog\"\n"
    "key Ctrl+Q\n"
    "sleep 10\n";

}  // namespace temperature::testing
