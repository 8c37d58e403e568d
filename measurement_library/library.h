#pragma once
// What the programs and the shared library hold in common: the PC, the four shared values
// (settings file name and channel, the bulk gain of the current field step, the scale of the
// bridge's data words) and what the library keeps between its calls. Each program's state
// record owns one; library routines take it as their first parameter.

#include <cstdint>
#include <string>

#include "measurement_library/tzmat1/fits.h"
#include "platform/pc.h"

namespace measurement {

struct Library {
  explicit Library(platform::Pc& thePc) : pc(thePc) {}

  platform::Pc& pc;
  std::string settingsFileName;
  std::int16_t settingsChannel = 3;
  float bulkGain = 0;
  float scaleBase = 0;

  // Kept between calls for the whole run: the fits' designs and the last rotation angle, and
  // the cursor the status-line switch remembered (tzani12/status_line.h).
  FitState fits;
  platform::CursorPosition statusLineCursor;
};

}  // namespace measurement
