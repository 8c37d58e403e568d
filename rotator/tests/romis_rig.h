#pragma once
// ROMIS on a headless machine against the in-process bridge simulator, in a fresh working
// directory seeded with the default files; driven by scheduled keys or by a key script.

#include <sstream>
#include <string>
#include <vector>

#include "platform/display/headless/headless_machine.h"
#include "platform/tests/virtual_pc.h"
#include "rotator/romis12.h"
#include "session/script_runner.h"
#include "session/seed.h"
#include "simulator/bridge.h"

namespace rotator::testing {

class RomisRig {
 public:
  explicit RomisRig(simulator::Config config = {}, double startSecondsSinceMidnight = 9 * 3600.0)
      : bridge(config), machine(Options(dir.path, startSecondsSinceMidnight, bridge)) {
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
      return Romis12(machine.pc());
    } catch (const platform::WaitForever&) {
      return -1;
    }
  }

  // Runs ROMIS under a key script: "" when the script ran to its end (or the program ended
  // with nothing but looking left to do), else why it failed.
  std::string runScript(const std::string& script) {
    std::ostringstream out;
    session::ScriptRunner runner(machine.pc(), machine.display(), session::ParseScript(script),
                                 out);
    machine.pc().addSource(runner);
    std::string result;
    try {
      Romis12(machine.pc());
      runner.finishAfterProgramEnd();
    } catch (const session::ScriptFinished&) {
    } catch (const session::ScriptFailed& f) {
      result = "line " + std::to_string(f.line) + ": " + f.reason;
    } catch (const platform::WaitForever&) {
      result = "the program waits for good";
    }
    machine.pc().removeSource(runner);
    dumps = out.str();
    return result;
  }

  platform::Pc& pc() { return machine.pc(); }
  platform::ScheduledKeys& keys() { return machine.keys(); }
  std::string screenText() { return machine.display().text(); }
  std::string row(int r) { return machine.pc().screen().rowText(r); }
  // The commands sent from the index on.
  std::vector<std::string> commandsFrom(std::size_t first) const {
    return std::vector<std::string>(commands.begin() + static_cast<long>(first), commands.end());
  }

  platform::testing::TempDir dir;
  simulator::Bridge bridge;
  platform::HeadlessMachine machine;
  std::vector<std::string> commands;
  std::string dumps;

 private:
  static platform::HeadlessMachine::Options Options(const std::string& dir, double start,
                                                    simulator::Bridge& bridge) {
    platform::HeadlessMachine::Options o;
    o.directory = dir;
    o.startSecondsSinceMidnight = start;
    o.openSerial = platform::SimulatedSerial(bridge);
    return o;
  }
};

}  // namespace rotator::testing
