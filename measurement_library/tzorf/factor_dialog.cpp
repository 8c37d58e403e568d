#include "measurement_library/tzorf/factor_dialog.h"

namespace measurement {

namespace {
// "? ", two digits, the comma and an eight-character name.
constexpr int kEntryWidth = 2 + 2 + 1 + 8;
constexpr int kScreenWidth = 80;
}  // namespace

ScreenPlace NextFactorEntryPlace(ScreenPlace place, std::size_t nameLength) {
  std::size_t column = static_cast<std::size_t>(place.column) + nameLength + 7;
  if (column + kEntryWidth - 1 <= kScreenWidth) return {place.row, static_cast<int>(column)};
  if (place.row < kLastFactorEntryRow) return {place.row + 1, 1};
  return kFirstFactorEntryPlace;
}

}  // namespace measurement
