/*
 * Checks the anisotropy factor functions against a second evaluation in double precision and
 * against fixed texts and printed lines. Catalogue() holds one formula per factor; Expected()
 * prepares the principal values, runs a formula through the throwing helpers and turns a failure
 * into an empty optional, which the tests match with kFactorFailed. The remaining tests go
 * outwards from there: special inputs, the eight-column number masks, the six-line block, and
 * finally the block as it arrives in the result file. Principal values are passed in descending
 * order throughout, and the sign tests in Expected() rely on that.
 */
#include "measurement_library/tzorf/factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "platform/tests/virtual_pc.h"

namespace measurement {
namespace {

// An independent evaluation of the catalogue in double precision, written from the formulas as
// the catalogue states them. A failing operation throws, and the factor counts as failed.
struct Failed {};

double Div(double a, double b) {
  // Only an exact zero fails. The specimen -0.5/-1/-2 gets there in factor 37: its working values
  // are 2/1/0.5, so k2^2-k1*k3 = 1-1 = 0.
  if (b == 0) throw Failed{};
  return a / b;
}
double Root(double x) {
  if (x < 0) throw Failed{};
  return std::sqrt(x);
}
double Log(double x) {
  if (x <= 0) throw Failed{};
  return std::log(x);
}
double Third(double x) {
  // Zero passes and gives 0; only a negative product fails, as with 1/0.5/-0.2, whose product is
  // -0.1.
  if (x < 0) throw Failed{};
  // The exponent is a seven-digit 1/3. The deviation from a true cube root is far below the 2e-6
  // tolerance of the comparison.
  return std::pow(x, 0.3333333);
}
double Sq(double x) {
  return x * x;
}

// k is the mean of k1 to k3, and n the mean of n1 to n3, the natural logarithms of the k values.
// The field order matters, because Expected() fills the struct by position.
struct Values {
  double k1, k2, k3, k;
  double n1, n2, n3, n;
};

struct Reference {
  int number;
  const char* text;
  // Selects the input of the formula: true passes the principal values as measured, false the
  // working values, which are mirrored for a negative specimen. No formula marked true reads n1 to
  // n, so these may stay 0 there.
  bool signedValues;
  std::function<double(const Values&)> formula;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Each text must match the library's character for character.
const std::vector<Reference>& Catalogue() {
  static const std::vector<Reference> table = {
      {1, "(15/2)[(k1-k)^2+(k2-k)^2+(k3-k)^2]/(3*k)^2", false,
       [](const Values& v) {
         return Div(7.5 * (Sq(v.k1 - v.k) + Sq(v.k2 - v.k) + Sq(v.k3 - v.k)), Sq(3 * v.k));
       }},
      {2, "exp{sqr[2((n1-n)^2+(n2-n)^2+(n3-n)^2)]}", false,
       [](const Values& v) {
         // The 1e-20 is absent from the text but decides an edge case: when all the logarithms are
         // equal, the sum is 0, the argument turns negative and Root() fails. Without it an
         // isotropic specimen would give exp(0) = 1 here and 0 in factor 3, and mixed values,
         // whose logarithms are all 0, would do the same.
         return std::exp(Root(2 * (Sq(v.n1 - v.n) + Sq(v.n2 - v.n) + Sq(v.n3 - v.n) - 1e-20)));
       }},
      {3, "sqr{2[(n1-n)^2+(n2-n)^2+(n3-n)^2]}", false,
       [](const Values& v) {
         return Root(2 * (Sq(v.n1 - v.n) + Sq(v.n2 - v.n) + Sq(v.n3 - v.n) - 1e-20));
       }},
      {4, "k1/k3", false, [](const Values& v) { return Div(v.k1, v.k3); }},
      {5, "ln(k1/k3)", false, [](const Values& v) { return Log(Div(v.k1, v.k3)); }},
      {6, "100(k1-k3)/k1", false, [](const Values& v) { return Div(100 * (v.k1 - v.k3), v.k1); }},
      {7, "(k1-k3)/k2", false, [](const Values& v) { return Div(v.k1 - v.k3, v.k2); }},
      {8, "(k1-k3)/k", false, [](const Values& v) { return Div(v.k1 - v.k3, v.k); }},
      {9, "k1/k2", false, [](const Values& v) { return Div(v.k1, v.k2); }},
      {10, "ln(k1/k2)", false, [](const Values& v) { return Log(Div(v.k1, v.k2)); }},
      {11, "(k1-k2)/k", false, [](const Values& v) { return Div(v.k1 - v.k2, v.k); }},
      {12, "2k1/(k2+k3)", false, [](const Values& v) { return Div(2 * v.k1, v.k2 + v.k3); }},
      {13, "k2/k3", false, [](const Values& v) { return Div(v.k2, v.k3); }},
      {14, "ln(k2/k3)", false, [](const Values& v) { return Log(Div(v.k2, v.k3)); }},
      {15, "(k1+k2)/(2k3)", false, [](const Values& v) { return Div(v.k1 + v.k2, 2 * v.k3); }},
      {16, "(k1+k3)/(2k2)", false, [](const Values& v) { return Div(v.k1 + v.k3, 2 * v.k2); }},
      {17, "2k2/(k1+k3)", false, [](const Values& v) { return Div(2 * v.k2, v.k1 + v.k3); }},
      {18, "1-k3/k2", false, [](const Values& v) { return 1 - Div(v.k3, v.k2); }},
      {19, "(2k1-k2-k3)/(k1-k3)", true,
       [](const Values& v) { return Div(2 * v.k1 - v.k2 - v.k3, v.k1 - v.k3); }},
      {20, "[(k1+k2)/2-k3]/k", false,
       [](const Values& v) { return Div((v.k1 + v.k2) / 2 - v.k3, v.k); }},
      {21, "(k2-k3)/k", false, [](const Values& v) { return Div(v.k2 - v.k3, v.k); }},
      {22, "k1/sqr(k2*k3)", false, [](const Values& v) { return Div(v.k1, Root(v.k2 * v.k3)); }},
      {23, "(k1*k3)/(k2^2)", false, [](const Values& v) { return Div(v.k1 * v.k3, Sq(v.k2)); }},
      {24, "(k1-k2)/[(k1+k2)/2-k3]", true,
       [](const Values& v) { return Div(v.k1 - v.k2, (v.k1 + v.k2) / 2 - v.k3); }},
      {25, "(k1-k2)/(k2-k3)", true, [](const Values& v) { return Div(v.k1 - v.k2, v.k2 - v.k3); }},
      {26, "(k2-k3)/(k1-k2)", true, [](const Values& v) { return Div(v.k2 - v.k3, v.k1 - v.k2); }},
      {27, "1/sin{sqr[(k2-k3)/(k1-k3)]}", true,
       [](const Values& v) { return Div(1, std::sin(Root(Div(v.k2 - v.k3, v.k1 - v.k3)))); }},
      {28, "(k2^2)/(k1*k3)", false, [](const Values& v) { return Div(Sq(v.k2), v.k1 * v.k3); }},
      {29, "k2(k1-k2)/[k1(k2-k3)]", false,
       [](const Values& v) { return Div(v.k2 * (v.k1 - v.k2), v.k1 * (v.k2 - v.k3)); }},
      {30, "(k2/k3-1)/(k1/k2-1)", true,
       [](const Values& v) { return Div(Div(v.k2, v.k3) - 1, Div(v.k1, v.k2) - 1); }},
      {31, "(2n2-n1-n3)/(n1-n3)", false,
       [](const Values& v) { return Div(2 * v.n2 - v.n1 - v.n3, v.n1 - v.n3); }},
      {32, "(2k2-k1-k3)/(k1-k3)", true,
       [](const Values& v) { return Div(2 * v.k2 - v.k1 - v.k3, v.k1 - v.k3); }},
      {33, "(k1+k2-2k3)/(k1-k2)", true,
       [](const Values& v) { return Div(v.k1 + v.k2 - 2 * v.k3, v.k1 - v.k2); }},
      {34, "sqr{[(k1-k)^2+(k2-k)^2+(k3-k)^2]/3}/k", true,
       [](const Values& v) {
         // The root is never negative, so the sign comes from k. For -0.5/-1/-2 the result is
         // about 0.624 / -1.167 = -0.535, where the working values would give +0.535.
         return Div(Root((Sq(v.k1 - v.k) + Sq(v.k2 - v.k) + Sq(v.k3 - v.k)) / 3), v.k);
       }},
      {35, "(k1*k2*k3)^(1/3)", false, [](const Values& v) { return Third(v.k1 * v.k2 * v.k3); }},
      {36, "k3(k1-k2)/[k1(k2-k3)]", false,
       [](const Values& v) { return Div(v.k3 * (v.k1 - v.k2), v.k1 * (v.k2 - v.k3)); }},
      {37, "k3(k1-k2)/(k2^2-k1*k3)", false,
       [](const Values& v) { return Div(v.k3 * (v.k1 - v.k2), Sq(v.k2) - v.k1 * v.k3); }},
      {38, "(k1-k2)(2k1-k2-k3)/[(k2-k3)(k1+k2-2k3)]", true,
       [](const Values& v) {
         // The denominator is a product, so the factor fails when either part is 0: k2 equal to
         // k3, or k1+k2 equal to 2k3.
         return Div((v.k1 - v.k2) * (2 * v.k1 - v.k2 - v.k3),
                    (v.k2 - v.k3) * (v.k1 + v.k2 - 2 * v.k3));
       }},
  };
  return table;
}

// Gives the value a factor should have, or nothing when it should fail. The arguments are single
// precision, like the library's input, and are widened only here, so both sides start from the
// same rounded numbers.
std::optional<double> Expected(const Reference& r, float k1f, float k2f, float k3f) {
  double k1 = k1f, k2 = k2f, k3 = k3f;
  Values v{};
  if (r.signedValues) {
    v = {k1, k2, k3, (k1 + k2 + k3) / 3, 0, 0, 0, 0};
  } else {
    // Testing k1 alone is enough, since it is the largest of the three.
    if (k1 < 0) {  // all negative: the mirrored values
      // Negating reverses the order, so the outer two also change places to keep the values
      // descending: -0.5/-1/-2 becomes 2/1/0.5. All three are read before any is overwritten.
      double a = -k3, b = -k2, c = -k1;
      k1 = a, k2 = b, k3 = c;
    }
    v = {k1, k2, k3, (k1 + k2 + k3) / 3, 0, 0, 0, 0};
    // With the smallest value above 0 all three logarithms exist. Otherwise, k3 = 0 included, n1
    // to n3 stay 0 and so does their mean.
    if (k3 > 0) {
      v.n1 = std::log(k1);
      v.n2 = std::log(k2);
      v.n3 = std::log(k3);
    }
    v.n = (v.n1 + v.n2 + v.n3) / 3;
  }
  try {
    double value = r.formula(v);
    // An infinity or a NaN counts as a failure just like a throw, which leaves the caller a single
    // failure case.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
  } catch (const Failed&) {
    return std::nullopt;
  }
}

struct PrincipalCase {
  float k1, k2, k3;
};

// The four specimens cover positive, negative, mixed and isotropic values; the last makes every
// difference of principal values 0 and so drives many denominators to 0.
TEST(AnisotropyFactors, EveryFactorAgreesWithTheDoublePrecisionEvaluation) {
  const PrincipalCase cases[] = {
      {1.2f, 1.0f, 0.8f}, {-0.5f, -1.0f, -2.0f}, {1.0f, 0.5f, -0.2f}, {1, 1, 1}};
  for (const PrincipalCase& c : cases) {
    PrincipalValueSet values = MakePrincipalValueSet(c.k1, c.k2, c.k3);
    for (const Reference& r : Catalogue()) {
      SCOPED_TRACE(::testing::Message()
                   << "factor " << r.number << " for " << c.k1 << "/" << c.k2 << "/" << c.k3);
      std::optional<double> expected = Expected(r, c.k1, c.k2, c.k3);
      float value = AnisotropyFactorValue(r.number, values);
      if (!expected) {
        EXPECT_EQ(value, kFactorFailed);
      } else {
        // The tolerance is relative above 1 and absolute below it: 33.333 may be off by about
        // 6.7e-5, 0.4 by 2e-6.
        EXPECT_NEAR(value, *expected, 2e-6 * std::max(1.0, std::fabs(*expected)));
      }
    }
  }
}

TEST(AnisotropyFactors, TextsAndValueKindsAreTheCatalogues) {
  std::array<std::string, 39> formulas = AnisotropyFactorFormulas();
  for (const Reference& r : Catalogue()) {
    EXPECT_EQ(AnisotropyFactorText(r.number), r.text);
    EXPECT_EQ(formulas[r.number - 1], r.text);
    EXPECT_EQ(AnisotropyFactorValues(r.number),
              r.signedValues ? FactorValues::kSigned : FactorValues::kWorking)
        << r.number;
  }
  // The 39th entry is a menu line and not a factor, which is why 39 has no text of its own below.
  EXPECT_EQ(formulas[38], "Return to new input of parameters !");
  EXPECT_EQ(AnisotropyFactorText(0), "");
  EXPECT_EQ(AnisotropyFactorText(39), "");
  EXPECT_EQ(kAnisotropyFactorLegend[3], "n3=ln(n3)");
}

TEST(AnisotropyFactors, UnknownNumbersAndArithmeticFailuresGiveOneE9) {
  PrincipalValueSet values = MakePrincipalValueSet(1.2f, 1.0f, 0.8f);
  // 0 and 39 lie just outside the valid range of 1 to 38, and 32767 is the largest 16-bit number.
  for (int number : {0, -1, 39, 45, 32767}) {
    EXPECT_EQ(AnisotropyFactorValue(number, values), 1e9f) << number;
  }
  // Overflow: a ratio beyond the single range fails rather than printing an infinity.
  PrincipalValueSet huge = MakePrincipalValueSet(3e38f, 1.0f, 1e-10f);
  EXPECT_EQ(AnisotropyFactorValue(4, huge), 1e9f);  // k1 / k3
  EXPECT_EQ(AnisotropyFactorValue(1, huge), 1e9f);  // squares overflow
  // A tiny k3 with a finite ratio stays a number.
  PrincipalValueSet tiny = MakePrincipalValueSet(1.0f, 1.0f, 1e-30f);
  // A genuine result may be larger than the 1e9 that marks a failure, so size alone does not tell
  // the two apart.
  EXPECT_FLOAT_EQ(AnisotropyFactorValue(4, tiny), 1e30f);
  // Not-a-number principal values (a failed eigen-analysis) never reach the page as numbers.
  PrincipalValueSet nan = MakePrincipalValueSet(NAN, 1.0f, 0.5f);
  for (const Reference& r : Catalogue()) {
    float v = AnisotropyFactorValue(r.number, nan);
    // Only finiteness is asked for: a formula that does not read k1, such as factor 13 = k2/k3,
    // can still have a real value.
    EXPECT_TRUE(std::isfinite(v)) << r.number;
  }
}

TEST(AnisotropyFactors, WorkingValuesMirrorANegativeSpecimen) {
  PrincipalValueSet v = MakePrincipalValueSet(-0.5f, -1.0f, -2.0f);
  EXPECT_EQ(v.working.k1, 2.0f);
  EXPECT_EQ(v.working.k2, 1.0f);
  EXPECT_EQ(v.working.k3, 0.5f);
  EXPECT_EQ(FormatFactorValue(AnisotropyFactorValue(4, v)), "   4.000");
  // Factor 19 takes the signed values: (2 x -0.5 + 1 + 2) / (-0.5 + 2) = 4/3, where the
  // working values would give 5/3.
  EXPECT_EQ(FormatFactorValue(AnisotropyFactorValue(19, v)), "   1.333");

  PrincipalValueSet mixed = MakePrincipalValueSet(1.0f, 0.5f, -0.2f);
  EXPECT_EQ(mixed.n1, 0);
  EXPECT_EQ(mixed.n3, 0);
  EXPECT_EQ(mixed.n, 0);
}

struct MaskCase {
  float value;
  const char* printed;
};

// Each result is eight characters wide. Values below 999 get three decimals, larger ones none, and
// those from a million up in size print as blanks, as does the failure value. The limits are not
// symmetric, since -999 still has decimals. The mask is chosen before rounding, so 998.9996 prints
// as 999.000.
TEST(AnisotropyFactors, ValuesPrintInTheirMasks) {
  const MaskCase cases[] = {
      {998.5f, " 998.500"}, {999.0f, "     999"}, {1500.0f, "    1500"},   {-999.0f, "-999.000"},
      {2e6f, "        "},   {-1e6f, "        "},  {999999.0f, "  999999"}, {-999999.0f, " -999999"},
      {1e9f, "        "},   {0.4f, "   0.400"},   {-0.0004f, "  -0.000"},  {998.9996f, " 999.000"},
  };
  for (const MaskCase& c : cases) EXPECT_EQ(FormatFactorValue(c.value), c.printed) << c.value;
}

// Builds a selection from pairs of factor number and column heading, in printing order. The list
// must fit the fixed arrays of FactorSelection; the longest one used here has eight entries.
FactorSelection Selection(std::initializer_list<std::pair<int, const char*>> entries) {
  FactorSelection s;
  int i = 0;
  for (auto [number, name] : entries) {
    s.numbers[i] = static_cast<std::int16_t>(number);
    s.names[i] = name;
    ++i;
  }
  s.count = static_cast<std::int16_t>(i);
  return s;
}

// The block is always heading, blank, names, blank, values, blank. Columns are eight wide, a
// shorter name is padded on the right, and four extra spaces follow the fourth column in both
// rows.
TEST(AnisotropyFactors, BlockLayoutForAPositiveSpecimen) {
  FactorSelection s = Selection(
      {{4, "       P"}, {9, "       L"}, {13, "       F"}, {6, "      P%"}, {8, "      H"}});
  std::vector<std::string> lines = AnisotropyFactorLines(s, 1.2f, 1.0f, 0.8f);
  std::vector<std::string> expected = {
      "           Anisotropy factors (principal values positive)",
      "",
      "       P       L       F      P%"
      "    "
      "      H ",
      "",
      "   1.500   1.200   1.250  33.333"
      "    "
      "   0.400",
      "",
  };
  EXPECT_EQ(lines, expected);
}

TEST(AnisotropyFactors, HeadingNamesTheSignOfThePrincipalValues) {
  FactorSelection s = Selection({{4, "P"}});
  EXPECT_EQ(AnisotropyFactorLines(s, -0.5f, -1, -2)[0],
            "           Anisotropy factors (principal values negative)");
  EXPECT_EQ(AnisotropyFactorLines(s, 1, 0.5f, -0.2f)[0],
            "           Anisotropy factors (principal values mixed)");
  // A smallest value of exactly 0 counts as mixed, in line with the logarithms, which need k3
  // above 0.
  EXPECT_EQ(AnisotropyFactorLines(s, 1, 0.5f, 0)[0],
            "           Anisotropy factors (principal values mixed)");
}

TEST(AnisotropyFactors, AnIsotropicSpecimenPrintsBlanksWhereTheFormulasFail) {
  FactorSelection s =
      Selection({{2, "      P'"}, {3, "      Pj"}, {4, "       P"}, {25, "       q"}});
  std::vector<std::string> lines = AnisotropyFactorLines(s, 1, 1, 1);
  EXPECT_EQ(lines[2], "      P'      Pj       P       q");
  // Factor 25 is 0/0 here and fails, while factor 4 is 1/1. The blanks keep their full width, so
  // 1.000 stays under its name.
  EXPECT_EQ(lines[4], "                   1.000        ");
}

// Prints into a real file in the virtual machine's directory so that a test can compare the exact
// bytes.
class PrintedBlock : public ::testing::Test {
 protected:
  PrintedBlock() : lib(v.pc) { v.files.openOutput(kResultPageChannel, "ROMIS.TMP"); }
  // Closes the channel before reading the file back, so a test calls it once, after all its
  // printing.
  std::string page() {
    v.files.close(kResultPageChannel);
    // Binary mode keeps the \r\n line ends that the expected texts spell out.
    std::ifstream in(v.dir.file("ROMIS.TMP"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Must stay declared before lib, which is constructed from v.pc; members are initialised in
  // declaration order.
  platform::testing::VirtualPc v;
  Library lib;
};

TEST_F(PrintedBlock, CountZeroPrintsTheHeadingAndFiveEmptyLinesAndPutsTheCursorBack) {
  v.files.writeLine(kResultPageChannel, "before");
  // Moves the cursor away first, so that finding it at 3,1 afterwards shows that printing the
  // block put it there.
  v.pc.screen().locate(17, 40);
  PrintAnisotropyFactors(lib, FactorSelection{}, 1.2f, 1.0f, 0.8f);
  EXPECT_EQ(v.pc.screen().cursor(), (platform::CursorPosition{3, 1}));  // the screen cursor
  EXPECT_EQ(page(),
            "before\r\n           Anisotropy factors (principal values positive)\r\n"
            "\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(PrintedBlock, EightFactorsWithAnUnknownNumberAmongThem) {
  FactorSelection s = Selection(
      {{1, "1"}, {2, "2"}, {3, "3"}, {5, "5"}, {45, "45"}, {10, "10"}, {35, "35"}, {31, "31"}});
  PrintAnisotropyFactors(lib, s, 1, 0.5f, -0.2f);
  // Mixed values: no logarithms (factors 2, 3 and 31 fail), ln of a negative ratio fails, the
  // cube root of a negative product fails, 45 is no factor.
  // Factor 1: k = 1.3 / 3, 7.5 x (1.29 - 3k^2) / (3k)^2 = 5.45 / 1.69 = 3.22485; factor 10: ln 2.
  const std::string blank(8, ' ');
  // The unknown number 45 keeps its name and a blank value column, so the factors after it stay
  // aligned.
  EXPECT_EQ(page(),
            "           Anisotropy factors (principal values mixed)\r\n\r\n"
            "1       2       3       5           45      10      35      31      \r\n"
            "\r\n"
            "   3.225" +
                blank + blank + blank + "    " + blank + "   0.693" + blank + blank + "\r\n\r\n");
}

}  // namespace
}  // namespace measurement
