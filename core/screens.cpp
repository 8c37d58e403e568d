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

void RunKeyPass(ProgramCore& core, const KeyTable& table) {
  platform::Events& events = core.pc.events();
  platform::Screen& screen = core.pc.screen();
  for (int n = 1; n <= 11; ++n) {
    const SoftKey& key = table[n];
    std::function<void()> handler = key.handler;
    events.bind(Events::FunctionKey(n), [&core, handler] {
      if (handler) handler();
      ++core.handlersReturned;
    });
    if (n <= 10) screen.setKeyLabel(n, key.label);
    events.setState(Events::FunctionKey(n), key.enabled ? TrapState::kOn : TrapState::kOff);
  }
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

void HoldSoftKeysForRecovery(ProgramCore& core) {
  ClearSoftKeys(core.pc);
  core.pc.events().setState(Events::FunctionKey(11), TrapState::kOff);
}

void HoldSoftKeysButKill(ProgramCore& core) {
  HoldSoftKeysForRecovery(core);
  core.pc.screen().setKeyLabel(9, " Kill ");
  core.pc.events().setState(Events::FunctionKey(9), TrapState::kOn);
}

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

void ShowExecutionTime(ProgramCore& core) {
  core.pc.screen().print("Exec.time:" + platform::FormatUsing("###.##", core.executionTime) +
                         " [s]");
  measurement::WaitSeconds(core.lib, 0.7f);
}

}  // namespace core
