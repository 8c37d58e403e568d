#pragma once
// The programs' ends: the one end every path leaves through, the fatal ends after an exchange
// went wrong or a file is missing, and the errors of a write or a printout that could not
// complete.
//
// At a fatal end only the key that ends the program is taken: every trap is off from its first
// line on, so neither a soft key nor the service combination can start anything while the
// message stands (the alarm's pauses would otherwise run their handlers).

#include <initializer_list>
#include <string_view>

#include "core/exchange.h"
#include "core/program_core.h"
#include "core/setting_range.h"
#include "platform/runtime_error.h"

namespace core {

// Every trap off: the soft keys, the program-wide keys, the byte-arrival event; then the
// profile's `onFault`, while the line is open.
void EnterFatalEnd(ProgramCore& core);

// Every file channel and the serial line closed; a failure to close is not reported. The
// profile's last words go to the bridge first, while the line is still open.
void CloseAllFiles(ProgramCore& core);

// The program's end: soft keys blank and off, their line hidden, the whole screen the window,
// colours 7 on 0, every file closed. Nothing is sent to the bridge.
[[noreturn]] void EndProgram(ProgramCore& core);

// Alarm, a pause, the abort prompt, one key, the end; entered after the message naming a file.
[[noreturn]] void AbortMissingFile(ProgramCore& core);
// "####  MISSING FILE  " (start-up, screen cleared) or "####  MISSING OR DAMAGED FILE  " (later,
// in the working window) with the file's name, then AbortMissingFile.
[[noreturn]] void AbortFileMissing(ProgramCore& core, std::string_view name);
[[noreturn]] void AbortFileDamaged(ProgramCore& core, std::string_view name);
// The damaged-file message for a settings value outside its range, with the line that names the
// record, its value and what it may hold, then AbortMissingFile.
[[noreturn]] void AbortFileDamaged(ProgramCore& core, std::string_view name,
                                   const SettingRefusal& refusal);

// A file the start-up must be able to write is there but may not be written (read-only, another
// owner's): "####  CANNOT WRITE FILE  " with its name and the reason on the cleared screen, then
// AbortMissingFile.
[[noreturn]] void AbortFileUnwritable(ProgramCore& core, std::string_view name,
                                      const platform::FileError& error);

// The runtime's words for what went wrong with a file ("Permission denied", "Disk full", ...).
std::string_view FileErrorText(platform::ErrorCode code);

// Beep, a pause, beep, the prompt, one key: the tail of a fatal message.
void WaitAfterFatalMessage(ProgramCore& core, std::string_view prompt);
// WaitAfterFatalMessage with the abort prompt (or the one given), then the end.
[[noreturn]] void AbortAfterFatalError(ProgramCore& core);
[[noreturn]] void AbortAfterFatalError(ProgramCore& core, std::string_view prompt);
// The message of an exchange that failed (no message, no termination, a wrong length, an
// illegal text), from the cursor, with the profile's titles.
void ShowExchangeFailure(ProgramCore& core, const ExchangeResult& result);
// ShowExchangeFailure, then AbortAfterFatalError (with the profile's no-message prompt).
[[noreturn]] void AbortOnExchangeFailure(ProgramCore& core, const ExchangeResult& result);

// A file the program writes could not be written (a full disk, no permission): the file was
// left as it was. The message, the alarm and a key, then the program's main screen.
[[noreturn]] void ReportWriteError(ProgramCore& core, std::string_view name,
                                   const platform::FileError& error);
// The same message, alarm and key, after which the caller goes on.
void ShowWriteError(ProgramCore& core, std::string_view name, const platform::FileError& error);
// The same with `outcome`, a line each, in place of "The file has been left as it was." (for a
// file that was partly written).
void ShowWriteError(ProgramCore& core, std::string_view name, const platform::FileError& error,
                    std::initializer_list<std::string_view> outcome);

// The printer did not take all it was given: the message with the reason ("Printer not ready",
// a spooler missing), the alarm and a key, after which the caller goes on.
void ShowPrintError(ProgramCore& core, std::string_view reason);
// Waits until the printer has taken what it was given, keys and the termination request live
// meanwhile, at most for the printer's time limit; a printer that did not take it all is
// reported with ShowPrintError. True when everything was printed.
bool FinishPrinting(ProgramCore& core);

}  // namespace core
