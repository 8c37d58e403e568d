#pragma once
// The furnace and cryostat programs' reading of the shared command exchange (core/exchange,
// with their profile: the count of waiting bytes polled, any length of reply, Menu held while a
// reply is read, a command sent again after a read error, every failure in the exchange log).
// What a reply means is decided here: a bad cooling reply continues in the cooling test, a
// zeroing error is zeroed again, any other error reply, an illegal message, a missing reply and
// the sixth read error in a row end the program.

#include <string>
#include <string_view>

#include "core/exchange.h"
#include "measurement_library/wire.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

using core::ReplyWithoutTerminators;
using core::Send;
using core::SentCommand;

// How a reply to `ExchangeCommand` is taken, in this order: any part of the status list (also an
// empty reply), a reply beginning with "E" (bad cooling, zeroing error, any other error), the
// bulk header, anything else.
enum class ReplyStatus { kAccepted, kBadCooling, kZeroingError, kErrorReply, kBulk, kIllegal };
ReplyStatus ClassifyReplyStatus(std::string_view lastStatus, std::string_view statusList);

// The columns of row 1 a fatal end's first line has before its prompt at column 55.
inline constexpr std::size_t kFatalLineColumns = 54;

// A reply as a fatal end shows it: each control byte (0 to 31, 127) by its name ("<CR>",
// "<LF>", "<NUL>"), so that none ends the line or scrolls the message away; when that takes more
// than `columns`, as much as fits (whole names only), "... " and how many bytes came
// ("(812 bytes)").
std::string ShownReply(std::string_view reply, std::size_t columns);

// The reply line to `awaited` within `limit` seconds into `lastReply`. No line in time ends the
// program ("No message received", logged); a read error logs "-> New Cmd ", sends `awaited`
// again and reads anew, the sixth in a row ends the program ("Execution failed").
void ReceiveReplyLine(TemperatureState& state, const SentCommand& awaited, double limit);

// One command through the exchange, `lastReply` and `lastStatus` set from its reply, the cursor
// put back. Returns for an accepted reply (kStatus), a bulk block (kBulkBlock: its reading in the
// result, range 0 when the block failed) or a zeroing error cleared by zeroing again
// (kZeroingError: no block came, whatever the command); every other reply ends the program or
// continues elsewhere (bad cooling: the cooling test).
core::ExchangeResult ExchangeCommand(TemperatureState& state, measurement::Command command);

// The one character that answers "XP1" within `limit` seconds (a read error leaves it empty).
void AwaitReplyWithoutCommand(TemperatureState& state, double limit);

}  // namespace therv_cryval
