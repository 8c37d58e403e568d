#include "posim/startup.h"

#include "core/console.h"
#include "core/exchange.h"
#include "core/field_control.h"
#include "core/program_ends.h"
#include "core/startup.h"
#include "measurement_library/tzani12/status_line.h"
#include "platform/control.h"
#include "posim/exchange.h"
#include "posim/screens.h"
#include "posim/settings.h"

namespace posim {

using measurement::Command;

namespace {

void ShowTitle(PosimState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.color(0, 7);
  screen.clearScreen();
  screen.locate(9, 26);
  screen.print("P R O G R A M   P O S I M");
  screen.locate(12, 32);
  screen.print("Version " + std::string(state.profile.version));
  screen.locate(17, 34);
  screen.print(std::string(11, ' '));
  core::Pause(state.pc, 2);
  screen.color(7, 0);
  screen.clearScreen();
}

}  // namespace

void RunStartUp(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();

  // The text screen, files, serial line, program-wide keys, title, first contact and
  // firmware (its reply within the exchange's limit).
  state.readingValidFlag = 1;
  core::OpenAndGreetBridge(
      state, [&state] { ShowTitle(state); }, [&state] { EnterServiceScreen(state); });
  core::ArmArrival(state);

  // The exit key shown and the screen cleared, the key line kept.
  core::ShowExitKeyAndClearScreen(state);
  screen.locate(3, 3);
  screen.showKeyLine(true);

  // Halt, automatic range.
  SendCommandAndWait(state, Command::kHaltUpDown);
  core::Pause(pc, 1);
  screen.locate(3, 1);
  SendCommandAndWait(state, Command::kAutoRange);
  core::PrintLines(pc, {state.lastReplyText});
  core::Pause(pc, 1);

  // The start field.
  core::SetStartField(state, [&state] { LoadSettings(state); });

  // Zeroing (a zeroing error only blinks and beeps), automatic range.
  const int zeroingRow = screen.row();
  core::PrintLines(pc, {"Zeroing in progress ... "});
  SendCommandAndWait(state, Command::kZero);
  screen.locate(zeroingRow, 1);
  core::Pause(pc, 2);
  SendCommandAndWait(state, Command::kAutoRange);
  screen.print(state.lastReplyText);
  screen.nextZone();
  core::PrintLines(pc, {std::string(50, ' '), "", ""});

  // The operator's reminder.
  pc.speaker().beep();
  core::PrintLines(pc, {"Warning: The plastic cylinder must be installed in the coil !"});
  screen.locate(23, 1);
  screen.print("Press any key to continue");
  core::WaitAnyKey(pc, state.profile.console);
}

}  // namespace posim
