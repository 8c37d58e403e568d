#pragma once
// The start-up steps the programs on the byte-arrival event share: their files and serial line,
// the program-wide keys, the first contact and the firmware check. Each returns only when all
// is right; otherwise the program ends with the texts of its profile.

#include <functional>

#include "core/program_core.h"

namespace core {

// PAFA.SAV opened on channel 2 for the whole run (its record 1 must hold a number other than 0),
// the directory at start remembered, settings record 1 read as the serial port (a 16-bit
// number; the line is COM and its last digit), the port opened and its byte-arrival event bound
// and armed. A record 1 that holds no such number is a missing settings file.
void OpenFilesAndPort(ProgramCore& core);

// Ctrl+Q in all its lock states and the service combination (Alt+Shift+J while NumLock is on),
// bound for the whole run and enabled.
void BindProgramKeys(ProgramCore& core, std::function<void()> onCtrlQ,
                     std::function<void()> onService);
// Ctrl+Q alone (the programs without a service screen).
void BindQuitKey(ProgramCore& core, std::function<void()> onCtrlQ);

// The termination request (SIGTERM, SIGINT, SIGHUP) bound for the whole run and enabled.
void BindTermination(ProgramCore& core, std::function<void()> onTermination);
// What a termination request does unless a program says otherwise: a command still waiting for
// its reply is stopped with "S", then the program's end (soft keys cleared, files closed).
[[noreturn]] void EndOnTermination(ProgramCore& core);

// The first contact: the profile's command, a line within 3 s that begins with its reply.
void CheckBridgeContact(ProgramCore& core);
// The firmware check: "XV", 58 bytes within the command's time limit, the version number.
void CheckEpromVersion(ProgramCore& core);

// "Unexpected message : " at row 2 with the reply's 17 characters blinking, the line ended.
void ShowUnexpectedMessage(ProgramCore& core, const std::string& reply);
// The start-up's first steps, in order, as every program on the byte-arrival event takes them:
// the text screen with colours 7 on 0, the settings file named (channel 3), the files and the
// serial line, the program-wide keys (Ctrl+Q ends the program, the service combination runs
// `onService`), the termination request, the program's title, the first contact and the
// firmware check.
void OpenAndGreetBridge(ProgramCore& core, const std::function<void()>& showTitle,
                        std::function<void()> onService);

// "<CTRL+Q>  EXIT" at row 10, a beep, 2 s (a key cuts them short); then blank key labels, the
// text screen cleared, the working window rows 3 to 24 and the status line blank.
void ShowExitKeyAndClearScreen(ProgramCore& core);

// The start field: 300 A/m (step 18) set and remembered as the one an abandon restores, with
// the settings loaded by `loadSettings` first; the field reply's first 14 characters and
// "H=300 A/m" printed on a line.
void SetStartField(ProgramCore& core, const std::function<void()>& loadSettings);

// The end after the line failed: what was received, the port, where to change it.
[[noreturn]] void CommunicationError(ProgramCore& core, const std::string& received);

}  // namespace core
