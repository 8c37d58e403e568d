/*
 * Ends the program, normally or after a fatal fault, and reports failed exchanges, file writes and
 * printouts. The Abort routines share one path: EnterFatalEnd switches the traps off, a message is
 * shown, a key is awaited, and EndProgram closes the files and the serial line and throws
 * ProgramEnd, so none of them returns to its caller. The write and print reports do not end the
 * program; ReportWriteError continues at the main screen, the others return.
 */
#include "core/program_ends.h"

#include <optional>
#include <string>

#include "core/console.h"
#include "platform/basic_text.h"
#include "platform/control.h"

namespace core {

using platform::Events;
using platform::TrapState;

// Can run twice in one end: AbortFileMissing calls it, and so does the AbortMissingFile it goes on
// to. The trap settings come out the same, but onFault runs again while the serial line is open,
// so a hook has to stand being repeated.
void EnterFatalEnd(ProgramCore& core) {
  // From here on nothing switches a trap on again.
  core.ending = true;
  // A KeyHold still in scope tests both values when it is destroyed: ending stops it at once, and
  // the empty set leaves it no key to switch on.
  core.offeredKeys = 0;
  platform::Events& events = core.pc.events();
  for (int n = 1; n <= 12; ++n) events.setState(Events::FunctionKey(n), TrapState::kOff);
  events.setState(Events::SerialArrival(), TrapState::kOff);
  // A negative index is taken as a key without a trap and skipped.
  if (core.ctrlQ.index >= 0) events.setState(core.ctrlQ, TrapState::kOff);
  if (core.service.index >= 0) events.setState(core.service, TrapState::kOff);
  // With every trap off, nothing can run between here and the message: the instrument is made
  // safe first, however long the operator takes to answer.
  if (core.profile.onFault != nullptr && core.pc.serialOpen()) core.profile.onFault(core);
}

void CloseAllFiles(ProgramCore& core) {
  // The hook may still have to talk to the bridge, so it runs before closeSerial. On a second call
  // the line is already closed and the hook is skipped.
  if (core.profile.beforeLineCloses != nullptr && core.pc.serialOpen()) {
    core.profile.beforeLineCloses(core);
  }
  // A file error is held here so that it cannot keep closeSerial below from running.
  try {
    core.pc.files().closeAll();
  } catch (const platform::FileError&) {
    // closing is the last thing that happens to them; nothing to tell the operator
  }
  core.pc.closeSerial();
}

namespace {

// The received bytes, then "Lenght :" and their count, on one line.
std::string ReceivedWithLength(const std::string& line) {
  return line + "Lenght :" + platform::PrintedNumber(static_cast<std::int32_t>(line.size()));
}

}  // namespace

void EndProgram(ProgramCore& core) {
  platform::Screen& screen = core.pc.screen();
  for (int n = 1; n <= 10; ++n) {
    screen.setKeyLabel(n, " ");
    core.pc.events().setState(Events::FunctionKey(n), TrapState::kOff);
  }
  screen.showKeyLine(false);
  if (core.profile.ends.endResetsPalette) {
    screen.resetPalette();
  } else {
    screen.viewPrint(1, 25);
    screen.color(7, 0);
  }
  CloseAllFiles(core);
  core.pc.printer().flush();
  // The throw unwinds through whatever screen or handler called, so callers need no code after an
  // end.
  throw platform::ProgramEnd{0};
}

void AbortMissingFile(ProgramCore& core) {
  EnterFatalEnd(core);
  SoundAlarm(core.pc);
  Pause(core.pc, 1);
  // Closed before the key wait, so files and line do not stay open however long the operator
  // takes. EndProgram calls this again.
  CloseAllFiles(core);
  PrintLines(core.pc, {"", core.profile.ends.abortPrompt});
  WaitAnyKey(core.pc, core.profile.console);
  EndProgram(core);
}

void AbortFileMissing(ProgramCore& core, std::string_view name) {
  // Comes before the screen is touched: with the traps still on, a key handler could run and draw
  // over the message.
  EnterFatalEnd(core);
  core.pc.screen().clearScreen();
  PrintLines(core.pc, {std::string("####  MISSING FILE  ") + std::string(name)});
  AbortMissingFile(core);
}

void AbortFileDamaged(ProgramCore& core, std::string_view name) {
  EnterFatalEnd(core);
  core.pc.screen().clearWindow();
  PrintLines(core.pc, {std::string("####  MISSING OR DAMAGED FILE  ") + std::string(name)});
  AbortMissingFile(core);
}

void AbortFileDamaged(ProgramCore& core, std::string_view name, const SettingRefusal& refusal) {
  EnterFatalEnd(core);
  core.pc.screen().clearWindow();
  PrintLines(core.pc, {std::string("####  MISSING OR DAMAGED FILE  ") + std::string(name),
                       RefusalLine(refusal)});
  AbortMissingFile(core);
}

void AbortFileUnwritable(ProgramCore& core, std::string_view name,
                         const platform::FileError& error) {
  EnterFatalEnd(core);
  core.pc.screen().clearScreen();
  PrintLines(core.pc, {std::string("####  CANNOT WRITE FILE  ") + std::string(name), "",
                       FileErrorText(error.code())});
  AbortMissingFile(core);
}

void WaitAfterFatalMessage(ProgramCore& core, std::string_view prompt) {
  platform::Pc& pc = core.pc;
  pc.speaker().beep();
  Pause(pc, 1);
  pc.speaker().beep();
  PrintLines(pc, {"", prompt});
  WaitAnyKey(pc, core.profile.console);
}

void AbortAfterFatalError(ProgramCore& core) {
  AbortAfterFatalError(core, core.profile.ends.abortPrompt);
}

// Clears nothing and prints only the prompt: the caller, as SetField does, puts its message on the
// screen first, and it stays there during the wait.
void AbortAfterFatalError(ProgramCore& core, std::string_view prompt) {
  EnterFatalEnd(core);
  WaitAfterFatalMessage(core, prompt);
  EndProgram(core);
}

void AbortOnExchangeFailure(ProgramCore& core, const ExchangeResult& result) {
  EnterFatalEnd(core);
  ShowExchangeFailure(core, result);
  const EndTexts& ends = core.profile.ends;
  // The call inside throws, so the general prompt below serves the other outcomes and profiles
  // with an empty noMessagePrompt.
  if (result.outcome == ExchangeResult::Outcome::kNoMessage && !ends.noMessagePrompt.empty()) {
    AbortAfterFatalError(core, ends.noMessagePrompt);
  }
  AbortAfterFatalError(core);
}

void ShowExchangeFailure(ProgramCore& core, const ExchangeResult& result) {
  using Outcome = ExchangeResult::Outcome;
  platform::Pc& pc = core.pc;
  const EndTexts& ends = core.profile.ends;
  switch (result.outcome) {
    case Outcome::kNoMessage:
      PrintLines(pc, {"", "", ends.noMessageTitle, "", "No message received"});
      break;
    case Outcome::kNoTermination:
      PrintLines(pc, {"", "", "F A T A L   E R R O R ", "", "No termination received",
                      ReceivedWithLength(result.line)});
      break;
    case Outcome::kWrongLength:
      PrintLines(pc, {"", "", "F A T A L   E R R O R ", "", "Unexpected lenght of message",
                      ReceivedWithLength(result.line)});
      break;
    // Any outcome without a case above is shown as an illegal reply, from the parsed text and not
    // the raw line.
    default: {
      platform::Screen& screen = pc.screen();
      PrintLines(pc, {"", "", ends.illegalReplyTitle, ""});
      screen.color(23, 0);
      screen.print(result.reply.text);
      // Put back before the caller prints its key prompt, which would otherwise take the reply's
      // colour.
      screen.color(7, 0);
      screen.newline();
      break;
    }
  }
}

std::string_view FileErrorText(platform::ErrorCode code) {
  switch (code) {
    case platform::ErrorCode::kDiskFull:
      return "Disk full";
    case platform::ErrorCode::kPermissionDenied:
      return "Permission denied";
    case platform::ErrorCode::kPathNotFound:
      return "Path not found";
    case platform::ErrorCode::kPathFileAccessError:
      return "Path/File access error";
    // Codes without a text of their own share this one; a new code needs its own case to be told
    // apart.
    default:
      return "Device I/O error";
  }
}

// The abandon follows the key wait, so the operator has read the report before the main screen
// replaces it. A caller that must go on itself uses ShowWriteError.
void ReportWriteError(ProgramCore& core, std::string_view name, const platform::FileError& error) {
  ShowWriteError(core, name, error);
  platform::Abandon(core.profile.mainScreen);
}

// This form tells the operator that the old file is intact, so it fits only writes that leave the
// target untouched when they fail. Other callers pass their own lines to the overload below.
void ShowWriteError(ProgramCore& core, std::string_view name, const platform::FileError& error) {
  ShowWriteError(core, name, error, {"The file has been left as it was."});
}

void ShowWriteError(ProgramCore& core, std::string_view name, const platform::FileError& error,
                    std::initializer_list<std::string_view> outcome) {
  platform::Pc& pc = core.pc;
  ClearSoftKeys(pc, core.profile.console);
  pc.screen().clearWindow();
  pc.screen().locate(3, 1);
  PrintLines(pc, {std::string("####  CANNOT WRITE FILE  ") + std::string(name), "",
                  FileErrorText(error.code()), ""});
  for (std::string_view line : outcome) PrintLines(pc, {line});
  PrintLines(pc, {""});
  SoundAlarm(pc);
  PrintLines(pc, {"Press any key to continue"});
  WaitAnyKey(pc, core.profile.console);
}

void ShowPrintError(ProgramCore& core, std::string_view reason) {
  platform::Pc& pc = core.pc;
  ClearSoftKeys(pc, core.profile.console);
  pc.screen().clearWindow();
  pc.screen().locate(3, 1);
  PrintLines(pc, {"####  CANNOT PRINT  LPT1", "", reason, "", "The printout is not complete.", ""});
  SoundAlarm(pc);
  PrintLines(pc, {"Press any key to continue"});
  WaitAnyKey(pc, core.profile.console);
}

// An empty optional means success. On a failure the report waits for a key first, then false tells
// the caller that the printout is incomplete.
bool FinishPrinting(ProgramCore& core) {
  const std::optional<std::string> failure = core.pc.finishPrinting();
  if (failure) ShowPrintError(core, *failure);
  return !failure;
}

}  // namespace core
