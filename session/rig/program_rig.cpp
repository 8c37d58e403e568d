/*
 * Runs a program without a real screen or serial line, against a simulated bridge. The constructor
 * settles the directory, joins the machine to the bridge and seeds the files, all before the
 * program's entry is called. A run then goes either straight through the entry or through play,
 * where a script runner attached to the machine supplies the script; exceptions thrown out of the
 * entry tell how the run stopped. Meanwhile the bridge's log fills the list of commands, which
 * grows over the life of the rig.
 */
#include "session/rig/program_rig.h"

#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "platform/files.h"
#include "platform/scheduled_keys.h"
#include "session/script/script_runner.h"
#include "simulator/physics.h"

namespace session {

core::InstrumentConstants InstrumentConstantsOf(const simulator::Config& bridge) {
  core::InstrumentConstants c;
  c.standardMax = bridge.standardMax;
  c.standardMin = bridge.standardMin;
  c.bulkGain = bridge.bulkGain;
  c.anisotropyGain = bridge.anisotropyGain;
  c.phaseDegrees = bridge.phaseDegrees;
  c.holderBulk = bridge.holderBulk;
  c.holderCosine = bridge.holderCosine;
  c.holderSine = bridge.holderSine;
  c.actualVolume = bridge.actualVolume;
  c.nominalVolume = bridge.nominalVolume;
  c.scaleBase = bridge.scaleBase;
  const double nonlinearity = bridge.fieldNonlinearity;
  // Captures the number by value, so the function stays usable after the bridge configuration is
  // gone.
  c.fieldOfPotentiometer = [nonlinearity](int pot) {
    return simulator::FieldFromPot(pot, nonlinearity);
  };
  const auto law = [](const simulator::SensorLaw& s) {
    return core::InstrumentConstants::SensorLaw{s.r0, s.offset, s.a, s.b, s.c};
  };
  c.furnaceSensor = law(bridge.furnace.sensor);
  c.cryostatSensor = law(bridge.cryostat.sensor);
  return c;
}

void SeedDirectory(const core::ProgramDescriptor& program, const std::string& directory,
                   const simulator::Config& bridge) {
  platform::Files files(directory);
  program.seed(files, InstrumentConstantsOf(bridge));
}

// Owns a directory of its own for as long as it lives; the files in it go with the rig.
struct ProgramRig::Temporary {
  Temporary() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qmb-rig-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary directory");
    }
    path = pattern;
  }
  ~Temporary() {
    // With an error code remove_all does not throw on a file system error, which a destructor must
    // not let out.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// Called from the constructor's initializer list and fills temporary_, which therefore has to be
// declared ahead of directory_.
std::string ProgramRig::DirectoryFor(const Options& options,
                                     std::unique_ptr<Temporary>& temporary) {
  if (!options.directory.empty()) return options.directory;
  temporary = std::make_unique<Temporary>();
  return temporary->path;
}

platform::HeadlessMachine::Options ProgramRig::MachineOptions(const std::string& directory,
                                                              const Options& options,
                                                              simulator::Bridge& bridge) {
  platform::HeadlessMachine::Options o;
  o.directory = directory;
  o.startSecondsSinceMidnight = options.startSecondsSinceMidnight;
  o.printerFile = options.printerFile;
  o.openSerial = platform::SimulatedSerial(bridge);
  return o;
}

// The machine's serial line refers to the bridge member, so bridge has to be declared before
// machine.
ProgramRig::ProgramRig(const core::ProgramDescriptor& program, simulator::Config config,
                       Options options)
    : program_(program),
      directory_(DirectoryFor(options, temporary_)),
      bridge(config),
      machine(MachineOptions(directory_, options, bridge)) {
  // Uses the same configuration as the bridge, so the constants in the files agree with the
  // instrument the program will measure.
  if (options.seed) SeedDirectory(program_, directory_, config);
  // The callback holds this, so the rig must stay where it was built. Only the program's own
  // entries go into commands; the sinks get the replies too.
  bridge.setLog([this](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram) commands.push_back(e.text);
    for (const auto& sink : sinks_) sink(e);
  });
}

ProgramRig::ProgramRig(const core::ProgramDescriptor& program, simulator::Config config,
                       double startSecondsSinceMidnight)
    : ProgramRig(program, std::move(config), [&] {
        Options o;
        o.startSecondsSinceMidnight = startSecondsSinceMidnight;
        return o;
      }()) {}

// Defined here because unique_ptr needs the complete Temporary to delete it.
ProgramRig::~ProgramRig() = default;

// A sink must not add another sink while it is being called, as that could invalidate the loop
// over sinks_.
void ProgramRig::addLogSink(std::function<void(const simulator::Bridge::LogEntry&)> sink) {
  sinks_.push_back(std::move(sink));
}

// Gives the program's own status, -1 if it would wait forever, or kEndedBySignal. Other exceptions
// pass through to the caller.
int ProgramRig::run() {
  try {
    return program_.entry(machine.pc());
  } catch (const platform::WaitForever&) {
    return -1;
  } catch (const platform::EndedBySignal&) {
    return kEndedBySignal;
  }
}

// An empty entry means the program's own. If the script finishes first, ScriptFinished unwinds the
// program and ended is not set here.
ScriptOutcome ProgramRig::play(std::vector<ScriptLine> script, std::ostream& out,
                               const Entry& entry) {
  ScriptRunner runner(machine.pc(), machine.display(), std::move(script), out);
  machine.pc().addSource(runner);
  ScriptOutcome outcome;
  try {
    outcome.status = entry ? entry(machine.pc()) : program_.entry(machine.pc());
    outcome.ended = true;
    // Stands inside the try so that a ScriptFailed thrown here is still reported, with ended
    // already true.
    runner.finishAfterProgramEnd();
  } catch (const ScriptFinished&) {
  } catch (const ScriptFailed& f) {
    outcome.kind = ScriptOutcome::Kind::kFailed;
    outcome.line = f.line;
    outcome.reason = f.reason;
  } catch (const platform::WaitForever& w) {
    outcome.kind = ScriptOutcome::Kind::kWaitsForGood;
    outcome.reason = w.where;
  } catch (const platform::EndedBySignal&) {
    // Nothing took the termination request: the process would have been killed where it stood.
    outcome.ended = true;
    outcome.status = kEndedBySignal;
  }
  // The runner is a local object and has to be detached before it is destroyed.
  machine.pc().removeSource(runner);
  out << std::flush;
  return outcome;
}

// An empty result means success, so tests compare with "". The program's exit status is not part
// of it, and dumps is replaced on each call.
std::string ProgramRig::runScript(const std::string& script, const Entry& entry) {
  std::ostringstream out;
  const ScriptOutcome outcome = play(ParseScript(script), out, entry);
  dumps = out.str();
  switch (outcome.kind) {
    case ScriptOutcome::Kind::kFinished:
      return "";
    case ScriptOutcome::Kind::kFailed:
      return "line " + std::to_string(outcome.line) + ": " + outcome.reason;
    case ScriptOutcome::Kind::kWaitsForGood:
      return "the program waits for good";
  }
  return "";
}

// With ten commands and first = 8 the last two are returned; a first at or past the end gives an
// empty list.
std::vector<std::string> ProgramRig::commandsFrom(std::size_t first) const {
  if (first >= commands.size()) return {};
  return std::vector<std::string>(commands.begin() + static_cast<long>(first), commands.end());
}

}  // namespace session
