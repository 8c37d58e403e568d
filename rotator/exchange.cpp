/*
 * Carries one command to the bridge and acts on what comes back. SendCommandAndWait arms the
 * byte-arrival event, writes the command and waits for the flag that HandleComArrival sets;
 * ReadBridgeMessage then polls the serial line for the rest of the reply and branches on its kind.
 * Data blocks are read with the event disarmed, and it is armed again once they are handled.
 * Exchange failures print their reason and leave through AbortAfterFatalError.
 */
#include "rotator/exchange.h"

#include "measurement_library/tzani12/serial_drain.h"
#include "measurement_library/tzani12/status_line.h"
#include "measurement_library/tzmat1/delay.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/runtime_error.h"
#include "rotator/axis_measurement.h"
#include "rotator/console.h"
#include "rotator/startup.h"
#include "rotator/wire.h"

namespace rotator {

using platform::Events;
using platform::TrapState;

void ArmArrival(RomisState& state) {
  state.pc.events().setState(Events::SerialArrival(), TrapState::kOn);
}

void DisarmArrival(RomisState& state) {
  state.pc.events().setState(Events::SerialArrival(), TrapState::kOff);
}

// Disarming makes the handler fire once per arming: the first byte only raises the flag, and
// ReadBridgeMessage collects all bytes by polling.
void HandleComArrival(RomisState& state) {
  DisarmArrival(state);
  state.arrivalFlag = true;
}

// False covers both an empty read and a read error. `byte` is set only when the result is true.
bool ReadOneByte(RomisState& state, char& byte) {
  try {
    std::string b = state.pc.serial().read(1);
    if (b.empty()) return false;
    byte = b[0];
    return true;
  } catch (const platform::SerialReadError&) {
    return false;
  }
}

void ShowOnStatusLine(RomisState& state, int column, std::string_view text, int foreground,
                      int background) {
  measurement::SelectStatusLine(state.lib, 1);
  state.pc.screen().locate(1, column);
  state.pc.screen().color(foreground, background);
  state.pc.screen().print(text);
  measurement::SelectStatusLine(state.lib, 0);
}

void PrintLines(RomisState& state, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    state.pc.screen().print(line);
    state.pc.screen().newline();
  }
}

void AbortAfterFatalError(RomisState& state) {
  platform::Pc& pc = state.pc;
  pc.speaker().beep();
  Pause(pc, 1);
  pc.speaker().beep();
  PrintLines(state, {"", "Press any key to abort program"});
  state.answerText = WaitAnyKey(pc).text();
  EndProgram(state);
}

void DeviceErrorStop(RomisState& state) {
  if (state.actualVolume == 8.88888f) {
    ShowOnStatusLine(state, 60, "## DEVICE ERROR", 16, 7);
    state.pc.speaker().beep();
  }
  // Written directly and not through SendCommandAndWait, so no reply is awaited; what arrives
  // during the half second is drained with the rest.
  state.pc.serial().write("S");
  measurement::WaitSeconds(state.lib, 0.5f);
  measurement::DrainSerialInput(state.lib);
}

namespace {

// The received bytes, then "Lenght :" and their count, on one line.
std::string ReceivedWithLength(const std::string& line) {
  return line + "Lenght :" + platform::PrintedNumber(static_cast<std::int32_t>(line.size()));
}

}  // namespace

void SendCommandAndWait(RomisState& state, std::string_view command) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const platform::CursorPosition cursor = screen.cursor();
  const double timeout = RomisReplyTimeout(command, state.measuringFlag != 0);

  // The flag is cleared after the drain and the event armed again: a byte drained here (a
  // late "** STOP" after an abandon's "S") fires the event during the drain, and neither that
  // nor its disarming may carry over to this command.
  ArmArrival(state);
  measurement::DrainSerialInput(state.lib);
  state.arrivalFlag = false;
  ArmArrival(state);

  const double t0 = pc.clock().secondsSinceMidnight();
  pc.serial().write(command);
  bool arrived = pc.waitFor(timeout, [&] { return state.arrivalFlag; });
  if (!arrived) {
    PrintLines(state, {"", "", "F A T A L   E R R O R ", "", "No message received"});
    AbortAfterFatalError(state);
  }
  // Taken before the reply line is read, so it covers the wait for the first byte, not the reading
  // of a line or data block.
  state.executionTime =
      static_cast<float>(platform::ElapsedAcrossMidnight(t0, pc.clock().secondsSinceMidnight()));
  ReadBridgeMessage(state);
  ArmArrival(state);
  // Showing the reply moved the cursor to the status line. A reply that abandons skips this, and
  // the next screen places its own cursor.
  screen.locate(cursor.row, cursor.column);
}

void ReadBridgeMessage(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  std::string line;
  // The limit is set once, before the loop, so the 3 s are shared by the whole line; a failed read
  // goes round again without extending them.
  const platform::Instant limit = pc.clock().now() + 3.0;
  for (;;) {
    bool waiting = pc.waitUntil(limit, [&] { return pc.serial().waiting() > 0; });
    if (!waiting) {
      PrintLines(state, {"", "", "F A T A L   E R R O R ", "", "No termination received",
                         ReceivedWithLength(line)});
      AbortAfterFatalError(state);
    }
    char byte;
    if (!ReadOneByte(state, byte)) continue;
    line += byte;
    if (byte == '\n') break;
  }
  // The count includes the line feed, which is appended before the loop ends.
  if (line.size() != kStatusMessageLength) {
    PrintLines(state, {"", "", "F A T A L   E R R O R ", "", "Unexpected lenght of message",
                       ReceivedWithLength(line)});
    AbortAfterFatalError(state);
  }
  const std::string text = line.substr(0, kStatusTextLength);
  ShowOnStatusLine(state, 60, text);
  state.lastReplyText = TrimmedReplyText(text);

  switch (ClassifyReply(state.lastReplyText, state.statusList)) {
    case ReplyKind::kStatus:
      ArmArrival(state);
      return;
    case ReplyKind::kZeroingError:
      ShowOnStatusLine(state, 60, text, 16, 7);
      // Armed here because Abandon does not return, so the arming at the end of SendCommandAndWait
      // is not reached.
      ArmArrival(state);
      platform::Abandon(Continuation::kMainScreen);
    case ReplyKind::kBulkBlock:
      DisarmArrival(state);
      ReceiveBulkIntoState(state);
      // A range of 0 marks a failed block. Clearing flag 4 keeps the total susceptibility from
      // counting as measured.
      if (state.currentRange == 0) {
        DeviceErrorStop(state);
        state.doneFlags[4] = false;
      }
      return;
    case ReplyKind::kAnisotropyBlock:
      DisarmArrival(state);
      ReduceAnisotropyData(state);
      return;
    case ReplyKind::kIllegal:
      PrintLines(state, {"", "", "F A T A L   E R R O R ", ""});
      screen.color(23, 0);
      screen.print(text);
      screen.color(7, 0);
      screen.newline();
      AbortAfterFatalError(state);
  }
}

}  // namespace rotator
