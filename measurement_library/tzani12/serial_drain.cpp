#include "measurement_library/tzani12/serial_drain.h"

#include "platform/runtime_error.h"

namespace measurement {

void DrainSerialInput(Library& lib) {
  platform::Pc& pc = lib.pc;
  platform::SerialPort& line = pc.serial();
  platform::Instant lastByte = pc.clock().now();
  for (;;) {
    if (line.waiting() > 0) {
      try {
        line.read(line.waiting());
      } catch (const platform::SerialReadError&) {
        // discarded like the bytes themselves
      }
      lastByte = pc.clock().now();
    }
    bool more = pc.waitUntil(lastByte + 0.1 + platform::kClockQuantum,
                             [&] { return line.waiting() > 0; });
    if (!more) return;
  }
}

}  // namespace measurement
