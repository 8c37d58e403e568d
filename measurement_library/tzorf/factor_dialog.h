#pragma once
// The selection dialog of the anisotropy factors: the catalogue, the number of factors, and one
// "number,name" entry per factor typed side by side below the catalogue.

#include <cstddef>

namespace measurement {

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

}  // namespace measurement
