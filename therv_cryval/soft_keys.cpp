/*
 * Keeps state.offeredKeys, one bit per function key, in step with the key traps and labels.
 * Holding and releasing touch only keys whose bit is set, so a release after an exchange cannot
 * switch on a key withdrawn in the meantime. Once state.ending is set, no key is offered, held or
 * released, but withdrawing still works.
 */
#include "therv_cryval/soft_keys.h"

#include "platform/events.h"

namespace therv_cryval {

using platform::Events;
using platform::TrapState;

namespace {
bool In(SoftKeySet set, int n) {
  return (set >> n) & 1u;
}
}  // namespace

bool Offered(const TemperatureState& state, int n) {
  return In(state.offeredKeys, n);
}

void OfferKey(TemperatureState& state, int n, std::string_view label,
              std::function<void()> handler) {
  if (state.ending) return;
  platform::Events& events = state.pc.events();
  events.bind(Events::FunctionKey(n), std::move(handler));
  state.pc.screen().setKeyLabel(n, label);
  state.offeredKeys = static_cast<SoftKeySet>(state.offeredKeys | Keys({n}));
  // Switched on last, so that a press finds its handler already bound.
  events.setState(Events::FunctionKey(n), TrapState::kOn);
}

void WithdrawKey(TemperatureState& state, int n) {
  state.offeredKeys = static_cast<SoftKeySet>(state.offeredKeys & ~Keys({n}));
  state.pc.events().setState(Events::FunctionKey(n), TrapState::kOff);
  state.pc.screen().setKeyLabel(n, "");
}

void WithdrawAllKeys(TemperatureState& state) {
  for (int n = 1; n <= 10; ++n) WithdrawKey(state, n);
}

void HoldKeys(TemperatureState& state, SoftKeySet keys) {
  if (state.ending) return;
  for (int n = 1; n <= 10; ++n) {
    // With Keys({1, 3}) passed and F1 and F2 offered, only F1 is stopped.
    if (In(keys, n) && Offered(state, n)) {
      state.pc.events().setState(Events::FunctionKey(n), TrapState::kStopped);
    }
  }
}

void ReleaseKeys(TemperatureState& state, SoftKeySet keys) {
  if (state.ending) return;
  for (int n = 1; n <= 10; ++n) {
    if (In(keys, n) && Offered(state, n)) {
      state.pc.events().setState(Events::FunctionKey(n), TrapState::kOn);
    }
  }
}

}  // namespace therv_cryval
