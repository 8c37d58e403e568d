/*
 * Brings the program from the bare text screen to the point where the main screen can be entered.
 * Files, port and keys come first, then the title and the two checks of the bridge, then a fixed
 * series of commands whose replies are shown in turn. Settings are loaded before the start field
 * is set, and zeroing comes after that.
 */
#include "rotator/startup.h"

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzani12/status_line.h"
#include "measurement_library/tzmat1/delay.h"
#include "rotator/core/console.h"
#include "rotator/core/field_control.h"
#include "rotator/core/program_ends.h"
#include "rotator/core/startup.h"
#include "rotator/exchange.h"
#include "rotator/screens.h"
#include "rotator/settings.h"

namespace rotator {

using core::Command;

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

  // 1. The text screen and the program-wide values.
  screen.setPages(1, 1);
  screen.viewPrint(1, 24);
  screen.color(7, 0);
  state.lib.settingsFileName = std::string(state.profile.settingsFile);
  state.lib.settingsChannel = 3;

  // 2 to 5. Files, the serial line and the program-wide keys.
  core::OpenFilesAndPort(state);
  // Bound before the title and the bridge checks, so the exit key already has its handler while
  // those run.
  core::BindProgramKeys(
      state, [&state] { core::EndProgram(state); }, [&state] { EnterServiceScreen(state); });
  core::BindTermination(state, [&state] { core::EndOnTermination(state); });

  // 6 to 8. Title, first contact, firmware.
  ShowTitle(state);
  core::CheckBridgeContact(state);
  core::CheckEpromVersion(state);

  // 9.
  screen.locate(10, 33);
  screen.print("<CTRL+Q>  EXIT");
  pc.speaker().beep();
  core::Pause(pc, 2);
  for (int n = 1; n <= 10; ++n) screen.setKeyLabel(n, " ");
  screen.setPages(1, 1);
  screen.viewPrint(1, 24);
  screen.clearScreen();
  // The screen was cleared with rows 1 to 24 as the window. From here on rows 1 and 2 lie outside
  // it, so clearWindow leaves them alone.
  screen.viewPrint(3, 24);
  measurement::SelectStatusLine(state.lib, 1);
  screen.locate(1, 1);
  screen.print(std::string(80, ' '));
  measurement::SelectStatusLine(state.lib, 0);
  measurement::DrainSerialInput(state.lib);

  // 10. Initialise, up, automatic range.
  screen.locate(3, 1);
  screen.print("Initialization in progress ...");
  core::Pause(pc, 1);
  SendCommandAndWait(state, Command::kInitialise);
  SendCommandAndWait(state, Command::kUp);
  screen.locate(3, 1);
  // The 60 blanks cover the 30 characters of the progress message even when the reply is empty.
  core::PrintLines(pc, {state.lastReplyText + std::string(60, ' ')});
  core::Pause(pc, 1);
  SendCommandAndWait(state, Command::kAutoRange);
  core::PrintLines(pc, {state.lastReplyText});
  core::Pause(pc, 1);

  // 11, 12. The start field.
  state.currentField = 300;
  state.previousField = 300;
  // LoadSettings takes the current gains from the table row of this step, so the step has to be
  // set first.
  state.fieldStep = core::kReferenceStep;
  LoadSettings(state);
  state.factoryMode = 0;
  core::SetField(state);
  core::PrintLines(pc, {state.answerText.substr(0, 14) + "H=300 A/m"});

  // 13, 14. Zeroing, initialise.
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

  // 15.
  state.upDownEnabled = true;
}

}  // namespace rotator
