#include "therv_cryval/startup.h"

#include "core/console.h"
#include "core/exchange.h"
#include "core/program_ends.h"
#include "core/startup.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/basic_text.h"
#include "therv_cryval/curve_file.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/field.h"
#include "therv_cryval/heating.h"
#include "therv_cryval/hx3lib7/hx3lib7.h"
#include "therv_cryval/run_parameters.h"
#include "therv_cryval/settings.h"
#include "therv_cryval/temperature_reading.h"

namespace therv_cryval {

using measurement::Command;

namespace {

constexpr std::string_view kCryostatReady = "** CRYOSTAT READY";
constexpr std::string_view kCoolingOk = "** COOLING IS OK";
constexpr std::string_view kInitialisationText =
    "Initialization of HX-3 in progress ...   (timeout 20 sec)";

bool Furnace(const TemperatureState& state) {
  return state.own.instrument == Instrument::kFurnace;
}

void PrintLine(TemperatureState& state, std::string_view text) {
  core::PrintLines(state.pc, {text});
}

}  // namespace

void CommunicationError(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  BeginFatalEnd(state);
  // During a run the text window is the two rows above the graph, which would keep only the
  // end of the last line: the message takes the whole text screen, without the run's keys.
  ClearSoftKeys(state);
  pc.graphics().setMode(platform::ScreenMode::kText);
  pc.screen().viewPrint(1, 24);
  pc.screen().clearScreen();
  FailureColour(state);
  PrintLine(state, "####  RS-232  COMMUNICATION  ERROR");
  core::SoundAlarm(pc);
  core::PrintLines(pc, {"Current communication  port : COM" + state.portDigit,
                        "For change edit the file " + std::string(state.profile.settingsFile), ""});
  pc.screen().color(15);
  core::PrintLines(pc, {"Check serial channel connection", state.own.communicationAdvice});
  pc.screen().color(7);
  CloseAndAbort(state);
}

namespace {

// Record 1 under a handler: a settings file that cannot give it is missing.
void CheckSettingsFile(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.clearScreen();
  try {
    float value = 0;
    std::string label;
    measurement::ReadSettingsRecord(state.lib, 1, value, label);
    return;
  } catch (const platform::FileError& e) {
    // The run parameters are written back to it: one that is there but read-only is not missing.
    if (e.code() == platform::ErrorCode::kPermissionDenied) {
      BeginFatalEnd(state);
      screen.clearScreen();
      screen.color(23, 0);
      PrintLine(state, "####  CANNOT WRITE FILE  " + std::string(state.profile.settingsFile));
      screen.color(7, 0);
      PrintLine(state, "");
      PrintLine(state, core::FileErrorText(e.code()));
      AbortAfterFileError(state);
    }
  }
  BeginFatalEnd(state);
  screen.clearScreen();
  screen.color(23, 0);
  PrintLine(state, "####  MISSING FILE  " + std::string(state.profile.settingsFile));
  AbortAfterFileError(state);
}

void OpenPort(TemperatureState& state) {
  const std::string text = platform::NumberString(static_cast<std::int32_t>(state.portNumber));
  state.portDigit = text.substr(text.size() - 1);
  try {
    state.pc.openSerial(state.portDigit[0] - '0');
  } catch (const platform::FileError&) {
    // No such line (COM0, or a port this PC does not have): tell the operator where it is set.
    CommunicationError(state);
  }
  if (!Furnace(state)) hx3lib7::DrainSerialInput(state.lib);
}

void ShowTitle(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.color(0, 7);
  screen.clearScreen();
  screen.locate(10, state.own.titleColumn);
  screen.print(state.own.title);
  screen.locate(12, 32);
  screen.print("Version " + std::string(state.profile.version));
  screen.locate(17, 34);
  core::Pause(state.pc, 2);
  screen.color(7, 0);
  screen.clearScreen();
}

void OpenExchangeLog(TemperatureState& state) {
  try {
    state.pc.files().openAppend(hx3lib7::kExchangeLogChannel, state.own.logFile);
  } catch (const platform::FileError&) {
    BeginFatalEnd(state);
    state.pc.screen().clearScreen();
    PrintLine(state, "####  CANNOT WRITE FILE  " + std::string(state.own.logFile));
    AbortAfterFileError(state);
  }
}

void CheckBridgeContact(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  hx3lib7::DrainSerialInput(state.lib);
  pc.serial().write(measurement::Encode(state.profile.contact));
  const core::ReadReply reply = core::ReadReplyLine(state, pc.clock().now() + 3.0);
  if (reply.outcome != core::ReadOutcome::kComplete) CommunicationError(state);
  state.bridgeAnswered = true;
  ArmHeaterOffOnCrash(state);
  const std::string_view expected = state.profile.contactReply;
  if (reply.bytes.substr(0, expected.size()) == expected) return;

  BeginFatalEnd(state);
  core::ShowUnexpectedMessage(state, reply.bytes);
  screen.color(15);
  PrintLine(state, "");
  screen.print(state.profile.ends.restartAdvice);
  core::SoundAlarm(pc);
  core::Pause(pc, 3);
  screen.color(7);
  CloseAndAbort(state);
}

void ShowReplyOver(TemperatureState& state, int row) {
  state.pc.screen().locate(row, 1);
  PrintLine(state, state.lastReply + std::string(50, ' '));
}

// Up, automatic range, the start field, zeroing (CRYVAL: the cooling test off
// first). Returns the zeroing line's row.
int PrepareBridge(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  ExchangeCommand(state, Command::kUp);
  PrintLine(state, state.lastReply);
  ExchangeCommand(state, Command::kAutoRange);
  PrintLine(state, state.lastReply);
  core::Pause(pc, 1);

  state.currentField = 300;
  state.previousField = 300;
  state.fieldStep = core::kReferenceStep;
  const core::FieldReply reply = SetField(state);
  PrintLine(state, reply.line.substr(0, 14) + "H=300 A/m");

  if (Furnace(state)) {
    const int row = screen.row();
    screen.print("Zeroing in progress ...           (timeout 20 s)");
    core::Pause(pc, 1);
    ExchangeCommand(state, Command::kZero);
    ShowReplyOver(state, row);
    core::Pause(pc, 1);
    return row;
  }
  ExchangeCommand(state, Command::kCoolTestOff);
  PrintLine(state, state.lastReply);
  const int row = screen.row();
  core::Pause(pc, 1);
  screen.print("Zeroing in progress ...         (timeout 20 s)");
  core::Pause(pc, 1);
  ExchangeCommand(state, Command::kZero);
  core::Pause(pc, 1);
  ShowReplyOver(state, row);
  core::Pause(pc, 1);
  return row;
}

// "Y" alone, a second, and its reply within the limit of the command before it (THERV's "XC1",
// CRYVAL's "Z").
bool CryostatAnswers(TemperatureState& state) {
  const SentCommand query = SentCommand::Of(Command::kCryostatQuery);
  Send(state, query);
  core::Pause(state.pc, 1);
  ReceiveReplyLine(
      state, query,
      state.profile.exchange.timeouts.of(Furnace(state) ? Command::kCoolTestOn : Command::kZero));
  return state.lastReply == kCryostatReady;
}

void CheckNoCryostat(TemperatureState& state) {
  if (!CryostatAnswers(state)) return;
  platform::Pc& pc = state.pc;
  BeginFatalEnd(state);
  FailureColour(state);
  core::PrintLines(pc, {"", "--> Disconnect Cryostat"});
  pc.screen().color(15);
  core::PrintLines(pc, {"", state.profile.ends.restartAdvice});
  core::SoundAlarm(pc);
  core::Pause(pc, 3);
  pc.screen().color(7);
  core::CloseAllFiles(state);
  core::PrintLines(pc, {"", "Press any key to continue"});
  core::WaitAnyKey(pc, state.profile.console);
  core::EndProgram(state);
}

void InitialiseFurnace(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  hx3lib7::DrainSerialInput(state.lib);
  screen.color(7, 0);
  const int row = screen.row();
  screen.print(kInitialisationText);
  core::Pause(pc, 1);
  ExchangeCommand(state, Command::kFurnaceInit);
  if (state.lastStatus != "** HX-3 READY") return;
  pc.speaker().tone(1200, 15);
  ShowReplyOver(state, row);
  core::Pause(pc, 3);
}

void InitialiseCryostat(TemperatureState& state, int zeroingRow) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  while (!CryostatAnswers(state)) {
    FailureColour(state);
    core::PrintLines(pc, {"", "--> Connect Cryostat"});
    screen.color(7);
    core::SoundAlarm(pc);
    PrintLine(state, "");
    screen.print("Press < CR > to continue");
    // No heater is left as a former run left it while the operator sees to the cryostat.
    SwitchHeaterOffAtEnd(state);
    core::WaitAnyKey(pc, state.profile.console);
    screen.clearScreen();
  }
  hx3lib7::DrainSerialInput(state.lib);
  screen.color(7, 0);
  screen.print(kInitialisationText);
  core::Pause(pc, 1);
  // Within the limit of the zeroing before it.
  Send(state, SentCommand::Of(Command::kCryostatInit));
  AwaitReplyWithoutCommand(state, state.profile.exchange.timeouts.of(Command::kZero));
  if (state.lastReply != "1") AbortWithLastReply(state);

  // The heater starts from nothing.
  hx3lib7::DrainSerialInput(state.lib);
  SendHeatingPower(state, measurement::HeatingDigits(0), 20);

  pc.speaker().tone(1200, 15);
  screen.locate(zeroingRow + 1, 1);
  PrintLine(state, "** HX-3 READY" + std::string(50, ' '));
  core::Pause(pc, 2);
}

void ShowCoolingReply(TemperatureState& state, CoolingReply reply) {
  if (reply == CoolingReply::kOther) return;
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  if (state.colourSwitch != 0) screen.color(reply == CoolingReply::kOk ? 10 : 13);
  screen.locate(2, 50);
  screen.print(state.lastReply);
  hx3lib7::WaitSeconds(state.lib, 1);
  screen.locate(2, 50);
  screen.print(std::string(30, ' '));
  if (reply == CoolingReply::kBad) pc.speaker().beep();
  screen.color(7);
}

[[noreturn]] void CoolingTestFailed(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  BeginFatalEnd(state);
  core::PrintLines(pc, {"", ""});
  FailureColour(state);
  core::PrintLines(
      pc, {"COOLING TEST FAILED 10 MIN TIMEOUT !", "", "CHECK COOLING SYSTEM AND TRAY AGAIN"});
  pc.screen().color(7);
  for (int n = 0; n < 7; ++n) {
    core::Pause(pc, 1);
    pc.speaker().beep();
  }
  CloseAndAbort(state);
}

}  // namespace

void StartTemperatureProgram(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();

  // The program's values.
  state.replotPending = 0;
  state.run.axisMinimum = 0;
  state.run.axisMaximum = 0;
  state.lib.settingsFileName = std::string(state.profile.settingsFile);
  state.lib.settingsChannel = 3;
  state.portNumber = 1;
  screen.setPages(1, 1);
  screen.viewPrint(1, 24);
  screen.color(7, 0);

  // Ctrl+Q ends the program from here on; so does the system's request to end.
  core::BindQuitKey(state, [&state] { QuitTemperatureProgram(state); });
  core::BindTermination(state, [&state] { EndOnTermination(state); });

  // Settings, calibration table, change point, serial line; before them, the new
  // files of replacements that a killed run left behind.
  pc.files().removeStaleReplacements();
  CheckSettingsFile(state);
  LoadRunSettings(state);
  if (Furnace(state)) state.run.changePoint = DefaultChangePoint(state.run.tmin, state.run.tmax);
  OpenPort(state);

  // Title, exchange log, first contact, firmware.
  ShowTitle(state);
  OpenExchangeLog(state);
  CheckBridgeContact(state);
  core::CheckEpromVersion(state);

  // A clean screen without labels, then the bridge brought into its measuring state.
  hx3lib7::WaitSeconds(state.lib, 1);
  screen.clearScreen();
  for (int n = 1; n <= 10; ++n) screen.setKeyLabel(n, "");
  screen.locate(3, 1);
  const int zeroingRow = PrepareBridge(state);

  // The furnace's cooling test on, no cryostat, the furnace ready; or the cryostat.
  if (Furnace(state)) {
    ExchangeCommand(state, Command::kCoolTestOn);
    CheckNoCryostat(state);
    InitialiseFurnace(state);
  } else {
    InitialiseCryostat(state, zeroingRow);
  }

  // The sensor.
  screen.clearScreen();
  screen.locate(2, 1);
  screen.print("Temperature sensor test");
  ReadTemperature(state);
  core::Pause(pc, Furnace(state) ? 3 : 2);

  // The cooling test.
  state.cooling = {};
  screen.clearScreen();
  if (Furnace(state)) {
    screen.locate(2, 1);
    screen.print("COOLING TEST LOOP  (timeout 10 min)  ");
  }
  RunCoolingTest(state, false);
}

CoolingVerdict CountCoolingReply(CoolingCounts& counts, CoolingReply reply, float pointCount) {
  switch (reply) {
    case CoolingReply::kOk:
      counts.bad = 0;
      counts.ok += 1;
      return counts.ok > 1 ? CoolingVerdict::kPassed : CoolingVerdict::kNextPass;
    case CoolingReply::kBad:
      counts.ok = 0;
      counts.bad += 1;
      if (pointCount > 0) return CoolingVerdict::kFatal;
      return counts.bad > 300 ? CoolingVerdict::kFailed : CoolingVerdict::kNextPass;
    case CoolingReply::kOther:
      break;
  }
  return CoolingVerdict::kPassed;
}

void RunCoolingTest(TemperatureState& state, bool badReplyFirst) {
  if (badReplyFirst && state.pc.graphics().mode() == platform::ScreenMode::kGraphics &&
      state.pointCount == 0) {
    // From the run screen before a run's first point: the test goes on on the text screen.
    state.pc.graphics().setMode(platform::ScreenMode::kText);
    state.pc.screen().viewPrint(1, 24);
    state.pc.screen().clearScreen();
  }
  for (;;) {
    CoolingReply reply = CoolingReply::kBad;
    if (!badReplyFirst) {
      core::Pause(state.pc, 1);
      // A bad cooling reply does not come back here: the exchange abandons into this test's
      // bad-reply step.
      ExchangeCommand(state, Command::kCoolingTest);
      reply = state.lastStatus == kCoolingOk ? CoolingReply::kOk : CoolingReply::kOther;
    }
    badReplyFirst = false;
    ShowCoolingReply(state, reply);
    switch (CountCoolingReply(state.cooling, reply, state.pointCount)) {
      case CoolingVerdict::kNextPass:
        break;
      case CoolingVerdict::kPassed:
        return;
      case CoolingVerdict::kFatal:
        AbortWithLastReply(state);
      case CoolingVerdict::kFailed:
        CoolingTestFailed(state);
    }
  }
}

void ContinueAfterCoolingTest(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  // (A bad cooling reply before a run's first point comes back here from the run screen.)
  state.pc.graphics().setMode(platform::ScreenMode::kText);
  screen.viewPrint(1, 24);
  screen.clearScreen();
  state.outputPath = state.pc.files().currentDirectory();
  EditRunParameters(state);
  screen.clearScreen();
  LoadGraphFonts(state);
  SelectCurveFile(state);
}

void LoadGraphFonts(TemperatureState& state) {
  platform::Fonts& fonts = state.pc.fonts();
  if (fonts.registerFonts("tmsre.fon") == 0) {
    BeginFatalEnd(state);
    PrintLine(state, "No fonts available");
    CloseAndAbort(state);
  }
  fonts.loadFonts("n1/n2/n3/n4");
  fonts.selectFont(3);
  fonts.setTextDirection(0);
  fonts.setTextColour(15);
  fonts.drawText(100, 100, "");
}

}  // namespace therv_cryval
