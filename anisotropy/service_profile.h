#pragma once
// Where the rotator and manual-position programs differ on their hidden service screen: its
// entry, the direct-control terminal and the factory field calibration's table.

#include <string_view>

#include "core/program_core.h"
#include "measurement_library/tzani12/direct_terminal.h"

namespace anisotropy {

// How the factory field calibration lays out its table of the 21 steps (the rotator program's
// values by default; the manual-position program has its own columns and masks).
struct FactoryCalibrationProfile {
  // Row 3, followed by the date and the time.
  std::string_view title = "   FACTORY FIELD CALIBRATION : ";
  // Row 5: the head over the low and middle fields, and the one over the high fields.
  std::string_view head = "    N  d.p. Hapx.  H[A/m]    Bulk";
  std::string_view highHead = " N  d.p. Hapx.  H[A/m]    Bulk  Aniso";
  int highHeadColumn = 40;
  // Where the high fields' lines begin (rows 7 to 13).
  int highColumn = 37;
  // A step's number, potentiometer value and approximate field.
  std::string_view stepMask = "   ##  ###  ###.#";
  // The columns of the actual fields under "H[A/m]", low and middle fields and high fields.
  int lowFieldColumn = 20;
  int highFieldColumn = 56;
  // Automatic range after every step's measurement.
  bool autoRangeAfterStep = true;
  // The factory mode ends when the last step is measured, before the actual fields and the
  // final field setting (the manual-position program), instead of once the table is reloaded.
  bool modeEndsBeforeFields = false;
};

// The hidden service screen (the rotator and manual-position programs).
struct ServiceProfile {
  // Its entry, where the direct-control terminal's end continues.
  core::Continuation screen = 0;
  measurement::TerminalProfile terminal;
  FactoryCalibrationProfile factory;
};

}  // namespace anisotropy
