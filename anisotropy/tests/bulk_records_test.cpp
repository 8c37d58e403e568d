/*
 * Checks the bulk records as exact texts and numbers: the specimen's value, the name typed for it,
 * the session table, the entry of a series, and the curve in its text entry and on the screen.
 * Expected lines are written out in full, so a shift of one column fails. Date and time are passed
 * in as texts, which lets the tests run without a clock or a machine.
 */
#include "anisotropy/bulk_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace anisotropy {
namespace {

TEST(BulkRecords, TheSpecimensBulkIsTheReadingLessTheHolderAtTheNominalVolume) {
  EXPECT_FLOAT_EQ(SpecimenBulk(1.2e-3f, 0.2e-3f, 10, 10), 1e-3f);
  // The difference of 1e-3 is scaled by nominal over actual volume, 10 / 8 = 1.25.
  EXPECT_FLOAT_EQ(SpecimenBulk(1.2e-3f, 0.2e-3f, 10, 8), 1.25e-3f);
  // A volume of 0 gives no number, which nothing stores.
  EXPECT_FALSE(std::isfinite(SpecimenBulk(1e-3f, 0, 10, 0)));
}

TEST(BulkRecords, TheNameAsTheSeriesTakesIt) {
  struct Case {
    const char* typed;
    const char* name;
    bool ends;
  } cases[] = {
      {"q", "Q", true},
      {"Q", "Q", true},
      {"quartz", "QUARTZ", false},
      {"Q1", "Q1", false},
      {" q", " Q", false},
      {"", "09:15:02", false},
      {"averylongspecimen", "AVERYLONGSPE", false},
      {"123456789012", "123456789012", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string name = BulkSpecimenName(c.typed, "09:15:02");
    EXPECT_EQ(name, c.name);
    // The test for the end gets the finished name, in upper case, so "q" and "Q" both end the
    // series, while " q" keeps its blank and is a name.
    EXPECT_EQ(EndsBulkSeries(name), c.ends);
  }
}

TEST(BulkRecords, TheSessionTableByItsColumns) {
  const std::vector<std::string> header = BulkSessionHeader(300, -3e-6f, "01-15-2026", "09:00:25");
  ASSERT_EQ(header.size(), 4u);
  EXPECT_EQ(header[0],
            "Field :  300 A/m         Holder :-3.000E-06  Date : 01-15-2026 Time : 09:00:25");
  EXPECT_EQ(header[1], "");
  EXPECT_EQ(header[2], "  N      Specimen        Bulk");
  EXPECT_EQ(header[3], "");
  // The holder's text starts in column 26 whatever the field's width.
  EXPECT_EQ(BulkSessionHeader(2, 0, "d", "t")[0].substr(0, 33),
            "Field :  2 A/m           Holder :");

  // 1000 does not fit the three places of the number and is marked with %, as PRINT USING does;
  // the name still starts in column 10.
  struct Case {
    int number;
    const char* name;
    float bulk;
    const char* line;
  } cases[] = {
      {1, "A1", 1.02e-3f, "  1      A1            1.020E-03"},
      {12, "AVERYLONGSPE", -4.5e-6f, " 12      AVERYLONGSPE -4.500E-06"},
      {999, "09:15:02", 0, "999      09:15:02      0.000E+00"},
      {1000, "B", 1e-3f, "%1000    B             1.000E-03"},
      // A name is never wider than its column.
      {2, "ABCDEFGHIJKLMNOP", 1e-3f, "  2      ABCDEFGHIJKL  1.000E-03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BulkSessionLine(c.number, c.name, c.bulk), c.line) << c.number;
  }
}

TEST(BulkRecords, TheSeriesEntryIsTheNoteTheTableAndThreeEmptyLines) {
  const std::vector<std::string> table = {"head", "", "cols", "", "  1      A1  x"};
  EXPECT_EQ(BulkResultEntry("my note", table),
            "my note\r\n\r\nhead\r\n\r\ncols\r\n\r\n  1      A1  x\r\n\r\n\r\n\r\n");
  // With neither note nor table five line ends remain: the note's own, the empty line behind it
  // and the three at the end.
  EXPECT_EQ(BulkResultEntry("", {}), "\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(CutNote(std::string(80, 'n'), kBulkNoteLength), std::string(68, 'n'));
  EXPECT_EQ(CutNote("short", kCurveNoteLength), "short");
}

TEST(BulkRecords, TheCurveEntryLeavesOutEveryZeroAndPrintsTheTablesFields) {
  core::CalibrationTable table;
  // Moved off the nominal fields, so that printing the nominal value would fail. 300.25 is an
  // exact tie at one decimal, and the expected 300.2 has it rounded to the even digit.
  for (int step = 1; step <= core::kFieldSteps; ++step)
    table[step].field = core::NominalField(step) + 0.25f;
  table[1].field = 2.3f;
  table[1].khCurveValue = 1.0207e-3f;
  table[2].khCurveValue = 0;  // left out
  table[3].khCurveValue = -2.5e-5f;
  table[18].khCurveValue = 123.45f;
  table[21].field = 455.25f;
  // Tiny but not zero: it must still be printed, so the test for leaving a step out allows no
  // tolerance.
  table[21].khCurveValue = 1e-12f;
  EXPECT_EQ(KHCurveEntry("01-15-2026", "09:05:28", "curve", table),
            "01-15-2026 09:05:28  curve\r\n"
            "\r\n"
            " H[A/m]      Bulk(H)     \r\n"
            "    2.3    1.0207E-03\r\n"
            "    6.2   -2.5000E-05\r\n"
            "  300.2    1.2345E+02\r\n"
            "  455.2    1.0000E-12\r\n"
            "\r\n\r\n\r\n");
  // Nothing measured: the head alone.
  EXPECT_EQ(KHCurveEntry("d", "t", "", core::CalibrationTable{}),
            "d t  \r\n\r\n H[A/m]      Bulk(H)     \r\n\r\n\r\n\r\n");
}

TEST(BulkRecords, TheCurveOnTheScreenInTwoColumns) {
  EXPECT_EQ(KHCurveScreenLine(2, 1.0193e-3f), "      2      1.0193E-03");
  EXPECT_EQ(KHCurveScreenLine(450, 0), "    450      0.0000E+00");
  struct Case {
    int step;
    int row;
    int column;
  } cases[] = {{1, 5, 10}, {5, 9, 10}, {6, 10, 10}, {14, 18, 10}, {15, 5, 44}, {21, 11, 44}};
  // Steps 1 to 14 fill rows 5 to 18 at column 10; step 15 starts again in row 5 at column 44.
  for (const Case& c : cases) {
    const ScreenPlace place = KHCurvePlace(c.step);
    EXPECT_EQ(place.row, c.row) << c.step;
    EXPECT_EQ(place.column, c.column) << c.step;
  }
}

}  // namespace
}  // namespace anisotropy
