#pragma once
// ROMIS's command exchange: one command at a time, the first reply byte awaited on the
// byte-arrival event, the 19-byte reply line collected, shown and classified.

#include <string_view>

#include "rotator/state.h"

namespace rotator {

// Sends one command and handles its reply. Returns after a status text or a handled data block
// (`currentRange` then tells whether the block succeeded); a zeroing error continues at the main
// screen, a failed exchange ends the program.
void SendCommandAndWait(RomisState& state, std::string_view command);

// Collects and classifies one reply line once its first byte has arrived.
void ReadBridgeMessage(RomisState& state);

// The byte-arrival event's handler.
void HandleComArrival(RomisState& state);

// The reaction to a failed data block: "S", a pause, the line drained.
void DeviceErrorStop(RomisState& state);

// The common end of every fatal exchange error. Never returns.
[[noreturn]] void AbortAfterFatalError(RomisState& state);

// Arms and disarms the byte-arrival event.
void ArmArrival(RomisState& state);
void DisarmArrival(RomisState& state);

// A byte from the serial line, or nothing after a read error (which is ignored).
bool ReadOneByte(RomisState& state, char& byte);

// Writes `text` on the status line at row 1, `column`, in the given colours.
void ShowOnStatusLine(RomisState& state, int column, std::string_view text, int foreground = 0,
                      int background = 7);

// Prints each text on a line of its own, from the cursor.
void PrintLines(RomisState& state, std::initializer_list<std::string_view> lines);

}  // namespace rotator
