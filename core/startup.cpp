#include "core/startup.h"

#include "core/console.h"
#include "core/exchange.h"
#include "core/field_control.h"
#include "core/program_ends.h"
#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzani12/settings_records.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"

namespace core {

using platform::Events;
using platform::TrapState;

namespace {

// The end after a communication failure at first contact or a wrong reply: the restart
// advice after the key prompt, unless the program puts it into the message itself.
[[noreturn]] void AbortWithAdvice(ProgramCore& core, std::string_view pressKeyText) {
  CloseAllFiles(core);
  if (core.profile.ends.restartAdviceInMessage) {
    PrintLines(core.pc, {"", pressKeyText});
  } else {
    PrintLines(core.pc, {"", pressKeyText, core.profile.ends.restartAdvice});
  }
  WaitAnyKey(core.pc, core.profile.console);
  EndProgram(core);
}

}  // namespace

void CommunicationError(ProgramCore& core, const std::string& received) {
  platform::Pc& pc = core.pc;
  EnterFatalEnd(core);
  CloseAllFiles(core);
  pc.screen().clearScreen();
  PrintLines(pc, {"####  RS-232  COMMUNICATION  ERROR", received});
  SoundAlarm(pc);
  PrintLines(pc, {"Current communication  port : COM" + core.portDigit,
                  "For change edit the file " + std::string(core.profile.settingsFile), ""});
  if (core.profile.ends.restartAdviceInMessage) {
    PrintLines(pc, {core.profile.ends.restartAdvice});
  }
  AbortWithAdvice(core, core.profile.ends.abortPrompt);
}

void OpenAndGreetBridge(ProgramCore& core, const std::function<void()>& showTitle,
                        std::function<void()> onService) {
  platform::Screen& screen = core.pc.screen();
  screen.setPages(1, 1);
  screen.viewPrint(1, 24);
  screen.color(7, 0);
  core.lib.settingsFileName = std::string(core.profile.settingsFile);
  core.lib.settingsChannel = 3;
  // New files of replacements that a killed run left behind, before anything is replaced.
  core.pc.files().removeStaleReplacements();
  OpenFilesAndPort(core);
  BindProgramKeys(
      core, [&core] { EndProgram(core); }, std::move(onService));
  BindTermination(core, [&core] { EndOnTermination(core); });
  showTitle();
  CheckBridgeContact(core);
  CheckEpromVersion(core);
}

void ShowExitKeyAndClearScreen(ProgramCore& core) {
  platform::Screen& screen = core.pc.screen();
  screen.locate(10, 33);
  screen.print("<CTRL+Q>  EXIT");
  core.pc.speaker().beep();
  Pause(core.pc, 2);
  for (int n = 1; n <= 10; ++n) screen.setKeyLabel(n, " ");
  screen.setPages(1, 1);
  screen.viewPrint(1, 24);
  screen.clearScreen();
  screen.viewPrint(3, 24);
  ShowOnStatusLine(core.lib, 1, std::string(platform::kScreenColumns, ' '));
}

void SetStartField(ProgramCore& core, const std::function<void()>& loadSettings) {
  core.currentField = 300;
  core.previousField = 300;
  core.fieldStep = kReferenceStep;
  loadSettings();
  core.factoryMode = 0;
  const FieldReply reply = SetField(core);
  PrintLines(core.pc, {reply.line.substr(0, 14) + "H=300 A/m"});
}

void OpenFilesAndPort(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  platform::Files& files = pc.files();

  // PAFA.SAV must be there: a file created here empty would only hide its absence.
  // Both are written later (the orientation parameters, the calibration): one there but
  // read-only is not missing, and the operator is told so.
  float pafaFirst = 0;
  try {
    files.openRandom(measurement::kPafaChannel, "PAFA.SAV", measurement::kPafaRecordLength,
                     platform::RandomOpen::kMustExist);
    core.dataPath = files.currentDirectory();
    pafaFirst = measurement::ReadPafaNumber(core.lib, 1);
  } catch (const platform::FileError& e) {
    if (e.code() == platform::ErrorCode::kPermissionDenied) {
      AbortFileUnwritable(core, "PAFA.SAV", e);
    }
    pafaFirst = 0;
  }
  if (pafaFirst == 0) AbortFileMissing(core, "PAFA.SAV");

  std::optional<float> portSetting;
  try {
    float value = 0;
    std::string label;
    measurement::ReadSettingsRecord(core.lib, 1, value, label);
    portSetting = value;
  } catch (const platform::FileError& e) {
    if (e.code() == platform::ErrorCode::kPermissionDenied) {
      AbortFileUnwritable(core, core.profile.settingsFile, e);
    }
  }
  if (!portSetting) AbortFileMissing(core, core.profile.settingsFile);
  // A port the map does not allow is a damaged file, named as every damaged value is.
  if (std::optional<SettingRefusal> refusal = RefusalOf(core.profile.portSetting, *portSetting)) {
    AbortFileDamaged(core, core.profile.settingsFile, *refusal);
  }
  const std::optional<std::int16_t> port = platform::Int16FromNumber(*portSetting);
  if (!port) AbortFileMissing(core, core.profile.settingsFile);
  core.portNumber = *port;
  const std::string text = platform::NumberString(static_cast<std::int32_t>(core.portNumber));
  core.portDigit = text.substr(text.size() - 1);

  try {
    // The line is COM and the number's last digit.
    pc.openSerial(core.portDigit[0] - '0');
  } catch (const platform::FileError&) {
    // No such line (COM0, or a port this PC does not have): tell the operator where it is set.
    CommunicationError(core, "");
  }
  pc.events().bind(Events::SerialArrival(), [&core] { HandleComArrival(core); });
  ArmArrival(core);
}

void BindQuitKey(ProgramCore& core, std::function<void()> onCtrlQ) {
  platform::Events& events = core.pc.events();
  // Ctrl+Q in all its forms (with and without NumLock and CapsLock).
  core.ctrlQ = events.addKeyTrap(platform::KeyChord{platform::scan::kQ, false, true, false});
  events.bind(core.ctrlQ, std::move(onCtrlQ));
  events.setState(core.ctrlQ, TrapState::kOn);
}

void BindProgramKeys(ProgramCore& core, std::function<void()> onCtrlQ,
                     std::function<void()> onService) {
  platform::Events& events = core.pc.events();
  BindQuitKey(core, std::move(onCtrlQ));
  // The service combination, taken while NumLock is on, with or without CapsLock.
  core.service = events.addKeyTrap(platform::KeyChord{platform::scan::kJ, true, false, true,
                                                      platform::KeyChord::Lock::kOn,
                                                      platform::KeyChord::Lock::kAny});
  events.bind(core.service, std::move(onService));
  events.setState(core.service, TrapState::kOn);
}

void BindTermination(ProgramCore& core, std::function<void()> onTermination) {
  platform::Events& events = core.pc.events();
  events.bind(Events::Termination(), std::move(onTermination));
  events.setState(Events::Termination(), TrapState::kOn);
}

void EndOnTermination(ProgramCore& core) {
  if (core.commandPending && core.pc.serialOpen()) {
    core.pc.serial().write(
        measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
  }
  EndProgram(core);
}

void CheckBridgeContact(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  DisarmArrival(core);
  measurement::DrainSerialInput(core.lib);
  pc.serial().write(measurement::Encode(core.profile.contact));
  const ReadReply reply = ReadReplyLine(core, pc.clock().now() + 3.0);
  if (reply.outcome != ReadOutcome::kComplete) CommunicationError(core, reply.bytes);

  platform::Screen& screen = pc.screen();
  screen.clearScreen();
  const std::string_view expected = core.profile.contactReply;
  if (reply.bytes.substr(0, expected.size()) == expected) return;

  EnterFatalEnd(core);
  ShowUnexpectedMessage(core, reply.bytes);
  PrintLines(pc, {"", "F A T A L   E R R O R "});
  SoundAlarm(pc);
  Pause(pc, 1);
  AbortWithAdvice(core, core.profile.ends.abortPrompt);
}

void ShowUnexpectedMessage(ProgramCore& core, const std::string& reply) {
  platform::Screen& screen = core.pc.screen();
  screen.locate(2, 1);
  screen.print("Unexpected message : ");
  screen.color(23, 0);
  screen.print(reply.substr(0, measurement::kStatusTextLength));
  screen.color(7, 0);
  screen.newline();
}

void CheckEpromVersion(ProgramCore& core) {
  platform::Pc& pc = core.pc;
  const measurement::BridgeCommand command =
      measurement::BridgeCommand::Of(measurement::Command::kVersion);
  pc.serial().write(measurement::Encode(command));
  // Waited for as long as any reply of the exchange: a bridge that sends fewer bytes, or a line
  // that lost one, must not leave the operator before a blank screen for ever.
  const ReadReply reply =
      ReadFixedReply(core, measurement::kVersionReplyLength,
                     pc.clock().now() + core.profile.exchange.timeouts.of(command.code));
  if (reply.outcome != ReadOutcome::kComplete) CommunicationError(core, reply.bytes);
  const float number = measurement::EpromVersionNumber(reply.bytes);
  if (measurement::EpromVersionAccepted(number)) return;

  EnterFatalEnd(core);
  PrintLines(pc, {"Instrument EPROM version is not compatible with program version."});
  PrintLines(pc, {number > 900 || number < 12 ? core.profile.ends.oldFirmwareAdvice
                                              : core.profile.ends.firmwareAdvice});
  PrintLines(pc, {"or contact the manufacture.", "", reply.bytes});
  SoundAlarm(pc);
  Pause(pc, 1);
  CloseAllFiles(core);
  PrintLines(pc, {"", core.profile.ends.versionAbortPrompt});
  WaitAnyKey(pc, core.profile.console);
  EndProgram(core);
}

}  // namespace core
