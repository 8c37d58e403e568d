#pragma once
// One program on a headless machine against the in-process bridge simulator, on virtual time,
// in a working directory seeded with the program's default files: what the scenario tests of
// every program and the session runner stand on. The rig takes the program by its descriptor
// and knows none of them.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/descriptor.h"
#include "platform/display/headless/headless_machine.h"
#include "session/script/script.h"
#include "simulator/bridge.h"

namespace session {

// The constants a fresh working directory holds for the simulated bridge: its own standard,
// gains, phase, holder, scale and field law, so a run against it gives true results.
core::InstrumentConstants InstrumentConstantsOf(const simulator::Config& bridge);

// A fault of the simulated bridge on the given occurrence of a command (0: every occurrence).
inline simulator::Fault FaultOn(const char* command, simulator::FaultKind kind,
                                int occurrence = 1) {
  simulator::Fault f;
  f.when.command = command;
  if (occurrence != 0) f.when.occurrences = {occurrence};
  f.kind = kind;
  return f;
}

// The reply to that occurrence is the status line `text` (and no block).
inline simulator::Fault TextOn(const char* command, int occurrence, const char* text) {
  simulator::Fault f = FaultOn(command, simulator::FaultKind::kText, occurrence);
  f.text = text;
  return f;
}

// Writes the program's default files into `directory` (a Linux path) for the simulated bridge.
void SeedDirectory(const core::ProgramDescriptor& program, const std::string& directory,
                   const simulator::Config& bridge);

// How a played script ended.
struct ScriptOutcome {
  enum class Kind {
    kFinished,      // the script ran to its end (or the program ended with only looking left)
    kFailed,        // a command of the script failed: `line` and `reason`
    kWaitsForGood,  // the program waits for something that will never happen
  };
  Kind kind = Kind::kFinished;
  int line = 0;
  std::string reason;
  int status = 0;  // the program's exit status, when it ended
  bool ended = false;
};

struct RigOptions {
  std::string directory;  // empty: a new temporary directory, removed with the rig
  double startSecondsSinceMidnight = 9 * 3600.0;
  std::string printerFile;  // empty: the printed bytes stay in memory
  bool seed = true;
};

class ProgramRig {
 public:
  using Options = RigOptions;

  explicit ProgramRig(const core::ProgramDescriptor& program, simulator::Config config = {},
                      Options options = {});
  explicit ProgramRig(const core::ProgramDescriptor& program, simulator::Config config,
                      double startSecondsSinceMidnight);
  ~ProgramRig();
  ProgramRig(const ProgramRig&) = delete;
  ProgramRig& operator=(const ProgramRig&) = delete;

  // Runs the program until it ends (its exit status) or waits for good with nothing left to
  // happen (-1: it sits in a screen waiting for keys nobody gives), or kEndedBySignal when a
  // termination request found nothing to take it (the process would have been killed).
  int run();
  static constexpr int kEndedBySignal = 128 + 15;
  // How the program is entered: its descriptor's entry, or (for a test that reads a state
  // record of its own afterwards) another one on the same machine.
  using Entry = std::function<int(platform::Pc&)>;
  // Runs the program under a key script; what it dumps goes to `out`.
  ScriptOutcome play(std::vector<ScriptLine> script, std::ostream& out, const Entry& entry = {});
  // The same for tests: "" when the script ran to its end, else why it failed; the dumps are
  // kept in `dumps`.
  std::string runScript(const std::string& script, const Entry& entry = {});

  // Every exchange entry of the bridge also goes to `sink` (a log file, say).
  void addLogSink(std::function<void(const simulator::Bridge::LogEntry&)> sink);

  platform::Pc& pc() { return machine.pc(); }
  platform::ScheduledKeys& keys() { return machine.keys(); }
  std::string screenText() { return machine.display().text(); }
  std::string row(int r) { return machine.pc().screen().rowText(r); }
  const std::string& directory() const { return directory_; }
  std::string file(const std::string& name) const { return directory_ + "/" + name; }
  // The commands sent from the index on.
  std::vector<std::string> commandsFrom(std::size_t first) const;

 private:
  struct Temporary;
  static std::string DirectoryFor(const Options& options, std::unique_ptr<Temporary>& temporary);
  static platform::HeadlessMachine::Options MachineOptions(const std::string& directory,
                                                           const Options& options,
                                                           simulator::Bridge& bridge);

  const core::ProgramDescriptor& program_;
  std::unique_ptr<Temporary> temporary_;
  std::string directory_;
  std::vector<std::function<void(const simulator::Bridge::LogEntry&)>> sinks_;

 public:
  simulator::Bridge bridge;
  platform::HeadlessMachine machine;
  std::vector<std::string> commands;
  std::string dumps;
};

// Presses `key` `after` seconds after the bridge has received the `occurrence`-th `command` of
// the run (nothing when `occurrence` is 0); the flag it returns tells whether that came.
inline std::shared_ptr<bool> PressAfterCommand(ProgramRig& rig, std::string command, int occurrence,
                                               double after, platform::KeyEvent key) {
  auto pressed = std::make_shared<bool>(false);
  auto seen = std::make_shared<int>(0);
  rig.addLogSink(
      [&rig, command, occurrence, after, key, pressed, seen](const simulator::Bridge::LogEntry& e) {
        if (e.fromProgram && occurrence > 0 && e.text == command && ++*seen == occurrence) {
          rig.keys().at(e.at + after, key);
          *pressed = true;
        }
      });
  return pressed;
}

}  // namespace session
