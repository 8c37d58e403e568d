// What a settings value may be: the ends of a range, whole numbers rounded as the programs round
// them, an end that another record sets, and the words the operator reads.

#include "core/setting_range.h"

#include <gtest/gtest.h>

namespace core {
namespace {

// A range is resolved before it is asked: ResolveRange turns an end that depends on another record
// into a plain number, and Admits then tests the value against the result.
TEST(SettingRange, ValuesAtEachEndAndJustBeyond) {
  struct Case {
    const char* what;
    Range range;
    // Empty for ranges that depend on no other record.
    std::optional<float> limit;  // what the record of the range's limit holds
    float value;
    bool admitted;
  };
  // Rounding comes before the comparison, so 4.5 becomes 4 and passes 1 to 4, while 32767.5
  // becomes 32768 and fails. The limit itself isn't rounded first: 7.555 x 100 gives 755.5, which
  // admits 755 and refuses 756. The range's own high end still holds, so a limit of 700 leaves 100
  // as the highest value.
  const Case cases[] = {
      {"above 0: the least single above 0", AboveZero(), {}, 1e-45f, true},
      {"above 0: 0", AboveZero(), {}, 0.0f, false},
      {"above 0: -0", AboveZero(), {}, -0.0f, false},
      {"any: the largest single", AnyValue(), {}, 3.4e38f, true},
      {"any: an infinity", AnyValue(), {}, kNoEnd, false},
      {"between: the low end", Between(0.5f, 327.67f), {}, 0.5f, true},
      {"between: below it", Between(0.5f, 327.67f), {}, 0.49f, false},
      {"between: the high end", Between(0.5f, 327.67f), {}, 327.67f, true},
      {"between: above it", Between(0.5f, 327.67f), {}, 327.68f, false},
      // Whole numbers are tested as the program rounds them: halves to the even one.
      {"1 to 4: 0.5 rounds to 0", WholeBetween(1, 4), {}, 0.5f, false},
      {"1 to 4: 0.51 rounds to 1", WholeBetween(1, 4), {}, 0.51f, true},
      {"1 to 4: 4.5 rounds to 4", WholeBetween(1, 4), {}, 4.5f, true},
      {"1 to 4: 4.51 rounds to 5", WholeBetween(1, 4), {}, 4.51f, false},
      {"16 bits: 32767", Whole16(), {}, 32767.0f, true},
      {"16 bits: 32767.5 rounds beyond", Whole16(), {}, 32767.5f, false},
      {"16 bits: -32768", Whole16(), {}, -32768.0f, true},
      {"16 bits: -32769", Whole16(), {}, -32769.0f, false},
      {"16 bits: 1E30", Whole16(), {}, 1e30f, false},
      // An end from another record: at most 100 times it, or below it.
      {"at most 8 x 100: 800", WholeBetween(50, 32767).AtMostRecord(15, 100), 8.0f, 800.0f, true},
      {"at most 8 x 100: 801", WholeBetween(50, 32767).AtMostRecord(15, 100), 8.0f, 801.0f, false},
      {"at most 7.555 x 100: 755", WholeBetween(50, 32767).AtMostRecord(15, 100), 7.555f, 755.0f,
       true},
      {"at most 7.555 x 100: 756", WholeBetween(50, 32767).AtMostRecord(15, 100), 7.555f, 756.0f,
       false},
      {"a limit above the high end does not widen it", WholeBetween(40, 100).BelowRecord(4), 700.0f,
       101.0f, false},
      {"below 80: 79", WholeBetween(40, 100).BelowRecord(4), 80.0f, 79.0f, true},
      {"below 80: 80", WholeBetween(40, 100).BelowRecord(4), 80.0f, 80.0f, false},
      {"below 80: 79.5 rounds to 80", WholeBetween(40, 100).BelowRecord(4), 80.0f, 79.5f, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Admits(ResolveRange(c.range, c.limit), c.value), c.admitted) << c.what;
  }
}

// The words come from the resolved range, so the operator reads the end that applies now, not a
// reference to another record.
TEST(SettingRange, TheRangeInTheOperatorsWords) {
  struct Case {
    Range range;
    std::optional<float> limit;
    const char* text;
  };
  // A whole range below 80 is written with its last admitted number, 79. An infinite end is left
  // out of the words, and a fraction has no zero before its point.
  const Case cases[] = {
      {AboveZero(), {}, "above 0"},
      {WholeBetween(1, 4), {}, "1 to 4"},
      {WholeBetween(-10, 40), {}, "-10 to 40"},
      {Whole16(), {}, "-32768 to 32767"},
      {Between(0.5f, 327.67f), {}, ".5 to 327.67"},
      {WholeBetween(50, 32767).AtMostRecord(15, 100), 8.0f, "50 to 800"},
      {WholeBetween(40, 100).BelowRecord(4), 80.0f, "40 to 79"},
      {WholeBetween(40, 100).BelowRecord(4), 700.0f, "40 to 100"},
      {Between(-kNoEnd, 5), {}, "at most 5"},
      {AnyValue(), {}, "any number"},
  };
  for (const Case& c : cases) EXPECT_EQ(AllowedText(ResolveRange(c.range, c.limit)), c.text);
}

TEST(SettingRange, TheRefusalNamesTheRecordItsValueAndItsRange) {
  const SettingSpec port{1, "COM PORT", WholeBetween(1, 4)};
  // 4.4 rounds to 4 and is admitted, so there is no refusal. 4.6 rounds to 5 and is refused, yet
  // the line shows the value as it was given, 4.6.
  EXPECT_FALSE(RefusalOf(port, 4.4f));
  const std::optional<SettingRefusal> refused = RefusalOf(port, 4.6f);
  ASSERT_TRUE(refused);
  EXPECT_EQ(RefusalLine(*refused), "Record 1  COM PORT : 4.6   allowed range : 1 to 4");
  // The minus sign stands where a positive number has a space, so only one character separates the
  // colon from the digits.
  EXPECT_EQ(RefusalLine({5, "ACT VOL", -2, "above 0"}),
            "Record 5  ACT VOL :-2   allowed range : above 0");
  // A very small value is written with an exponent of two digits.
  EXPECT_EQ(RefusalLine({15, "TEMPMAX LIMIT / 100", 1.5e-7f, ".5 to 327.67"}),
            "Record 15  TEMPMAX LIMIT / 100 : 1.5E-07   allowed range : .5 to 327.67");
}

}  // namespace
}  // namespace core
