#include "core/key_hold.h"

#include "core/program_core.h"
#include "platform/events.h"

namespace core {

using platform::Events;
using platform::TrapState;

KeyHold::KeyHold(ProgramCore& core, SoftKeySet keys, Kind kind) : core_(core), kind_(kind) {
  if (core.ending) return;
  platform::Events& events = core.pc.events();
  for (int n = 1; n <= 11; ++n) {
    if (!Contains(keys, n)) continue;
    if (kind == Kind::kWithdrawn) {
      events.setState(Events::FunctionKey(n), TrapState::kOff);
    } else if (Contains(core.offeredKeys, n)) {
      events.setState(Events::FunctionKey(n), TrapState::kStopped);
      releasing_ = static_cast<SoftKeySet>(releasing_ | Keys({n}));
    }
  }
  if (kind == Kind::kWithdrawn)
    core.offeredKeys = static_cast<SoftKeySet>(core.offeredKeys & ~keys);
}

KeyHold::~KeyHold() {
  // Withdrawn keys stay off until a screen binds its keys again; a fatal end switches nothing
  // on; an abandon leaves the keys to the screen it continues at.
  if (kind_ == Kind::kWithdrawn || core_.ending) return;
  if (std::uncaught_exceptions() > unwinding_) return;
  platform::Events& events = core_.pc.events();
  for (int n = 1; n <= 11; ++n) {
    if (Contains(releasing_, n) && Contains(core_.offeredKeys, n)) {
      events.setState(Events::FunctionKey(n), TrapState::kOn);
    }
  }
}

}  // namespace core
