#pragma once
// THERV or CRYVAL on a headless machine against the in-process bridge simulator, in a fresh
// working directory seeded with the default files; the bridge's exchange kept as the log lines
// qmb-session writes (and as entries, with their times, for the tests of its order and pauses),
// and the program's own exchange log read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/fon_fixture.h"
#include "platform/tests/once_when.h"
#include "session/rig/program_rig.h"
#include "therv_cryval/cryval7.h"
#include "therv_cryval/therv7.h"

namespace therv_cryval::testing {

using platform::testing::OnceWhen;
using session::FaultOn;
using session::TextOn;

// A file's bytes (empty when there is none).
inline std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TemperatureRig : public session::ProgramRig {
 public:
  TemperatureRig(const core::ProgramDescriptor& program, simulator::Config config)
      : ProgramRig(program, std::move(config)) {
    addLogSink([this](const simulator::Bridge::LogEntry& e) {
      char at[32];
      std::snprintf(at, sizeof at, "%12.6f", e.at);
      wire.push_back(std::string(at) + (e.fromProgram ? "  > " : "  < ") + e.text);
      exchange.push_back(e);
    });
  }

  // The graph fonts from a font file the tests make themselves (platform/tests/fon_fixture.h)
  // instead of the stand-in faces of the system's font package, so that what the labels light
  // is known to the pixel. Before the run: the start-up registers the file.
  void useFixtureGraphFonts() {
    platform::testing::WriteBytes(file("tmsre.fon"), platform::testing::FixtureGraphFonFile());
  }

  // The program's exchange log (THERV.LOG or CRYVAL.LOG).
  std::string exchangeLog(const std::string& name) const { return Contents(file(name)); }
  // The heating commands the program sent ("H 0000"), in order.
  std::vector<std::string> heatingCommands() const {
    std::vector<std::string> out;
    for (const std::string& c : commands) {
      if (c.rfind("H ", 0) == 0) out.push_back(c);
    }
    return out;
  }

  std::vector<std::string> wire;
  std::vector<simulator::Bridge::LogEntry> exchange;
};

// Rewrites the value of one record of a settings file (its first 25 bytes), the label kept.
inline void PutSettingValue(const session::ProgramRig& rig, const std::string& file, int record,
                            const std::string& value) {
  std::fstream f(rig.file(file), std::ios::in | std::ios::out | std::ios::binary);
  f.seekp((record - 1) * 50);
  const std::string field = value + std::string(25 - value.size(), ' ');
  f.write(field.data(), 25);
}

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

// From the start to the run screen of a new curve RUN of a specimen, before the first point.
inline constexpr const char* kToTheRunScreen =
    "timeout 900\n"
    "wait \"Select Key\"\n"
    "key F5\n"
    "wait \"Output path\"\n"
    "type \"\\r\"\n"
    "wait \"Enter file name\"\n"
    "type \"RUN\\r\"\n"
    "wait \"or Specimen [F/S] ?\"\n"
    "key S\n"
    "wait \"for later correction\"\n"
    "type \"\\r\"\n"
    "wait \"5START\"\n";

// Through the start-up to the hand-over and out again with Ctrl+Q.
inline constexpr const char* kThroughTheStartUp =
    "timeout 1200\n"
    "wait \"Select Key\"\n"
    "key F5\n"
    "wait \"Output path\"\n"
    "key Ctrl+Q\n"
    "sleep 10\n";

}  // namespace therv_cryval::testing
