#pragma once
// Where the rotator and manual-position programs differ in the bulk dialogue they share (the
// series, the k-H curve, the .QB4 output); what differs in measuring a specimen is the program's
// own measurement, handed to the dialogue.

#include <span>
#include <string_view>

namespace anisotropy {

struct BulkProfile {
  // How long the refusal of a k-H curve (a field step not calibrated) stands before the
  // auxiliary screen's keys come back: the rotator program at once, the manual-position program
  // after 7 s that keys do not shorten.
  float curveRefusalSeconds = 0;
  // The insertion prompt before the k-H curve, from the first row of the cleared working window,
  // then keys until the space bar (the manual-position program, whose operator holds the
  // specimen in the coil); none: the curve starts at once.
  std::span<const std::string_view> curvePrompt;
};

}  // namespace anisotropy
