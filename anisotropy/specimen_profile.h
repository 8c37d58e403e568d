#pragma once
// Where the rotator and manual-position programs differ in the specimen chain they share: the
// page file, its statistics block, the output questions, the .ASC form feed, the printing, the
// chain's restart.

#include <array>
#include <string_view>

namespace anisotropy {

struct SpecimenChainProfile {
  // The result page of the specimen being evaluated, in the current directory.
  std::string_view pageFile = "ROMIS.TMP";
  // Each page in the .ASC file ends with a form feed; the manual-position program puts a line
  // end behind it, the rotator program starts the next page directly after it.
  bool ascFormFeedLineEnd = false;
  // The page is shown before the help key goes off (manual-position program) or after it.
  bool viewerBeforeHelpOff = false;
  // While the page is printed the soft keys are off with their line hidden and their labels
  // kept (manual-position program), or cleared.
  bool hideKeyLineWhilePrinting = false;
  // The continuation at which the specimen entry starts afresh (its Kill key, F9).
  int entry = 0;

  // The statistics block of the page: the column of "Standard" and "err. [%]", the mask of
  // the standard error in per cent, and the heads of the confidence angles' columns (the
  // rotator program prints two rows of angles per principal axis, the manual-position program
  // one row, an angle per pair of axes).
  int standardErrorColumn = 27;
  std::string_view standardErrorMask = "######.###";
  std::array<std::string_view, 3> confidenceAngleHeads = {"Ax1", "Ax2", "Ax3"};
};

}  // namespace anisotropy
