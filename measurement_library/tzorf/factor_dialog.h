#pragma once
// The selection dialog of the anisotropy factors: the catalogue, the number of factors, and one
// "number,name" entry per factor typed side by side below the catalogue.

#include <cstddef>
#include <cstdint>

#include "measurement_library/library.h"
#include "measurement_library/tzorf/pafa.h"

namespace measurement {

// The modes the programs use: load silently when PAFA.SAV holds a valid selection (else ask);
// any other mode always asks.
inline constexpr std::int16_t kFactorLoadMode = 0;
inline constexpr std::int16_t kFactorEditMode = 1;

// Loads the selection from PAFA.SAV (channel 2) or runs the dialog in the text window. The dialog
// shows the saved selection and asks "Any changes [Y/N] ? "; "Y" lists the catalogue (the current
// numbers in bright white) and asks "Number of factors " (at most 8 entries are asked; 0 goes back
// without saving) and then each factor as "number,name": a number outside 1..38 beeps and is
// asked again at its place, 0 beeps and starts the list again. The entries are saved with both
// markers, shown and asked about again; "N" ends it. With no valid selection in the file the
// dialog begins with the catalogue. On return `selection` holds what the file holds. Every call
// clears the text window first and leaves it cleared with the cursor at row 3, column 1.
void SelectAnisotropyFactors(Library& lib, FactorSelection& selection, std::int16_t mode);

// A place on the text screen, counted from 1.
struct ScreenPlace {
  int row = 1;
  int column = 1;
  bool operator==(const ScreenPlace&) const = default;
};

inline constexpr ScreenPlace kFirstFactorEntryPlace{23, 1};
inline constexpr int kLastFactorEntryRow = 24;

// Where the entry after one at `place` with a name of `nameLength` characters is asked: the
// entries stand side by side, each taking "? ", the number, a comma, the name and a gap of two
// (name length + 7 columns). The entry column once grew without bound, and with long names the
// seventh entry was asked beyond column 80; now an entry that would not fit on the row with a
// two-digit number and an eight-character name goes to the start of the next row, and after the
// last entry row back to the first (the dialog blanks the entry rows then).
ScreenPlace NextFactorEntryPlace(ScreenPlace place, std::size_t nameLength);

// How many characters an entry at `place` may take: up to the end of its row, so that a long
// answer can neither wrap into the next entry row nor scroll the catalogue away.
std::size_t FactorEntryRoom(ScreenPlace place);

}  // namespace measurement
