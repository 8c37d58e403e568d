#pragma once
// ROMIS's start-up and its ends.

#include "rotator/state.h"

namespace rotator {

// The start-up sequence up to the main screen's entry (it returns there).
void RunStartUp(RomisState& state);

// The first contact ("e") and the firmware check ("XV"); each returns only when all is right.
void CheckBridgeContact(RomisState& state);
void CheckEpromVersion(RomisState& state);

// The program's end: soft keys blank and off, their line hidden, the whole screen the window,
// colours 7 on 0, every file closed. Nothing is sent to the bridge.
[[noreturn]] void EndProgram(RomisState& state);

// After the message naming the file: alarm, a pause, "Press any key to abort program", the end.
[[noreturn]] void AbortMissingFile(RomisState& state);

}  // namespace rotator
