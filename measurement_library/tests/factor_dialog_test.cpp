#include "measurement_library/tzorf/factor_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "measurement_library/tests/pafa_dialog_support.h"

namespace measurement {
namespace {

using platform::KeyEvent;
using testing::DialogPc;
using testing::kMarker;
using testing::RowWith;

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
  // What may be typed at a place ends in column 80: behind "? " at 68 there are 11 columns.
  EXPECT_EQ(FactorEntryRoom({23, 68}), 11u);
  EXPECT_EQ(FactorEntryRoom({24, 1}), 78u);
}

// PAFA.SAV records 8 to 25 for a selection: the numbers, the marker, the names, the marker.
std::string SelectionRecords(std::vector<std::pair<int, std::string>> factors) {
  std::string numbers, names;
  for (std::size_t i = 0; i < 8; ++i) {
    const int number = i < factors.size() ? factors[i].first : 0;
    std::string name = i < factors.size() ? factors[i].second : "0";
    std::string digits = std::to_string(number);
    numbers += std::string(8 - digits.size(), ' ') + digits;
    names += std::string(8 - std::min<std::size_t>(8, name.size()), ' ') + name.substr(0, 8);
  }
  return numbers + kMarker + names + kMarker;
}

const std::string kParameters = "       6       0       6       0       1   10.00" + kMarker;
const std::string kSavedFile =
    kParameters + SelectionRecords({{4, "P"}, {9, "L"}, {13, "LONGNAMEX"}});

// Where the catalogue lists an entry with the working window at rows 3 to 24.
// The catalogue runs from row 1 whatever the caller's window, so its columns never overlap.
platform::CursorPosition CataloguePlace(int entry) {
  if (entry <= 21) return {entry, 1};
  return {entry - 18, 30};
}

TEST(SelectAnisotropyFactors, TheLoadModeReadsAValidSelectionWithoutAQuestion) {
  DialogPc d;
  d.useFile(kSavedFile);
  d.fillScreen('x');
  d.type("y");  // never asked for
  FactorSelection s;
  SelectAnisotropyFactors(d.lib, s, kFactorLoadMode);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.numbers, (std::array<std::int16_t, 8>{4, 9, 13, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.names[0], "       P");
  EXPECT_EQ(s.names[2], "LONGNAME");
  EXPECT_TRUE(d.windowBlank());
  EXPECT_EQ(d.row(1), std::string(80, 'x'));
  EXPECT_EQ(d.cursor(), (platform::CursorPosition{3, 1}));
  EXPECT_FALSE(d.v.keys.empty());
  EXPECT_EQ(d.fileBytes(), kSavedFile);
}

TEST(SelectAnisotropyFactors, TheEditModeShowsTheSavedSelectionAndAsks) {
  DialogPc d;
  d.useFile(kSavedFile);
  FactorSelection s;
  d.runUntilTheKeysRunOut([&] { SelectAnisotropyFactors(d.lib, s, kFactorEditMode); });
  EXPECT_EQ(d.row(1), RowWith({{65, "k=(k1+k2+k3)/3"}}));
  EXPECT_EQ(d.row(2), RowWith({{65, "n1=ln(k1)"}}));
  EXPECT_EQ(d.row(3), RowWith({{65, "n2=ln(k2)"}}));
  EXPECT_EQ(d.row(4), RowWith({{65, "n3=ln(n3)"}}));
  EXPECT_EQ(d.row(5), RowWith({{65, "n=(n1+n2+n3)/3"}}));
  EXPECT_EQ(d.row(6), "Current anisotropy factors:");
  EXPECT_EQ(d.row(7), "");
  EXPECT_EQ(d.row(8), "[ 4]       P = k1/k3");
  EXPECT_EQ(d.row(9), "[ 9]       L = k1/k2");
  EXPECT_EQ(d.row(10), "[13]LONGNAME = k2/k3");
  EXPECT_EQ(d.row(11), "");
  EXPECT_EQ(d.row(12), "Any changes [Y/N] ?");
  EXPECT_EQ(d.cursor(), (platform::CursorPosition{12, 21}));
}

TEST(SelectAnisotropyFactors, TheCatalogueShowsTheCurrentNumbersBright) {
  const std::vector<std::array<std::int16_t, 8>> selections = {
      {4, 9, 0, 0, 0, 0, 0, 0},          // a slot is empty: entry 39, numbered 0, is bright too
      {1, 22, 38, 21, 30, 13, 39, 45}};  // 39 and 45 are no factor numbers: nothing more is bright
  for (const auto& numbers : selections) {
    SCOPED_TRACE(numbers[1]);
    DialogPc d;
    d.useFile("");  // a new file: no valid selection, the catalogue at once
    FactorSelection s;
    s.numbers = numbers;
    d.runUntilTheKeysRunOut([&] { SelectAnisotropyFactors(d.lib, s, kFactorLoadMode); });
    EXPECT_EQ(d.row(3),
              RowWith({{1, "[ 3] sqr{2[(n1-n)^2+(n2-n)^2+(n3-n)^2]}"}, {65, "n2=ln(k2)"}}));
    EXPECT_EQ(d.row(4),
              RowWith({{1, "[ 4] k1/k3"}, {30, "[22] k1/sqr(k2*k3)"}, {65, "n3=ln(n3)"}}));
    EXPECT_EQ(d.row(6), RowWith({{1, "[ 6] 100(k1-k3)/k1"}, {30, "[24] (k1-k2)/[(k1+k2)/2-k3]"}}));
    EXPECT_EQ(d.row(21),
              RowWith({{1, "[21] (k2-k3)/k"}, {30, "[ 0] Return to new input of parameters !"}}));
    EXPECT_EQ(d.row(22), "Number of factors ?");
    EXPECT_EQ(d.cursor(), (platform::CursorPosition{22, 21}));
    for (int entry = 1; entry <= 39; ++entry) {
      const int number = entry == 39 ? 0 : entry;
      const bool bright = std::find(numbers.begin(), numbers.end(), number) != numbers.end();
      const platform::CursorPosition at = CataloguePlace(entry);
      for (int column = at.column; column < at.column + 4; ++column) {
        EXPECT_EQ(d.attributeAt(at.row, column), bright ? 0x0F : 0x07) << entry;
      }
    }
    EXPECT_EQ(d.attributeAt(1, 65), 0x07);  // the legend and the question in normal colours
    EXPECT_EQ(d.attributeAt(22, 1), 0x07);
  }
}

TEST(SelectAnisotropyFactors, TwelveFactorsAskEightEntriesThatStayOnTheScreen) {
  DialogPc d;
  d.useFile("");
  d.type("12\r");
  for (int n = 31; n <= 38; ++n) {
    d.type(std::to_string(n) + ",FACTOR" + std::to_string(n) + (n < 38 ? "\r" : ""));
  }
  FactorSelection s;
  d.runUntilTheKeysRunOut([&] { SelectAnisotropyFactors(d.lib, s, kFactorEditMode); });
  EXPECT_EQ(d.row(22), RowWith({{1, "Number of factors ? 12"}, {35, "Enter:  Factor # , Name"}}));
  // The entries are typed over the catalogue's last row; each stands where it was asked.
  const std::pair<int, int> places[] = {{23, 1},  {23, 16}, {23, 31}, {23, 46},
                                        {23, 61}, {24, 1},  {24, 16}, {24, 31}};
  for (int n = 31; n <= 38; ++n) {
    const auto [r, column] = places[n - 31];
    EXPECT_EQ(d.row(r).substr(column - 1, 13),
              "? " + std::to_string(n) + ",FACTOR" + std::to_string(n))
        << n;
  }
  EXPECT_EQ(d.row(24).size(), 43u);
  // Nothing scrolled: the catalogue still begins on row 1.
  EXPECT_EQ(d.row(1).substr(0, 10), "[ 1] (15/2");
  EXPECT_EQ(d.fileBytes(), "");
}

TEST(SelectAnisotropyFactors, EightEntriesAreSavedWithBothMarkers) {
  DialogPc d;
  d.useFile(kParameters);
  d.type("12\r");
  for (int n = 31; n <= 38; ++n) d.type(std::to_string(n) + ",FACTOR" + std::to_string(n) + "\r");
  d.press(KeyEvent::Enter());  // "N"
  FactorSelection s;
  SelectAnisotropyFactors(d.lib, s, kFactorEditMode);
  EXPECT_EQ(d.fileBytes(), kParameters + SelectionRecords({{31, "FACTOR31"},
                                                           {32, "FACTOR32"},
                                                           {33, "FACTOR33"},
                                                           {34, "FACTOR34"},
                                                           {35, "FACTOR35"},
                                                           {36, "FACTOR36"},
                                                           {37, "FACTOR37"},
                                                           {38, "FACTOR38"}}));
  EXPECT_EQ(s.count, 8);
  EXPECT_EQ(s.numbers[7], 38);
  EXPECT_EQ(s.names[7], "FACTOR38");
  EXPECT_EQ(d.beeps(), 0);
  EXPECT_TRUE(d.windowBlank());
  EXPECT_EQ(d.cursor(), (platform::CursorPosition{3, 1}));
}

struct EntryCase {
  const char* name;
  const char* keys;  // followed by "n" at the question after the save
  std::vector<std::pair<int, std::string>> saved;
  int beeps;
};

TEST(SelectAnisotropyFactors, EntriesOutsideTheCatalogueAreAskedAgainAndZeroStartsAgain) {
  const EntryCase cases[] = {
      {"45 and -3 are refused", "2\r45,X\r-3,Y\r4,P\r9,L\r", {{4, "P"}, {9, "L"}}, 2},
      {"0 starts the list again", "3\r4,P\r0,Z\r1\r9,L\r", {{9, "L"}}, 1},
      {"an empty entry is 0", "2\r4,P\r\r1\r13,F\r", {{13, "F"}}, 1},
      {"a line that is no entry is asked again", "1\r4P\r4,P\r", {{4, "P"}}, 0},
      {"a count of 0 saves nothing and asks again", "0\r1\r4,P\r", {{4, "P"}}, 0},
      {"a negative count asks no entries", "-2\r", {}, 0},
      {"a long name is cut to 8", "1\r6,Anisotropy\r", {{6, "Anisotro"}}, 0},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    DialogPc d;
    d.useFile(kParameters);
    d.type(c.keys);
    d.type("n");
    FactorSelection s;
    SelectAnisotropyFactors(d.lib, s, kFactorEditMode);
    EXPECT_EQ(d.fileBytes(), kParameters + SelectionRecords(c.saved));
    EXPECT_EQ(s.count, static_cast<int>(c.saved.size()));
    EXPECT_EQ(d.beeps(), c.beeps);
    EXPECT_TRUE(d.windowBlank());
  }
}

TEST(SelectAnisotropyFactors, ARefusedEntryIsBlankedAndAskedAtItsPlace) {
  DialogPc d;
  d.useFile("");
  d.type("2\r4,P\r45,X\r");
  FactorSelection s;
  d.runUntilTheKeysRunOut([&] { SelectAnisotropyFactors(d.lib, s, kFactorEditMode); });
  // The second entry's place, column 9, is blanked to the row's end and asked again.
  EXPECT_EQ(d.row(23).substr(0, 5), "? 4,P");
  EXPECT_EQ(d.row(23).substr(8), "?");
  EXPECT_EQ(d.cursor(), (platform::CursorPosition{23, 11}));
  EXPECT_EQ(d.beeps(), 1);
}

TEST(SelectAnisotropyFactors, ZeroListsTheCatalogueAgainWithTheEntriesMadeSoFar) {
  DialogPc d;
  d.useFile("");
  d.type("3\r4,P\r0,Z\r");
  FactorSelection s;
  s.numbers = {9, 0, 0, 0, 0, 0, 0, 0};
  d.runUntilTheKeysRunOut([&] { SelectAnisotropyFactors(d.lib, s, kFactorEditMode); });
  EXPECT_EQ(d.attributeAt(4, 1), 0x0F);  // entry 4, entered before the 0
  EXPECT_EQ(d.attributeAt(9, 1), 0x07);  // entry 9, the selection before the edit
  EXPECT_EQ(d.row(21).substr(0, 14), "[21] (k2-k3)/k");
  EXPECT_EQ(d.cursor(), (platform::CursorPosition{22, 21}));
  EXPECT_EQ(d.beeps(), 1);
  EXPECT_EQ(d.fileBytes(), "");
}

TEST(SelectAnisotropyFactors, AnswersLongerThanTheRowNeverScrollTheCatalogue) {
  DialogPc d;
  d.useFile(kParameters);
  // Only what fits behind "? " up to column 80 is taken; the next entry goes to the next row,
  // and after the last entry row back to the first one, blanked.
  d.type("3\r1," + std::string(100, 'A') + "\r2," + std::string(100, 'B') + "\r3,C");
  FactorSelection s;
  d.runUntilTheKeysRunOut([&] { SelectAnisotropyFactors(d.lib, s, kFactorEditMode); });
  EXPECT_EQ(d.row(23), "? 3,C");
  EXPECT_EQ(d.row(24), "");
  EXPECT_EQ(d.row(1).substr(0, 10), "[ 1] (15/2");
  EXPECT_EQ(d.row(22).substr(0, 21), "Number of factors ? 3");

  DialogPc full;
  full.useFile(kParameters);
  full.type("3\r1," + std::string(100, 'A') + "\r2," + std::string(100, 'B') + "\r3,C\rn");
  SelectAnisotropyFactors(full.lib, s, kFactorEditMode);
  EXPECT_EQ(full.fileBytes(),
            kParameters + SelectionRecords({{1, "AAAAAAAA"}, {2, "BBBBBBBB"}, {3, "C"}}));
}

TEST(SelectAnisotropyFactors, NoChangesLeaveTheFileAsItWas) {
  for (const char* keys : {"\r", "y0\rn", "y0\r\r"}) {
    SCOPED_TRACE(keys);
    DialogPc d;
    d.useFile(kSavedFile);
    d.type(keys);
    FactorSelection s;
    SelectAnisotropyFactors(d.lib, s, kFactorEditMode);
    EXPECT_EQ(d.fileBytes(), kSavedFile);
    EXPECT_EQ(s.count, 3);
    EXPECT_TRUE(d.windowBlank());
    EXPECT_EQ(d.cursor(), (platform::CursorPosition{3, 1}));
  }
}

}  // namespace
}  // namespace measurement
