#pragma once
// POSIM's reading of the shared command exchange: a reply the program does not know (also
// "** ANISO") is shown and the AUX screen follows, the program goes on; a zeroing error makes
// the reading invalid with three beeps and returns; a bulk block's range tells whether its
// reading is valid; no reply, no line end or a wrong length end the program.

#include "core/exchange.h"
#include "posim/state.h"

namespace posim {

core::ExchangeResult SendCommandAndWait(PosimState& state,
                                        const measurement::BridgeCommand& command);
core::ExchangeResult SendCommandAndWait(PosimState& state, measurement::Command command);

// Whether an exchange brought a bulk reading that may be used: a block of its own with a range
// above 0 (`ReadingValidFlag` > 0 from that very block).
bool IsValidBulkReading(const core::ExchangeResult& result);

// One "B": the exchange's result; a reply without a valid reading leaves `readingValidFlag` 0.
core::ExchangeResult MeasureBulkOnce(PosimState& state);

// "B" until a block of its own exchange brings a valid reading, which it returns. A zeroing
// error, a failed block or a reply without a block is measured again: a reading left over from
// an earlier exchange is never taken as this one (Kill ends the repetition).
core::ExchangeResult MeasureBulkUntilValid(PosimState& state);

// The unrecognised reply: its text blinking under the fatal-error title, two beeps, a key, the
// working window cleared, everything pending abandoned, the AUX screen.
[[noreturn]] void ReturnToAuxAfterIllegalReply(PosimState& state,
                                               const core::ExchangeResult& result);

}  // namespace posim
