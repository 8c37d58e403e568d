#include "rotator/startup.h"

#include <cmath>

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzani12/settings_records.h"
#include "measurement_library/tzani12/status_line.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/runtime_error.h"
#include "rotator/console.h"
#include "rotator/exchange.h"
#include "rotator/field_control.h"
#include "rotator/screens.h"
#include "rotator/settings.h"
#include "rotator/wire.h"

namespace rotator {

using platform::Events;
using platform::TrapState;

namespace {

void CloseAllFiles(RomisState& state) {
  try {
    state.pc.files().closeAll();
  } catch (const platform::FileError&) {
    // closing is the last thing that happens to them; nothing to tell the operator
  }
  state.pc.closeSerial();
}

[[noreturn]] void MissingFile(RomisState& state, std::string_view name) {
  state.pc.screen().clearScreen();
  PrintLines(state, {std::string("####  MISSING FILE  ") + std::string(name)});
  AbortMissingFile(state);
}

// The end after a communication failure at first contact, a wrong reply or a wrong firmware.
[[noreturn]] void AbortWithAdvice(RomisState& state, std::string_view pressKeyText) {
  CloseAllFiles(state);
  PrintLines(state, {"", pressKeyText, "Switch off and on QMB-4 and run ROMIS again"});
  state.answerText = WaitAnyKey(state.pc).text();
  EndProgram(state);
}

[[noreturn]] void CommunicationError(RomisState& state, const std::string& received) {
  platform::Screen& screen = state.pc.screen();
  CloseAllFiles(state);
  screen.clearScreen();
  PrintLines(state, {"####  RS-232  COMMUNICATION  ERROR", received});
  SoundAlarm(state.pc);
  PrintLines(state, {"Current communication  port : COM" + state.portDigit,
                     "For change edit the file ROMIS.SAV", ""});
  AbortWithAdvice(state, "Press any key to abort program");
}

void OpenFilesAndPort(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Files& files = pc.files();

  // PAFA.SAV must be there: a file created here empty would only hide its absence.
  float pafaFirst = 0;
  try {
    files.openRandom(measurement::kPafaChannel, "PAFA.SAV", measurement::kPafaRecordLength,
                     platform::RandomOpen::kMustExist);
    state.dataPath = files.currentDirectory();
    pafaFirst = measurement::ReadPafaNumber(state.lib, 1);
  } catch (const platform::FileError&) {
    pafaFirst = 0;
  }
  if (pafaFirst == 0) MissingFile(state, "PAFA.SAV");

  float port = 0;
  try {
    std::string label;
    measurement::ReadSettingsRecord(state.lib, 1, port, label);
  } catch (const platform::FileError&) {
    MissingFile(state, kRomisSettingsFile);
  }
  state.portNumber = static_cast<int>(std::nearbyint(port));
  std::string text = platform::NumberString(static_cast<std::int32_t>(state.portNumber));
  state.portDigit = text.substr(text.size() - 1);

  try {
    pc.openSerial(state.portNumber);
  } catch (const platform::FileError&) {
    // No such line (a port number outside 1 to 4, say): tell the operator where it is set.
    CommunicationError(state, "");
  }
  pc.events().bind(Events::SerialArrival(), [&state] { HandleComArrival(state); });
  ArmArrival(state);
}

void BindProgramKeys(RomisState& state) {
  platform::Events& events = state.pc.events();
  // Ctrl+Q in all its forms (with and without NumLock and CapsLock).
  state.ctrlQ = events.addKeyTrap(platform::KeyChord{platform::scan::kQ, false, true, false});
  events.bind(state.ctrlQ, [&state] { EndProgram(state); });
  events.setState(state.ctrlQ, TrapState::kOn);
  // The service combination, taken while NumLock is on, with or without CapsLock.
  state.service = events.addKeyTrap(platform::KeyChord{platform::scan::kJ, true, false, true,
                                                       platform::KeyChord::Lock::kOn,
                                                       platform::KeyChord::Lock::kAny});
  events.bind(state.service, [&state] { EnterServiceScreen(state); });
  events.setState(state.service, TrapState::kOn);
}

void ShowTitle(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.clearScreen();
  screen.exchangePalette(0, 7);
  screen.locate(9, 25);
  screen.print("P R O G R A M   R O M I S");
  screen.locate(12, 32);
  screen.print("Version " + state.version);
  measurement::WaitSeconds(state.lib, 3);
  screen.resetPalette();
}

}  // namespace

void EndProgram(RomisState& state) {
  platform::Screen& screen = state.pc.screen();
  for (int n = 1; n <= 10; ++n) {
    screen.setKeyLabel(n, " ");
    state.pc.events().setState(Events::FunctionKey(n), TrapState::kOff);
  }
  screen.showKeyLine(false);
  screen.viewPrint(1, 25);
  screen.color(7, 0);
  CloseAllFiles(state);
  state.pc.printer().flush();
  throw platform::ProgramEnd{0};
}

void AbortMissingFile(RomisState& state) {
  SoundAlarm(state.pc);
  Pause(state.pc, 1);
  CloseAllFiles(state);
  PrintLines(state, {"", "Press any key to abort program"});
  state.answerText = WaitAnyKey(state.pc).text();
  EndProgram(state);
}

void CheckBridgeContact(RomisState& state) {
  platform::Pc& pc = state.pc;
  DisarmArrival(state);
  measurement::DrainSerialInput(state.lib);
  pc.serial().write("e");
  const platform::Instant limit = pc.clock().now() + 3.0;
  std::string reply;
  for (;;) {
    if (!pc.waitUntil(limit, [&] { return pc.serial().waiting() > 0; })) {
      CommunicationError(state, reply);
    }
    char byte;
    if (!ReadOneByte(state, byte)) continue;
    reply += byte;
    if (byte == '\n') break;
  }
  platform::Screen& screen = pc.screen();
  screen.clearScreen();
  if (reply.substr(0, 17) == "** BELT ENABLE   ") return;

  screen.locate(2, 1);
  screen.print("Unexpected message : ");
  screen.color(23, 0);
  screen.print(reply.substr(0, 17));
  screen.color(7, 0);
  screen.newline();
  PrintLines(state, {"", "F A T A L   E R R O R "});
  SoundAlarm(pc);
  Pause(pc, 1);
  AbortWithAdvice(state, "Press any key to abort program");
}

void CheckEpromVersion(RomisState& state) {
  platform::Pc& pc = state.pc;
  pc.serial().write("XV");
  std::string reply;
  while (reply.size() < kVersionReplyLength) {
    pc.waitUntil(platform::kForever, [&] { return pc.serial().waiting() > 0; });
    char byte;
    if (ReadOneByte(state, byte)) reply += byte;
  }
  const float number = EpromVersionNumber(reply);
  if (EpromVersionAccepted(number)) return;

  PrintLines(state, {"Instrument EPROM version is not compatible with program version."});
  if (number > 900 || number < 12) {
    PrintLines(state, {"For QMB-3S sold before year 2001 use GIRSO ver.3.1 or lower"});
  } else {
    PrintLines(state, {"For QMB-3S instrument use GIRSO ver.4.0"});
  }
  PrintLines(state, {"or contact the manufacture.", "", reply});
  SoundAlarm(pc);
  Pause(pc, 1);
  CloseAllFiles(state);
  PrintLines(state, {"", "Press any key to abort program "});
  state.answerText = WaitAnyKey(pc).text();
  EndProgram(state);
}

void RunStartUp(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();

  // 1. The text screen and the program-wide values.
  screen.setPages(1, 1);
  screen.viewPrint(1, 24);
  screen.color(7, 0);
  state.lib.settingsFileName = kRomisSettingsFile;
  state.lib.settingsChannel = 3;
  state.statusList = std::string(kRomisStatusList);

  // 2 to 5. Files, the serial line and the program-wide keys.
  OpenFilesAndPort(state);
  BindProgramKeys(state);

  // 6 to 8. Title, first contact, firmware.
  ShowTitle(state);
  CheckBridgeContact(state);
  CheckEpromVersion(state);

  // 9.
  screen.locate(10, 33);
  screen.print("<CTRL+Q>  EXIT");
  pc.speaker().beep();
  Pause(pc, 2);
  for (int n = 1; n <= 10; ++n) screen.setKeyLabel(n, " ");
  screen.setPages(1, 1);
  screen.viewPrint(1, 24);
  screen.clearScreen();
  screen.viewPrint(3, 24);
  measurement::SelectStatusLine(state.lib, 1);
  screen.locate(1, 1);
  screen.print(std::string(80, ' '));
  measurement::SelectStatusLine(state.lib, 0);
  measurement::DrainSerialInput(state.lib);

  // 10. Initialise, up, automatic range.
  screen.locate(3, 1);
  screen.print("Initialization in progress ...");
  Pause(pc, 1);
  SendCommandAndWait(state, "i");
  SendCommandAndWait(state, "u");
  screen.locate(3, 1);
  PrintLines(state, {state.lastReplyText + std::string(60, ' ')});
  Pause(pc, 1);
  SendCommandAndWait(state, "R");
  PrintLines(state, {state.lastReplyText});
  Pause(pc, 1);

  // 11, 12. The start field.
  state.currentField = 300;
  state.previousField = 300;
  state.fieldStep = kReferenceStep;
  LoadSettings(state);
  state.factoryMode = 0;
  SetField(state);
  PrintLines(state, {state.answerText.substr(0, 14) + "H=300 A/m"});

  // 13, 14. Zeroing, initialise.
  const int zeroingRow = screen.row();
  screen.print("Zeroing in progress ... ");
  SendCommandAndWait(state, "Z");
  screen.locate(zeroingRow, 1);
  screen.print(state.lastReplyText);
  screen.nextZone();
  PrintLines(state, {std::string(50, ' ')});
  Pause(pc, 2);
  SendCommandAndWait(state, "i");
  PrintLines(state, {state.lastReplyText});
  pc.speaker().tone(440, 1);
  measurement::WaitSeconds(state.lib, 2);
  screen.clearWindow();

  // 15.
  state.upDownEnabled = true;
}

}  // namespace rotator
