#include "measurement_library/tzani12/serial_drain.h"

#include "platform/runtime_error.h"

namespace measurement {

void DrainSerialInput(Library& lib) {
  platform::Pc& pc = lib.pc;
  platform::SerialPort& line = pc.serial();
  const platform::Instant started = pc.clock().now();
  platform::Instant lastByte = started;
  for (;;) {
    if (line.waiting() > 0) {
      try {
        line.read(line.waiting());
      } catch (const platform::SerialReadError&) {
        // discarded like the bytes themselves
      }
      lastByte = pc.clock().now();
      // Bytes still coming this long after the start, never 0.1 s apart: the line babbles.
      if (lastByte - started > kDrainLimitSeconds) throw LineNeverQuiet();
    }
    bool more =
        pc.waitUntil(lastByte + 0.1 + platform::kClockQuantum, [&] { return line.waiting() > 0; });
    if (!more) return;
  }
}

}  // namespace measurement
