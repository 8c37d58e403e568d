#pragma once
// ROMIS on a headless machine against the in-process bridge simulator, in a fresh working
// directory seeded with the default files; driven by scheduled keys or by a key script.

#include "rotator/romis12.h"
#include "session/rig/program_rig.h"

namespace rotator::testing {

// A fault of the simulated bridge on the given occurrence of a command.
inline simulator::Fault FaultOn(const char* command, simulator::FaultKind kind,
                                int occurrence = 1) {
  simulator::Fault f;
  f.when.command = command;
  f.when.occurrences = {occurrence};
  f.kind = kind;
  return f;
}

// The reply to that occurrence is the status line `text` (and no block).
inline simulator::Fault TextOn(const char* command, int occurrence, const char* text) {
  simulator::Fault f = FaultOn(command, simulator::FaultKind::kText, occurrence);
  f.text = text;
  return f;
}

class RomisRig : public session::ProgramRig {
 public:
  explicit RomisRig(simulator::Config config = {}, double startSecondsSinceMidnight = 9 * 3600.0)
      : ProgramRig(RomisDescriptor(), std::move(config), startSecondsSinceMidnight) {}
};

}  // namespace rotator::testing
