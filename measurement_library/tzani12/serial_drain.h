#pragma once

#include <stdexcept>

#include "measurement_library/library.h"

namespace measurement {

// How long DrainSerialInput discards bytes that come without a pause of 0.1 s before it gives
// up. The longest burst the bridge sends is a rotator block restarted at its last sample: the
// status line, 519 samples, the restart and range words and a whole new block of 520 samples,
// 2103 bytes or 4.4 s at 480 bytes/s. Ten seconds is more than twice that, so a reply that is
// still on its way is never mistaken for a babbling line, and short enough that the operator is
// told at once, not after the program has seemed to hang.
inline constexpr double kDrainLimitSeconds = 10.0;

// Thrown by DrainSerialInput when the line never falls quiet: bytes keep coming, each less than
// 0.1 s after the last, for more than kDrainLimitSeconds (noise on the line, another device, a
// wrong baud rate). It is a communication failure of its own and deliberately not a
// platform::RuntimeError, FileError or SerialReadError, so no handler of file or read errors
// takes it for one of those: the program catches it where it ends a run after a communication
// error. The bytes are discarded; the byte-arrival event is not touched.
class LineNeverQuiet : public std::runtime_error {
 public:
  LineNeverQuiet() : std::runtime_error("the serial line never fell quiet") {}
};

// Discards everything that arrives on the serial line until it has been quiet for more than
// 0.1 s. Read errors are ignored. A line that is still not quiet after kDrainLimitSeconds
// raises LineNeverQuiet. The operator's keys act meanwhile.
void DrainSerialInput(Library& lib);

}  // namespace measurement
