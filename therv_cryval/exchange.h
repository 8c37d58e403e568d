#pragma once
// The furnace and cryostat programs' exchange with the bridge: one command at a time, its reply
// polled for (no byte-arrival event), Menu (F1) held while a reply is read, a command sent again
// after a read error, every failure written to the exchange log (THERV.LOG, CRYVAL.LOG).
//
// A read error sends the command whose reply failed again, as a whole (the heating power's "H"
// with its four digits), and a run ends after six read errors in a row; one good reply line
// starts the count again.

#include <string>
#include <string_view>

#include "measurement_library/wire.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// A command as it went on the line, so that it can go again: the heating power's digits follow
// "H" half a second later.
struct SentCommand {
  measurement::BridgeCommand command;
  std::string digits;

  static SentCommand Of(measurement::Command c) { return {measurement::BridgeCommand::Of(c), {}}; }
  static SentCommand Heating(std::string fourDigits) {
    return {measurement::BridgeCommand::Of(measurement::Command::kHeating), std::move(fourDigits)};
  }
  // What the log names it by: "B", "H0000".
  std::string text() const { return measurement::Encode(command) + digits; }
};

// How a reply to `ExchangeCommand` is taken, in this order: any part of the status list (also an
// empty reply), a reply beginning with "E" (bad cooling, zeroing error, any other error), the
// bulk header, anything else.
enum class ReplyStatus { kAccepted, kBadCooling, kZeroingError, kErrorReply, kBulk, kIllegal };
ReplyStatus ClassifyReplyStatus(std::string_view lastStatus, std::string_view statusList);

// The reply line's bytes without the last two (its terminators); a line feed alone leaves "".
std::string ReplyWithoutTerminators(std::string_view line);

// The columns of row 1 a fatal end's first line has before its prompt at column 55.
inline constexpr std::size_t kFatalLineColumns = 54;

// A reply as a fatal end shows it: each control byte (0 to 31, 127) by its name ("<CR>",
// "<LF>", "<NUL>"), so that none ends the line or scrolls the message away; when that takes more
// than `columns`, as much as fits (whole names only), "... " and how many bytes came
// ("(812 bytes)").
std::string ShownReply(std::string_view reply, std::size_t columns);

// Sends the command (the digits half a second after "H"), and notes the heating power sent.
void Send(TemperatureState& state, const SentCommand& sent);

// The reply line to `awaited` within `replyTimeout` into `lastReply`. No line in time ends the
// program ("No message received", logged); a read error logs "-> New Cmd ", sends `awaited`
// again and reads anew, the sixth in a row ends the program ("Execution failed").
void ReceiveReplyLine(TemperatureState& state, const SentCommand& awaited);

// Saves the cursor, sets the command's time limit, drains, sends, reads and checks the reply,
// and puts the cursor back. Returns for an accepted reply (kAccepted), a bulk block (kBulk: its
// result in the state, range 0 when the block failed) or a zeroing error cleared by zeroing
// again (kZeroingError: no block came, whatever the command); every other reply ends the
// program or continues elsewhere (bad cooling: the cooling test).
ReplyStatus ExchangeCommand(TemperatureState& state, measurement::Command command);

// `lastStatus` from `lastReply`, and what the reply means for the exchange that got it (as
// ExchangeCommand returns it).
ReplyStatus CheckReplyStatus(TemperatureState& state);

// The one character that answers "XP1" within `replyTimeout` (a read error leaves it empty).
void AwaitReplyWithoutCommand(TemperatureState& state);

// Menu (F1) held while a reply is read, and switched on once the line is complete (where the
// screen offers it).
void HoldMenuKey(TemperatureState& state);
void ReleaseMenuKey(TemperatureState& state);

}  // namespace therv_cryval
