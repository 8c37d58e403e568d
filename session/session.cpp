#include "session/session.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "platform/display/headless/headless_machine.h"
#include "rotator/romis12.h"
#include "session/script_runner.h"
#include "session/seed.h"
#include "simulator/bridge.h"

namespace session {

namespace {

using Entry = std::function<int(platform::Pc&)>;

const std::map<std::string, Entry>& Programs() {
  static const std::map<std::string, Entry> programs = {
      {"ROMIS", [](platform::Pc& pc) { return rotator::Romis12(pc); }},
  };
  return programs;
}

std::string TimeOfLog(platform::Instant at) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%12.6f", at);
  return buf;
}

}  // namespace

int RunSession(const SessionOptions& options, std::ostream& out, std::ostream& err) {
  auto program = Programs().find(options.program);
  if (program == Programs().end()) {
    err << "qmb-session: unknown program \"" << options.program << "\" (known: ROMIS)\n";
    return 2;
  }
  std::vector<ScriptLine> script;
  simulator::Config config;
  try {
    script = ParseScript(options.script);
    if (!options.simConfig.empty()) config = simulator::LoadConfigFile(options.simConfig);
  } catch (const ScriptError& e) {
    err << "qmb-session: script line " << e.line << ": " << e.message << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "qmb-session: " << e.what() << "\n";
    return 2;
  }

  try {
    if (options.seed) SeedRomisDirectory(options.directory, config, options.helpFile);
  } catch (const std::exception& e) {
    err << "qmb-session: cannot seed " << options.directory << ": " << e.what() << "\n";
    return 2;
  }

  simulator::Bridge bridge(config);
  std::ofstream log;
  if (!options.logFile.empty()) {
    log.open(options.logFile);
    bridge.setLog([&log](const simulator::Bridge::LogEntry& e) {
      log << TimeOfLog(e.at) << (e.fromProgram ? "  > " : "  < ") << e.text << "\n";
    });
  }

  platform::HeadlessMachine::Options machineOptions;
  machineOptions.directory = options.directory;
  machineOptions.startSecondsSinceMidnight = options.startSecondsSinceMidnight;
  machineOptions.printerFile = options.printerFile;
  machineOptions.openSerial = platform::SimulatedSerial(bridge);
  std::unique_ptr<platform::HeadlessMachine> machine;
  try {
    machine = std::make_unique<platform::HeadlessMachine>(machineOptions);
  } catch (const std::exception& e) {
    err << "qmb-session: " << e.what() << "\n";
    return 2;
  }

  ScriptRunner runner(machine->pc(), machine->display(), std::move(script), out);
  machine->pc().addSource(runner);
  try {
    int status = program->second(machine->pc());
    runner.finishAfterProgramEnd();
    out << std::flush;
    if (status != 0) err << "qmb-session: the program ended with status " << status << "\n";
    return 0;
  } catch (const ScriptFinished&) {
    return 0;
  } catch (const ScriptFailed& f) {
    err << "qmb-session: script line " << f.line << ": " << f.reason << "\n";
    return 1;
  } catch (const platform::WaitForever& w) {
    err << "qmb-session: the program waits for good: " << w.where << "\n"
        << machine->display().text();
    return 1;
  }
}

}  // namespace session
