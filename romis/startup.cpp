#include "romis/startup.h"

#include "core/console.h"
#include "core/field_control.h"
#include "core/program_ends.h"
#include "core/startup.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzani12/status_line.h"
#include "measurement_library/tzmat1/delay.h"
#include "romis/exchange.h"
#include "romis/screens.h"
#include "romis/settings.h"

namespace romis {

using measurement::Command;

namespace {

void ShowTitle(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.clearScreen();
  screen.exchangePalette(0, 7);
  screen.locate(9, 25);
  screen.print("P R O G R A M   R O M I S");
  screen.locate(12, 32);
  screen.print("Version " + std::string(state.profile.version));
  measurement::WaitSeconds(state.lib, 3);
  screen.resetPalette();
}

}  // namespace

void RunStartUp(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();

  // The text screen, files, serial line, program-wide keys, title, first contact and
  // firmware.
  core::OpenAndGreetBridge(
      state, [&state] { ShowTitle(state); }, [&state] { EnterServiceScreen(state); });

  // The exit key shown, the screen cleared, and whatever the greeting left on the line gone.
  core::ShowExitKeyAndClearScreen(state);
  measurement::DrainSerialInput(state.lib);

  // Initialise, up, automatic range.
  screen.locate(3, 1);
  screen.print("Initialization in progress ...");
  core::Pause(pc, 1);
  SendCommandAndWait(state, Command::kInitialise);
  SendCommandAndWait(state, Command::kUp);
  screen.locate(3, 1);
  core::PrintLines(pc, {state.lastReplyText + std::string(60, ' ')});
  core::Pause(pc, 1);
  SendCommandAndWait(state, Command::kAutoRange);
  core::PrintLines(pc, {state.lastReplyText});
  core::Pause(pc, 1);

  // The start field.
  core::SetStartField(state, [&state] { LoadSettings(state); });

  // Zeroing, initialise.
  const int zeroingRow = screen.row();
  screen.print("Zeroing in progress ... ");
  SendCommandAndWait(state, Command::kZero);
  screen.locate(zeroingRow, 1);
  screen.print(state.lastReplyText);
  screen.nextZone();
  core::PrintLines(pc, {std::string(50, ' ')});
  core::Pause(pc, 2);
  SendCommandAndWait(state, Command::kInitialise);
  core::PrintLines(pc, {state.lastReplyText});
  pc.speaker().tone(440, 1);
  measurement::WaitSeconds(state.lib, 2);
  screen.clearWindow();

  // The rotator may be moved up and down from the main screen now.
  state.upDownEnabled = true;
}

}  // namespace romis
