/*
 * Binds soft keys from a table, waits until one handler has returned, then starts over with a
 * table built from the state that handler left. SetKey serves whole tables and single keys alike
 * and keeps a key's trap, its label and its bit in `core.offeredKeys` in step. The wait rests on
 * `core.handlersReturned`, which the bound wrapper raises after the handler. A handler that
 * abandons does not get that far, so it leaves the loop without ending the pass.
 */
#include "core/screens.h"

#include "core/console.h"
#include "core/exchange.h"
#include "core/viewer.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/runtime_error.h"

namespace core {

using platform::Events;
using platform::TrapState;

namespace {

void SetKey(ProgramCore& core, int n, const SoftKey& key) {
  platform::Events& events = core.pc.events();
  // Copied, because the binding stays in use after the table it came from is gone.
  std::function<void()> handler = key.handler;
  events.bind(Events::FunctionKey(n), [&core, handler] {
    if (handler) handler();
    ++core.handlersReturned;
  });
  if (n <= 10) core.pc.screen().setKeyLabel(n, key.label);
  const bool on = key.enabled && !core.ending;
  // A key that is switched off loses its bit too, since the holds go by these bits when they
  // decide what may come on again.
  core.offeredKeys =
      static_cast<SoftKeySet>(on ? core.offeredKeys | Keys({n}) : core.offeredKeys & ~Keys({n}));
  events.setState(Events::FunctionKey(n), on ? TrapState::kOn : TrapState::kOff);
}

}  // namespace

void BindKeys(ProgramCore& core, const KeyTable& table) {
  for (int n = 1; n <= 11; ++n) SetKey(core, n, table[n]);
}

void OfferKey(ProgramCore& core, int n, const SoftKey& key) {
  if (core.ending) return;
  SetKey(core, n, SoftKey{key.label, true, key.handler});
}

void WithdrawKey(ProgramCore& core, int n) {
  core.offeredKeys = static_cast<SoftKeySet>(core.offeredKeys & ~Keys({n}));
  core.pc.events().setState(Events::FunctionKey(n), TrapState::kOff);
  core.pc.screen().setKeyLabel(n, core.profile.console.clearedLabel);
}

void WithdrawAllKeys(ProgramCore& core) {
  for (int n = 1; n <= 10; ++n) WithdrawKey(core, n);
}

void RunKeyPass(ProgramCore& core, const KeyTable& table) {
  BindKeys(core, table);
  // Only a handler that returns after this point ends the pass. A key without a handler counts as
  // well, because the wrapper raises the count either way.
  const std::uint64_t before = core.handlersReturned;
  core.pc.waitUntil(platform::kForever, [&] { return core.handlersReturned != before; });
}

void RunScreenLoop(ProgramCore& core, const std::function<void()>& eachPass,
                   const std::function<KeyTable()>& keys) {
  for (;;) {
    if (eachPass) eachPass();
    RunKeyPass(core, keys());
  }
}

void EnableServiceCombination(ProgramCore& core) {
  core.pc.events().setState(core.service, TrapState::kOn);
}

KeyHold HoldSoftKeysForRecovery(ProgramCore& core) {
  for (int n = 1; n <= 10; ++n) core.pc.screen().setKeyLabel(n, ConsoleProfile{}.clearedLabel);
  return KeyHold(core, static_cast<SoftKeySet>(kAllSoftKeys | Keys({11})),
                 KeyHold::Kind::kWithdrawn);
}

// F9 is left out of the hold's mask and added to the offered keys. No handler is bound here, so F9
// runs the one it already has and the caller must bind it beforehand.
KeyHold HoldSoftKeysButKill(ProgramCore& core) {
  for (int n = 1; n <= 10; ++n) core.pc.screen().setKeyLabel(n, ConsoleProfile{}.clearedLabel);
  core.pc.screen().setKeyLabel(9, " Kill ");
  if (!core.ending) {
    core.pc.events().setState(Events::FunctionKey(9), TrapState::kOn);
    core.offeredKeys = static_cast<SoftKeySet>(core.offeredKeys | Keys({9}));
  }
  return KeyHold(core, static_cast<SoftKeySet>((kAllSoftKeys | Keys({11})) & ~Keys({9})),
                 KeyHold::Kind::kWithdrawn);
}

// The order matters: the keys go off before "S" is written, so no press can start an exchange in
// between, and the input is drained before the arrival event is armed, so leftover bytes do not
// raise it.
void StopAndAbandon(ProgramCore& core, Continuation then) {
  HoldSoftKeysForRecovery(core);
  core.pc.serial().write(
      measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
  measurement::DrainSerialInput(core.lib);
  ArmArrival(core);
  platform::Abandon(then);
}

void ShowHelp(ProgramCore& core) {
  Viewer viewer;
  viewer.savedCursor = core.pc.screen().cursor();
  viewer.fileName = std::string(core.profile.helpFile);
  try {
    ViewTextFile(core.pc, viewer, core.profile.viewer);
  } catch (const platform::RuntimeError&) {
    platform::Screen& screen = core.pc.screen();
    screen.clearWindow();
    screen.print("####  MISSING FILE  " + std::string(core.profile.helpFile));
    screen.newline();
    SoundAlarm(core.pc);
    Pause(core.pc, 2);
    core.pc.events().setSoftKeys(TrapState::kOn);
    screen.showKeyLine(true);
    platform::Abandon(core.profile.mainScreen);
  }
}

// A time of 1.5 is shown as "Exec.time:  1.50 [s]".
void ShowExecutionTime(ProgramCore& core) {
  core.pc.screen().print("Exec.time:" + platform::FormatUsing("###.##", core.executionTime) +
                         " [s]");
  measurement::WaitSeconds(core.lib, 0.7f);
}

}  // namespace core
