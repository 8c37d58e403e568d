#pragma once
// ROMIS on a virtual PC against the in-process bridge simulator, in a fresh working directory
// seeded with the default files.

#include <string>
#include <vector>

#include "platform/tests/virtual_pc.h"
#include "rotator/romis12.h"
#include "session/seed.h"
#include "simulator/bridge.h"

namespace rotator::testing {

struct RomisRig {
  explicit RomisRig(simulator::Config config = {}, double startSecondsSinceMidnight = 9 * 3600.0)
      : clock(startSecondsSinceMidnight),
        files(dir.path),
        speaker(clock),
        bridge(config),
        pc(clock, files, speaker, printer,
           [this](int) { return std::make_unique<platform::SimulatedPort>(clock, bridge); }),
        keys(pc) {
    pc.addSource(keys);
    session::SeedRomisDirectory(dir.path, config,
                                std::string(QMB_SOURCE_DIR) + "/rotator/defaults/ROMIS.HLP");
    bridge.setLog([this](const simulator::Bridge::LogEntry& e) {
      if (e.fromProgram) commands.push_back(e.text);
    });
  }

  // Runs ROMIS until it ends (its exit status) or waits for good with nothing left to happen
  // (-1: the program sits in a screen waiting for keys the test did not give).
  int run() {
    try {
      return Romis12(pc);
    } catch (const platform::WaitForever&) {
      return -1;
    }
  }

  std::string screenText() { return platform::ScreenText(pc.screen().image()); }
  std::string row(int r) { return pc.screen().rowText(r); }

  platform::testing::TempDir dir;
  platform::VirtualClock clock;
  platform::Files files;
  platform::RecordingSpeaker speaker;
  platform::testing::StringPrinter printer;
  simulator::Bridge bridge;
  platform::Pc pc;
  platform::ScheduledKeys keys;
  std::vector<std::string> commands;
};

}  // namespace rotator::testing
