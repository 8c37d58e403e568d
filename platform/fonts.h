#pragma once
// Our own raster-font toolbox, the one the temperature programs draw their graph labels with:
// register the fonts of a font file, load some of them into numbered slots by a request
// string, select a slot, set the text colour and direction, and draw a text at a position of the
// graphics screen's current coordinates.
//
// - Registering: the fonts of a Windows raster font file (platform/fon_file.h), named as a DOS
//   path from the program's current directory and found case-blind; they are numbered from 1 in
//   the order of the file, after any registered before. The result is the number of fonts the
//   file gave. Registering a file again registers nothing new and gives the same number, so a
//   program that runs its start-up steps twice is not hurt.
// - A file that is not there: the toolbox registers the stand-in faces instead (by default
//   Debian's Liberation Serif through FreeType, rendered without anti-aliasing at the sizes of
//   the raster originals: see `DefaultStandInFaces`), so a fresh installation draws its labels
//   without the old font file. A file that is there but damaged, or holds no raster font, gives
//   0: the program says "No fonts available". So does a missing file when the stand-ins cannot be
//   rendered either.
// - Loading: "n1/n2/n3/n4" puts registered fonts 1 to 4 into slots 1 to 4: items separated by
//   "/", each "n" (either case) and the number of a registered font; the item's place is its
//   slot. An item of another form, or naming a font not registered, leaves its slot empty. The
//   result is the number of slots filled; loading again replaces them all; slot 1 is selected.
// - Drawing: the text's top-left corner at the point, each byte drawn with its glyph (the
//   font's default glyph for a byte it lacks), lit pixels only, in the text colour, clipped to
//   the viewport, left to right (direction 0, the only one the programs use); the result is the
//   width in pixels. Without a selected font nothing is drawn and the width is 0.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/fon_file.h"
#include "platform/graphics.h"

namespace platform {

// An outline face the toolbox renders in place of a missing raster font file.
struct StandInFace {
  std::string path;  // a TrueType file
  int points = 0;    // rendered at the old monitor's 96 x 72 dots per inch, like the originals
};

// The serif faces of fonts-liberation: fonts 1 to 3 the small sizes the axis labels are drawn
// in (8, 10 and 12 points), font 4 the title (18 points, bold).
std::vector<StandInFace> DefaultStandInFaces();

// Renders a face into a raster font of the printable ASCII bytes (32 to 126, "?" for the rest);
// nullopt when FreeType cannot read the file.
std::optional<RasterFont> RenderStandInFont(const StandInFace& face);

class Fonts {
 public:
  Fonts(Graphics& graphics, const Files& files);

  int registerFonts(std::string_view dosPath);
  // The faces used for a missing file (none: a missing file gives 0).
  void setStandInFaces(std::vector<StandInFace> faces) { standIns_ = std::move(faces); }
  int registeredCount() const { return static_cast<int>(registered_.size()); }
  // Font n (from 1) of the registered ones.
  const RasterFont& registered(int n) const { return registered_.at(n - 1); }
  // Why the last registration gave no fonts (empty when it gave some).
  const std::string& registrationError() const { return error_; }

  int loadFonts(std::string_view request);
  // False (and the selection unchanged) for a slot that holds no font.
  bool selectFont(int slot);
  void setTextColour(int colour);
  // Only direction 0 (left to right) is drawn; another is refused with false.
  bool setTextDirection(int direction);
  int drawText(double x, double y, std::string_view text);

 private:
  struct Registration {
    std::string key;  // the file's Linux path, or "" for the stand-in faces
    int count = 0;
  };
  int registerStandIns();

  Graphics& graphics_;
  const Files& files_;
  std::vector<StandInFace> standIns_ = DefaultStandInFaces();
  std::vector<RasterFont> registered_;
  std::vector<Registration> registrations_;
  std::string error_;
  std::vector<int> slots_;  // registered font index per slot (from 0), -1 for an empty slot
  int selected_ = 0;        // slot, 0 for none
  int colour_ = 15;
};

}  // namespace platform
