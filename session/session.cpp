/*
 * Runs one scripted session from its options to an exit status. Everything that can be refused is
 * checked in order of cost: the program name, then the script and simulator configuration, then
 * the rig that joins program and simulator. Only after that does the script play, and its outcome
 * is turned into a status and a message on the error stream.
 */
#include "session/session.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "session/programs.h"
#include "session/rig/program_rig.h"
#include "simulator/config.h"

namespace session {

namespace {

// Twelve columns with six decimals keep the log aligned: 1.5 becomes four spaces and "1.500000".
std::string TimeOfLog(platform::Instant at) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%12.6f", at);
  return buf;
}

}  // namespace

int RunSession(const SessionOptions& options, std::ostream& out, std::ostream& err) {
  const core::ProgramDescriptor* program = ProgramNamed(options.program);
  if (program == nullptr) {
    err << "qmb-session: unknown program \"" << options.program << "\" (known: " << ProgramNames()
        << ")\n";
    return 2;
  }
  std::vector<ScriptLine> script;
  simulator::Config config;
  try {
    // Both inputs are parsed before the rig exists, so a bad one leaves the working directory
    // untouched. ScriptError has its own handler, ahead of the general one, to report the line
    // number.
    script = ParseScript(options.script);
    config = options.simConfig.empty() ? DefaultSimulatorConfig(*program)
                                       : simulator::LoadConfigFile(options.simConfig);
  } catch (const ScriptError& e) {
    err << "qmb-session: script line " << e.line << ": " << e.message << "\n";
    return 2;
  } catch (const std::exception& e) {
    err << "qmb-session: " << e.what() << "\n";
    return 2;
  }

  ProgramRig::Options rigOptions;
  rigOptions.directory = options.directory;
  rigOptions.startSecondsSinceMidnight = options.startSecondsSinceMidnight;
  rigOptions.printerFile = options.printerFile;
  rigOptions.seed = options.seed;
  std::unique_ptr<ProgramRig> rig;
  try {
    rig = std::make_unique<ProgramRig>(*program, config, rigOptions);
  } catch (const std::exception& e) {
    err << "qmb-session: cannot set up " << options.directory << ": " << e.what() << "\n";
    return 2;
  }
  std::ofstream log;
  if (!options.logFile.empty()) {
    log.open(options.logFile);
    // The sink holds log by reference, so the stream has to stay alive while the rig plays.
    rig->addLogSink([&log](const simulator::Bridge::LogEntry& e) {
      log << TimeOfLog(e.at) << (e.fromProgram ? "  > " : "  < ") << e.text << "\n";
    });
  }

  const ScriptOutcome outcome = rig->play(std::move(script), out);
  switch (outcome.kind) {
    case ScriptOutcome::Kind::kFinished:
      // A program that ended with a nonzero status is only reported; the script still ran to its
      // end, so the result stays 0.
      if (outcome.ended && outcome.status != 0) {
        err << "qmb-session: the program ended with status " << outcome.status << "\n";
      }
      return 0;
    case ScriptOutcome::Kind::kFailed:
      err << "qmb-session: script line " << outcome.line << ": " << outcome.reason << "\n";
      return 1;
    case ScriptOutcome::Kind::kWaitsForGood:
      err << "qmb-session: the program waits for good: " << outcome.reason << "\n"
          << rig->machine.display().text();
      return 1;
  }
  // Reached only for a kind the switch does not handle, which counts as a failure.
  return 1;
}

}  // namespace session
