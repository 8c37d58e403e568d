#pragma once
// The start-up steps the programs on the byte-arrival event share: their files and serial line,
// the program-wide keys, the first contact and the firmware check. Each returns only when all
// is right; otherwise the program ends with the texts of its profile.

#include <functional>

#include "rotator/core/program_core.h"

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

// The first contact: the profile's command, a line within 3 s that begins with its reply.
void CheckBridgeContact(ProgramCore& core);
// The firmware check: "XV", 58 bytes within the command's time limit, the version number.
void CheckEpromVersion(ProgramCore& core);

// "Unexpected message : " at row 2 with the reply's 17 characters blinking, the line ended.
void ShowUnexpectedMessage(ProgramCore& core, const std::string& reply);

// The end after the line failed: what was received, the port, where to change it.
[[noreturn]] void CommunicationError(ProgramCore& core, const std::string& received);

}  // namespace core
