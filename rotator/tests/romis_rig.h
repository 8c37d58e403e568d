#pragma once
// ROMIS on a headless machine against the in-process bridge simulator, in a fresh working
// directory seeded with the default files; driven by scheduled keys or by a key script.

#include "rotator/romis12.h"
#include "session/rig/program_rig.h"

namespace rotator::testing {

using session::FaultOn;
using session::TextOn;

class RomisRig : public session::ProgramRig {
 public:
  explicit RomisRig(simulator::Config config = {}, double startSecondsSinceMidnight = 9 * 3600.0)
      : ProgramRig(RomisDescriptor(), std::move(config), startSecondsSinceMidnight) {}
};

}  // namespace rotator::testing
