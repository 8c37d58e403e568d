#include "platform/basic_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/runtime_error.h"

namespace platform {
namespace {

// Expected texts below are worked out by hand from the number rules: 7 significant digits of the
// single's exact binary value, blank or minus in front, no "0" before the point, exponent form
// outside 1E-05 .. 1E+07 or when the digits would run past the 7th place after the point.

struct GeneralCase {
  float value;
  const char* text;
};

TEST(GeneralNumberForm, SinglesAsTheProgramsPrintThem) {
  const GeneralCase cases[] = {
      {300.0f, " 300"},
      {-20.0f, "-20"},
      {0.5f, " .5"},
      {-0.25f, "-.25"},
      {0.000001f, " 1E-06"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {1000000.0f, " 1000000"},
      {9999999.0f, " 9999999"},
      {0.1f, " .1"},
      {1.0f / 3.0f, " .3333333"},
      {2.0f / 3.0f, " .6666667"},
      {-1.5E-06f, "-1.5E-06"},
      {3e38f, " 3E+38"},
      {1.5e-20f, " 1.5E-20"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.5f, " 1.5"},
      {123.4567f, " 123.4567"},
      {0.001234f, " .001234"},
      {0.00001f, " .00001"},
      {0.0000123f, " .0000123"},
      {0.00001234f, " 1.234E-05"},
      {0.1234567f, " .1234567"},
      {0.01234567f, " 1.234567E-02"},
      {1e-7f, " 1E-07"},
      {16777216.0f, " 1.677722E+07"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
      // 12345665 is exact in a single; its 8th digit is an exact half, rounded to the even 6.
      {12345665.0f, " 1.234566E+07"},
      {std::numeric_limits<float>::quiet_NaN(), " NaN"},
      {std::numeric_limits<float>::infinity(), " Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const GeneralCase& c : cases) {
    EXPECT_EQ(NumberString(c.value), c.text) << "value " << c.value;
    EXPECT_EQ(PrintedNumber(c.value), std::string(c.text) + " ") << "value " << c.value;
  }
}

TEST(GeneralNumberForm, Integers) {
  EXPECT_EQ(NumberString(5), " 5");
  EXPECT_EQ(NumberString(-12), "-12");
  EXPECT_EQ(NumberString(0), " 0");
  EXPECT_EQ(NumberString(static_cast<std::int16_t>(-32768)), "-32768");
  EXPECT_EQ(NumberString(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(PrintedNumber(2), " 2 ");
  EXPECT_EQ(PrintedNumber(-7), "-7 ");
}

// A value with up to 6 significant digits, written and read again, is the same single (settings
// records depend on it).
TEST(GeneralNumberForm, ReadsBackToTheSameSingle) {
  for (float v :
       {300.0f, -20.0f, 0.5f, 1e-6f, -1.5e-6f, 3e38f, 1.5e-20f, 0.0001234f, 1.0002f, 123456.0f}) {
    const float back = static_cast<float>(Val(NumberString(v)));
    EXPECT_EQ(back, v) << NumberString(v);
  }
}

struct MaskCase {
  const char* mask;
  std::vector<double> values;
  const char* text;
};

TEST(FormatUsing, NumericFields) {
  const MaskCase cases[] = {
      // A "0" stands before the point only when a position is free for it.
      {"##.##", {0.5}, " 0.50"},
      {"#.##", {0.5}, "0.50"},
      {".##", {0.5}, ".50"},
      {"##.##", {-0.5}, "-0.50"},
      {"#.##", {-0.5}, "-.50"},
      {"###", {300}, "300"},
      {"###", {0.4}, "  0"},
      {"####.####", {-3.25}, "  -3.2500"},
      {"#####.##", {12.345678}, "   12.35"},
      {"#.###", {0}, "0.000"},
      {"######.##", {0}, "     0.00"},
      {"###########", {0}, "          0"},
      {"###.", {12}, " 12."},
      {"####.#", {-192.3f}, "-192.3"},
      // A negative value that rounds to zero keeps its sign.
      {"####.#", {-0.04}, "  -0.0"},
      // Too wide: in full, with the mask's decimals, after a "%".
      {"##.##", {123.456}, "%123.46"},
      {"##.##", {99.999}, "%100.00"},
      {"##", {-12}, "%-12"},
      {"####.#", {-1234.5}, "%-1234.5"},
      {".##", {1.5}, "%1.50"},
      {".##", {-0.5}, "%-.50"},
      {"#", {-0.3}, "%-0"},
      {"####", {123456789.0f}, "%123456792"},
      {"####.#", {3e38f}, "%3E+38"},
      {"####.#", {-3e38f}, "%-3E+38"},
      {"#", {1e15}, "%1000000000000000"},
      {"####.#", {std::nan("")}, "%NaN"},
      {"####.#", {std::numeric_limits<double>::infinity()}, "%Inf"},
      {"####.#", {-std::numeric_limits<double>::infinity()}, "%-Inf"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(FormatUsing(c.mask, c.values), c.text) << "mask \"" << c.mask << "\"";
  }
}

TEST(FormatUsing, ExactHalvesOfTheBinaryValueRoundToEven) {
  EXPECT_EQ(FormatUsing("#", 2.5), "2");
  EXPECT_EQ(FormatUsing("#", 3.5), "4");
  EXPECT_EQ(FormatUsing("###", -2.5), " -2");
  EXPECT_EQ(FormatUsing("###", 0.5), "  0");
  EXPECT_EQ(FormatUsing("###", 1.5), "  2");
  EXPECT_EQ(FormatUsing("#.#", 0.25), "0.2");
  EXPECT_EQ(FormatUsing("#.#", 0.75), "0.8");
  // Not halves in binary: 0.35 as a single lies below .35, 1.005 as a double below 1.005.
  EXPECT_EQ(FormatUsing("#.#", 0.35f), "0.3");
  EXPECT_EQ(FormatUsing("#.##", 1.005), "1.00");
  // The single nearest 2.675 lies below it.
  EXPECT_EQ(FormatUsing("#.##", 2.675f), "2.67");
}

TEST(FormatUsing, ExponentFields) {
  const MaskCase cases[] = {
      {"##.####^^^^", {0.0012345}, " 1.2345E-03"},
      {" ##.####^^^^", {0.0012345}, "  1.2345E-03"},
      {"##.####^^^^", {-3.21e-5}, "-3.2100E-05"},
      {"##.####^^^^", {0}, " 0.0000E+00"},
      {"##.####^^^^", {1.5e-20f}, " 1.5000E-20"},
      {"##.####^^^^", {3e38f}, " 3.0000E+38"},
      {"##.####^^^^", {1}, " 1.0000E+00"},
      {"##.##^^^^", {234.56}, " 2.35E+02"},
      // Rounding carries into the exponent.
      {"##.####^^^^", {99999.5}, " 1.0000E+05"},
      {"##.####^^^^", {9.99996}, " 1.0000E+01"},
      // Two positions before the point: the sign and one more digit; 1234.5 is an exact half.
      {"###.##^^^^", {1234.5}, " 12.34E+02"},
      {"###.##^^^^", {-1234.6}, "-12.35E+02"},
      {".####^^^^", {888888}, ".8889E+06"},
      {".####^^^^", {-888888}, "%-.8889E+06"},
      {"##.##^^^^", {1e-120}, "%1.00E-120"},
      {"##.####^^^^", {std::nan("")}, "%NaN"},
      {"##.####^^^^", {-std::numeric_limits<double>::infinity()}, "%-Inf"},
  };
  for (const MaskCase& c : cases) {
    EXPECT_EQ(FormatUsing(c.mask, c.values), c.text) << "mask \"" << c.mask << "\"";
  }
}

TEST(FormatUsing, LiteralTextAndSeveralValues) {
  EXPECT_EQ(FormatUsing("  ### A/m    ", 300), "  300 A/m    ");
  EXPECT_EQ(FormatUsing("  ### A/m    ", 2), "    2 A/m    ");
  EXPECT_EQ(FormatUsing("###.# [ms]", 9.0 * 1234 / 1000), " 11.1 [ms]");
  EXPECT_EQ(FormatUsing(" ###", 90), "  90");
  EXPECT_EQ(FormatUsing("/ ###", 150), "/ 150");
  EXPECT_EQ(FormatUsing("###     ###", 12, 3), " 12       3");
  EXPECT_EQ(FormatUsing("###  #####.#", 8, 2.0f), "  8      2.0");
  EXPECT_EQ(FormatUsing("#####.#   ##.####^^^^", 20, 0.0012345), "   20.0    1.2345E-03");
  EXPECT_EQ(FormatUsing("  #####     ##.####^^^^", 4, -2.5e-7), "      4     -2.5000E-07");
  EXPECT_EQ(FormatUsing("(###).", 12), "( 12).");
  // More values than fields: the mask starts again, literal text and all.
  EXPECT_EQ(FormatUsing("##", 1, 2, 3), " 1 2 3");
  EXPECT_EQ(FormatUsing("### A/m", 2, 10), "  2 A/m 10 A/m");
  EXPECT_EQ(FormatUsing("x##y", 1, 2), "x 1yx 2y");
  // Fewer values than fields: the text stops before the first unused field.
  EXPECT_EQ(FormatUsing("###  #####.#", 5), "  5  ");
  EXPECT_EQ(FormatUsing("##", std::span<const double>()), "");
  EXPECT_EQ(FormatUsing("ab ##", std::span<const double>()), "ab ");
}

TEST(FormatUsing, TemperatureCurveLines) {
  const char* mask =
      "####.# ######.# ######.## #.### ########### ######## ######## ###### ########";
  const char* sixth =
      "####.# ######.# ######.## #.### ########### ######## ######## ###### ####/###";
  const std::string line = FormatUsing(mask, 23.4f, 1234.56f, 0, 0, 0, 0, 0, 60, 0);
  EXPECT_EQ(line, "  23.4   1234.6      0.00 0.000           0        0        0     60        0");
  EXPECT_EQ(line.size(), 77u);
  EXPECT_EQ(FormatUsing(sixth, -192.3f, 12.25f, 0, 0, 0, 0, 0, 3600, 0, 300),
            "-192.3     12.2      0.00 0.000           0        0        0   3600    0/300");
  // A too-wide susceptibility lengthens the line.
  EXPECT_EQ(FormatUsing(mask, 23.4f, 12345678.0, 0, 0, 0, 0, 0, 60, 0),
            "  23.4 %12345678.0      0.00 0.000           0        0        0     60        0");
}

TEST(FormatUsing, MaskWithoutAFieldIsAnIllegalFunctionCall) {
  try {
    FormatUsing("A/m", 1);
    FAIL() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.code(), ErrorCode::kIllegalFunctionCall);
  }
}

TEST(Val, ReadsAsMuchOfANumberAsThereIs) {
  EXPECT_DOUBLE_EQ(Val("3.5D-03"), 0.0035);
  EXPECT_DOUBLE_EQ(Val("3.5d-03"), 0.0035);
  EXPECT_DOUBLE_EQ(Val("1.5e3"), 1500);
  EXPECT_DOUBLE_EQ(Val("2D2"), 200);
  EXPECT_EQ(Val("300,ETALB"), 300);
  EXPECT_EQ(Val(" 300                     ETALB"), 300);
  EXPECT_DOUBLE_EQ(Val("  -1.5E-06"), -1.5e-06);
  EXPECT_EQ(Val("+7"), 7);
  EXPECT_EQ(Val(".5"), 0.5);
  EXPECT_EQ(Val("5."), 5);
  EXPECT_EQ(Val("0.1"), 0.1);
  EXPECT_EQ(Val("\t42\n"), 42);
  // Blanks inside are skipped.
  EXPECT_EQ(Val("1 2 3"), 123);
  EXPECT_EQ(Val("- 5"), -5);
  // It stops at the first character that cannot continue the number.
  EXPECT_EQ(Val("12abc"), 12);
  EXPECT_DOUBLE_EQ(Val("1.2.3"), 1.2);
  EXPECT_EQ(Val("1E"), 1);
  EXPECT_EQ(Val("1E+"), 1);
  EXPECT_EQ(Val("7-3"), 7);
  // No digits: 0.
  EXPECT_EQ(Val(""), 0);
  EXPECT_EQ(Val("abc"), 0);
  EXPECT_EQ(Val("."), 0);
  EXPECT_EQ(Val("-"), 0);
  EXPECT_EQ(Val("E5"), 0);
  // Beyond the double range.
  EXPECT_EQ(Val("1E400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(Val("-1E400"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Val("1E-400"), 0);
  EXPECT_EQ(Val("1E99999999999999"), std::numeric_limits<double>::infinity());
}

TEST(Val, CompleteNumbers) {
  EXPECT_TRUE(IsCompleteNumber(" 12 "));
  EXPECT_TRUE(IsCompleteNumber("-.5"));
  EXPECT_TRUE(IsCompleteNumber("3.D2"));
  EXPECT_TRUE(IsCompleteNumber("+1.5E-06"));
  EXPECT_FALSE(IsCompleteNumber("12a"));
  EXPECT_FALSE(IsCompleteNumber("1 2"));
  EXPECT_FALSE(IsCompleteNumber(""));
  EXPECT_FALSE(IsCompleteNumber("1E"));
  EXPECT_FALSE(IsCompleteNumber("."));
  EXPECT_FALSE(IsCompleteNumber("--1"));
}

// What a settings, calibration or parameter file may hold where a number belongs, and whether a
// single can take it.
TEST(NumberItemValue, RefusesWhatNoSingleHolds) {
  const float largest = std::numeric_limits<float>::max();
  const std::pair<const char*, float> accepted[] = {
      {" 300", 300},
      {"-1.5E-06", -1.5e-06f},
      {"3.5D-03", 0.0035f},
      {"", 0},
      {"3.4028235E38", largest},
      {"-3.4028235E38", -largest},  // rounds to the largest single
      {"1E-50", 0},
      {"+.5 ", 0.5f}};
  for (const auto& [item, value] : accepted) {
    const std::optional<float> v = NumberItemValue(item);
    ASSERT_TRUE(v) << item;
    EXPECT_EQ(*v, value) << item;
  }
  for (const char* item :
       {" 1E39", "4.4E999", "-1E39", "3.4028236E38", "1E99999999999999", "12a", "1 2", "E5", "."}) {
    EXPECT_FALSE(NumberItemValue(item)) << item;
  }
}

TEST(SingleFromDouble, RoundsWithinTheRangeAndRefusesBeyondIt) {
  const double largest = std::numeric_limits<float>::max();
  EXPECT_EQ(SingleFromDouble(0.1), 0.1f);
  EXPECT_EQ(SingleFromDouble(largest), std::numeric_limits<float>::max());
  // Just short of half a unit in the last place above the largest single still rounds to it;
  // the exact half rounds to the even neighbour, which is the infinity.
  EXPECT_EQ(SingleFromDouble(largest + 0x1p102), std::numeric_limits<float>::max());
  EXPECT_FALSE(SingleFromDouble(largest + 0x1p103));
  EXPECT_FALSE(SingleFromDouble(-largest - 0x1p103));
  EXPECT_FALSE(SingleFromDouble(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(SingleFromDouble(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Int16FromNumber, RoundsHalvesToEvenAndRefusesOverflow) {
  const std::pair<double, int> accepted[] = {{2.5, 2},          {3.5, 4},           {-2.5, -2},
                                             {32767.49, 32767}, {-32768.5, -32768}, {0.49, 0}};
  for (const auto& [value, integer] : accepted) {
    ASSERT_TRUE(Int16FromNumber(value)) << value;
    EXPECT_EQ(*Int16FromNumber(value), integer) << value;
  }
  for (double value : {32767.5, -32769.0, 1e30, -3.4e38, std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(Int16FromNumber(value)) << value;
  }
}

using Kind = InputItemKind;

TEST(ParseInputLine, NumbersAndCounts) {
  auto one = ParseInputLine(" 42 ", {Kind::kNumber});
  ASSERT_TRUE(one);
  EXPECT_EQ((*one)[0].number, 42);

  auto two = ParseInputLine("10, -2.5E-01", {Kind::kNumber, Kind::kNumber});
  ASSERT_TRUE(two);
  EXPECT_EQ((*two)[0].number, 10);
  EXPECT_EQ((*two)[1].number, -0.25);

  auto tiny = ParseInputLine("1.5D-3", {Kind::kNumber});
  ASSERT_TRUE(tiny);
  EXPECT_EQ((*tiny)[0].number, static_cast<double>(0.0015f));

  // The value is held as a single.
  auto tenth = ParseInputLine("0.1", {Kind::kNumber});
  ASSERT_TRUE(tenth);
  EXPECT_EQ((*tenth)[0].number, static_cast<double>(0.1f));

  // An empty item between commas is 0.
  auto gap = ParseInputLine(",5", {Kind::kNumber, Kind::kNumber});
  ASSERT_TRUE(gap);
  EXPECT_EQ((*gap)[0].number, 0);
  EXPECT_EQ((*gap)[1].number, 5);

  // A typed number no single holds is asked again, as the old runtime's "Overflow" was.
  const char* refused[] = {"4x",   "abc",   "1 2",          "\"5\"", "1E50",
                           "1e39", "-1E39", "3.4028236E38", "1E",    "1;2"};
  for (const char* line : refused) {
    EXPECT_FALSE(ParseInputLine(line, {Kind::kNumber})) << line;
  }
  EXPECT_FALSE(ParseInputLine("10", {Kind::kNumber, Kind::kNumber}));     // too few
  EXPECT_FALSE(ParseInputLine("1,2,3", {Kind::kNumber, Kind::kNumber}));  // too many
  EXPECT_FALSE(ParseInputLine("1,2,", {Kind::kNumber, Kind::kNumber}));   // one more, empty
  EXPECT_FALSE(ParseInputLine("10 20", {Kind::kNumber, Kind::kNumber}));  // blank is no comma
  EXPECT_TRUE(ParseInputLine("3.4E38", {Kind::kNumber}));
}

TEST(ParseInputLine, EmptyAnswers) {
  for (const char* line : {"", "   "}) {
    auto single = ParseInputLine(line, {Kind::kNumber});
    ASSERT_TRUE(single) << '"' << line << '"';
    EXPECT_EQ((*single)[0].number, 0);
    auto mixed = ParseInputLine(line, {Kind::kText, Kind::kNumber, Kind::kNumber});
    ASSERT_TRUE(mixed);
    EXPECT_EQ((*mixed)[0].text, "");
    EXPECT_EQ((*mixed)[1].number, 0);
    EXPECT_EQ((*mixed)[2].number, 0);
  }
}

TEST(ParseInputLine, Integers) {
  const std::pair<const char*, double> accepted[] = {
      {"2.5", 2}, {"3.5", 4}, {"-2.5", -2}, {"-32768", -32768}, {"32767.4", 32767}, {"7", 7}};
  for (const auto& [line, value] : accepted) {
    auto items = ParseInputLine(line, {Kind::kInteger});
    ASSERT_TRUE(items) << line;
    EXPECT_EQ((*items)[0].number, value) << line;
  }
  EXPECT_FALSE(ParseInputLine("40000", {Kind::kInteger}));
  EXPECT_FALSE(ParseInputLine("32767.5", {Kind::kInteger}));
  EXPECT_FALSE(ParseInputLine("-32769", {Kind::kInteger}));
}

TEST(ParseInputLine, TextItems) {
  auto code = ParseInputLine(
      "ab, 1, 2, 3, 4", {Kind::kText, Kind::kNumber, Kind::kNumber, Kind::kNumber, Kind::kNumber});
  ASSERT_TRUE(code);
  EXPECT_EQ((*code)[0].text, "ab");
  EXPECT_EQ((*code)[4].number, 4);

  auto emptyCode = ParseInputLine(
      ",10,20,30,40", {Kind::kText, Kind::kNumber, Kind::kNumber, Kind::kNumber, Kind::kNumber});
  ASSERT_TRUE(emptyCode);
  EXPECT_EQ((*emptyCode)[0].text, "");
  EXPECT_EQ((*emptyCode)[1].number, 10);

  auto quoted = ParseInputLine(" \"a,b\" , 5", {Kind::kText, Kind::kNumber});
  ASSERT_TRUE(quoted);
  EXPECT_EQ((*quoted)[0].text, "a,b");
  EXPECT_EQ((*quoted)[1].number, 5);

  auto trimmed = ParseInputLine("  hello world  ", {Kind::kText});
  ASSERT_TRUE(trimmed);
  EXPECT_EQ((*trimmed)[0].text, "hello world");

  auto padded = ParseInputLine("\"  padded  \"", {Kind::kText});
  ASSERT_TRUE(padded);
  EXPECT_EQ((*padded)[0].text, "  padded  ");

  auto open = ParseInputLine("\"open, end", {Kind::kText});
  ASSERT_TRUE(open);
  EXPECT_EQ((*open)[0].text, "open, end");

  auto inner = ParseInputLine("ab\"c", {Kind::kText});
  ASSERT_TRUE(inner);
  EXPECT_EQ((*inner)[0].text, "ab\"c");

  EXPECT_FALSE(ParseInputLine("\"ab\"x, 5", {Kind::kText, Kind::kNumber}));
  EXPECT_FALSE(ParseInputLine("a,b", {Kind::kText}));
  EXPECT_FALSE(ParseInputLine("12, A", {Kind::kNumber, Kind::kNumber}));
}

TEST(FitToWidth, CutOrPadded) {
  EXPECT_EQ(FitToWidth("ABCDEFGHIJKLMNOPQR", 16), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(FitToWidth("AB", 4), "AB  ");
  EXPECT_EQ(FitToWidth("", 3), "   ");
  EXPECT_EQ(FitToWidth("ABC", 0), "");
}

}  // namespace
}  // namespace platform
