#include "measurement_library/tzorf/factor_dialog.h"

#include <gtest/gtest.h>

namespace measurement {
namespace {

TEST(FactorEntryPlaces, EightEntriesWithFullNamesStayOnTheScreen) {
  // Eight-character names: 15 columns an entry. The sixth would start at 76 and run past the
  // edge, the seventh at 91; they go to the next row instead.
  const ScreenPlace expected[] = {{23, 1},  {23, 16}, {23, 31}, {23, 46},
                                  {23, 61}, {24, 1},  {24, 16}, {24, 31}};
  ScreenPlace place = kFirstFactorEntryPlace;
  for (const ScreenPlace& e : expected) {
    EXPECT_EQ(place, e);
    place = NextFactorEntryPlace(place, 8);
  }
}

struct PlaceCase {
  ScreenPlace from;
  std::size_t nameLength;
  ScreenPlace next;
};

TEST(FactorEntryPlaces, ShortNamesShareARowAndLongOnesWrap) {
  const PlaceCase cases[] = {
      {{23, 1}, 1, {23, 9}},    // "? 4,P" and a gap of two
      {{23, 57}, 1, {23, 65}},  // an entry at 65 still fits to column 77
      {{23, 60}, 1, {23, 68}},  // ... and at 68 it ends in column 80
      {{23, 61}, 1, {24, 1}},
      {{24, 61}, 1, {23, 1}},   // after the last entry row back to the first
      {{23, 1}, 300, {24, 1}},  // a name typed far too long
      {{24, 1}, 300, {23, 1}},
  };
  for (const PlaceCase& c : cases) {
    EXPECT_EQ(NextFactorEntryPlace(c.from, c.nameLength), c.next)
        << c.from.row << "," << c.from.column << " +" << c.nameLength;
  }
}

}  // namespace
}  // namespace measurement
