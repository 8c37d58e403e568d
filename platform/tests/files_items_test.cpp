// The item rules of INPUT # over bytes in memory: what a settings record and a calibration row
// are cut into.

#include "platform/files_items.h"

#include <gtest/gtest.h>

#include "platform/basic_text.h"

namespace platform {
namespace {

std::optional<double> Number(TextCursor& c) {
  auto item = ScanItem(c, ItemKind::kNumber);
  if (!item) return std::nullopt;
  return Val(*item);
}

TEST(ScanItem, SettingsRecordBuffer) {
  // Value 300 and label ETALB as the settings writer lays them into one 50-byte record.
  const std::string record =
      " 300" + std::string(21, ' ') + "ETALB" + std::string(17, ' ') + "|\r\n";
  ASSERT_EQ(record.size(), 50u);
  TextCursor reader(record);
  EXPECT_EQ(Number(reader), 300);
  EXPECT_EQ(ScanItem(reader, ItemKind::kText), "ETALB" + std::string(17, ' ') + "|");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(ScanItem(reader, ItemKind::kText), std::nullopt);

  TextCursor exponent(" 1.5E-06                 HOLDER                |\r\n");
  EXPECT_EQ(Number(exponent), 1.5e-06);
}

TEST(ScanItem, CalibrationRows) {
  const std::string rows = "  8      2.0    1.02345 F\r\n  9      4.0    1.00000 U\r\n";
  TextCursor reader(rows);
  EXPECT_EQ(Number(reader), 8);
  EXPECT_EQ(Number(reader), 2);
  EXPECT_EQ(Number(reader), 1.02345);
  EXPECT_EQ(ScanItem(reader, ItemKind::kText), "F");
  EXPECT_EQ(Number(reader), 9);
  EXPECT_EQ(Number(reader), 4);
  EXPECT_EQ(Number(reader), 1);
  EXPECT_EQ(ScanItem(reader, ItemKind::kText), "U");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(Number(reader), std::nullopt);
}

TEST(ScanItem, CommasQuotesAndLineEnds) {
  TextCursor numbers("1,2\r\n3 , 4\n5");
  for (double expected : {1, 2, 3, 4, 5}) EXPECT_EQ(Number(numbers), expected);
  EXPECT_EQ(Number(numbers), std::nullopt);

  TextCursor texts("\"a,b\" , next  \r\n  last,x");
  EXPECT_EQ(ScanItem(texts, ItemKind::kText), "a,b");
  EXPECT_EQ(ScanItem(texts, ItemKind::kText), "next  ");
  EXPECT_EQ(ScanItem(texts, ItemKind::kText), "last");
  EXPECT_EQ(ScanItem(texts, ItemKind::kText), "x");
  EXPECT_TRUE(texts.atEnd());

  TextCursor word("ETALB 5");
  EXPECT_EQ(Number(word), 0);  // not a number: 0
  EXPECT_EQ(Number(word), 5);
}

}  // namespace
}  // namespace platform
