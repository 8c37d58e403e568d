#pragma once
// ROMIS on a headless machine against the in-process bridge simulator, in a fresh working
// directory seeded with the default files; driven by scheduled keys or by a key script.

#include <memory>
#include <sstream>
#include <string>

#include "platform/control.h"
#include "romis/romis12.h"
#include "romis/screens.h"
#include "romis/startup.h"
#include "romis/state.h"
#include "session/rig/program_rig.h"
#include "session/script/script_runner.h"

namespace romis::testing {

using session::FaultOn;
using session::PressAfterCommand;
using session::TextOn;

class RomisRig : public session::ProgramRig {
 public:
  explicit RomisRig(simulator::Config config = {}, double startSecondsSinceMidnight = 9 * 3600.0)
      : ProgramRig(RomisDescriptor(), std::move(config), startSecondsSinceMidnight) {}
  RomisRig(simulator::Config config, session::RigOptions options)
      : ProgramRig(RomisDescriptor(), std::move(config), std::move(options)) {}
};

// A rig whose LPT1 is a file in a directory that does not exist: a printer that takes nothing.
inline session::RigOptions PrinterTakingNothing(const std::string& someDirectory) {
  session::RigOptions options;
  options.printerFile = someDirectory + "/no such directory/LPT1";
  return options;
}

// What the program shows of such a printer, and the key that leaves the message.
inline constexpr const char* kPrinterTookNothing =
    "wait \"####  CANNOT PRINT  LPT1\"\nexpect \"Path not found\"\n"
    "expect \"The printout is not complete.\"\nwait \"Press any key to continue\"\nsleep 0.5\n"
    "key Space\n";

// ROMIS under a key script with a state record of the test's own, so that the state can be read
// while the script runs and when it has run to its end. "" when the script ran to its end.
inline std::string RunWithState(RomisRig& rig, RomisState& state, const std::string& script) {
  std::ostringstream out;
  session::ScriptRunner runner(rig.pc(), rig.machine.display(), session::ParseScript(script), out);
  rig.pc().addSource(runner);
  std::string failure = "the program ended";
  try {
    platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
      if (where == Continuation::kStartUp) RunStartUp(state);
      RunContinuation(state, where);
    });
  } catch (const session::ScriptFinished&) {
    failure.clear();
  } catch (const session::ScriptFailed& f) {
    failure = "line " + std::to_string(f.line) + ": " + f.reason;
  } catch (const platform::ProgramEnd&) {
  }
  rig.pc().removeSource(runner);
  rig.dumps = out.str();
  return failure;
}

// The start-up, then `job` (a job of the program, called with the state record of the test's
// own) under a key script that answers it. "" once the job has returned; an abandon in the job
// continues in the program as it would.
template <typename Job>
std::string RunJobAfterStartUp(RomisRig& rig, RomisState& state, const std::string& script,
                               Job job) {
  struct JobReturned {};
  std::ostringstream out;
  session::ScriptRunner runner(rig.pc(), rig.machine.display(), session::ParseScript(script), out);
  rig.pc().addSource(runner);
  std::string failure = "the program ended";
  try {
    platform::Trampoline(Continuation::kStartUp, [&](Continuation where) {
      if (where == Continuation::kStartUp) {
        RunStartUp(state);
        job();
        throw JobReturned{};
      }
      RunContinuation(state, where);
    });
  } catch (const JobReturned&) {
    failure.clear();
  } catch (const session::ScriptFinished&) {
    failure = "the script ended before the job returned";
  } catch (const session::ScriptFailed& f) {
    failure = "line " + std::to_string(f.line) + ": " + f.reason;
  } catch (const platform::ProgramEnd&) {
  }
  rig.pc().removeSource(runner);
  rig.dumps = out.str();
  return failure;
}

}  // namespace romis::testing
