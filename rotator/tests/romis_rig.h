#pragma once
// ROMIS on a headless machine against the in-process bridge simulator, in a fresh working
// directory seeded with the default files; driven by scheduled keys or by a key script.

#include <memory>
#include <string>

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

// Presses `key` `after` seconds after the bridge has received the `occurrence`-th `command` of
// the run (nothing when `occurrence` is 0); the flag it returns tells whether that came.
inline std::shared_ptr<bool> PressAfterCommand(RomisRig& rig, std::string command, int occurrence,
                                               double after, platform::KeyEvent key) {
  auto pressed = std::make_shared<bool>(false);
  auto seen = std::make_shared<int>(0);
  rig.addLogSink([&rig, command, occurrence, after, key, pressed,
                  seen](const simulator::Bridge::LogEntry& e) {
    if (e.fromProgram && occurrence > 0 && e.text == command && ++*seen == occurrence) {
      rig.keys().at(e.at + after, key);
      *pressed = true;
    }
  });
  return pressed;
}

}  // namespace rotator::testing
