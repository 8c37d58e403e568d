// The shared parts of the result page: the column layout as PRINT # and TAB wrote it, the angle
// pairs, the header, and the direction sections in their frames (which sections stand on a page,
// and what each frame does to the directions), the .ASC bytes of a page.

#include "anisotropy/result_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "anisotropy/data_files.h"

namespace anisotropy {
namespace {

using measurement::Matrix;

// The first angle is padded to three places counted without its sign: 45 and -30 both get one
// blank, so " -30/5" is a character longer than " 45/30". Text already longer than three
// characters, such as 12.5, is neither padded nor cut, and the second angle is never padded.
TEST(ResultPageLayout, AnglePairs) {
  struct Case {
    float first, second;
    const char* text;
  };
  const Case cases[] = {
      {45, 30, " 45/30"},     {0, 0, "  0/0"},    {120, 85, "120/85"},
      {12.5f, 30, "12.5/30"}, {-30, 5, " -30/5"}, {300, -45, "300/-45"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatAnglePair(c.first, c.second), c.text);
}

TEST(ResultPageLayout, ColumnsAsTabPlacedThem) {
  PageWriter page;
  // Traced through: "ab" fills columns 1 and 2, blanks go up to column 5, and "cd" and "e" run on
  // to column 7. Column 3 is then already passed, so at(3) starts a new line instead of
  // overwriting. The last line has no end() and take() must still return it.
  page.at(1, "ab").at(5, "cd").text("e").at(3, "x").end().empty().at(4, "y");
  EXPECT_EQ(page.take(), (std::vector<std::string>{"ab  cde", "  x", "", "   y"}));
}

ResultPageHeader KnownHeader() {
  ResultPageHeader h;
  h.specimenName = "A12B";
  h.programName = "ROMIS";
  h.version = "1.2";
  h.orientation.oriented = true;
  h.orientation.printedAzimuth = 123.4f;
  h.orientation.printedDip = -5;
  // The first angle of 30 appears nowhere on the expected page. The F1 column prints the unreduced
  // 300 with the second angle, as 300/20, and L1 prints the third and fourth angles, as 300/0.
  h.orientation.systems[0] = {'F', '0', {30, 20, 300, 0}, 300};
  h.orientation.systems[1] = TectonicSystem::Cleared();
  // Set after Cleared(), so this system has no name (00 on the page) but still shows 70/0 under
  // F2: an absent system's angles are printed, not blanked.
  h.orientation.systems[1].unreducedFirstAngle = 70;
  // The first four values are printed after O.P., the fifth being 0 gives "NO" for the
  // demagnetisation factor, and the sixth is the nominal volume.
  h.parameters = {12, 90, 3, 90, 0, 10.5f};
  h.holder = -3.456e-6f;
  h.actualVolume = 9.87f;
  return h;
}

TEST(ResultPageHeader, LinesAndColumns) {
  const std::vector<std::string> lines = ResultPageHeaderLines(KnownHeader());
  const std::vector<std::string> expected = {
      "A12B             ANISOTROPY OF SUSCEPTIBILITY    Program ROMIS ver.1.2",
      "****",
      "",
      "Azi   123      O.P. :  12  90   3  90                 Nom. vol. 10.50",
      "",
      "Dip    -5      Demag. fac. :  NO   Holder -3.46E-06   Act. vol.  9.87",
      "",
      "",
      "T1          F1          L1                T2          F2          L2",
      "",
      "F0       300/20       300/0               00        70/0         0/0",
      "",
      ""};
  EXPECT_EQ(lines, expected);

  // The title belongs in column 18, which an 18-character name already covers. The title therefore
  // drops to a line of its own at the same column, everything after it moves down one line, and
  // the row of asterisks grows with the name.
  ResultPageHeader longName = KnownHeader();
  longName.specimenName = "ABCDEFGHIJKLMNOPQR";  // 18 characters
  const std::vector<std::string> pushed = ResultPageHeaderLines(longName);
  EXPECT_EQ(pushed[0], "ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(pushed[1],
            std::string(17, ' ') + "ANISOTROPY OF SUSCEPTIBILITY    Program ROMIS ver.1.2");
  EXPECT_EQ(pushed[2], std::string(18, '*'));
}

// --- Direction sections ---

struct Section {
  // The tensor holds six terms in the order k11, k22, k33, k12, k23, k31.
  std::string label;
  std::vector<float> declinations, inclinations, tensor;
};

// Reading stops at the first token that is not a number, so words after the figures end the list
// without an error.
std::vector<float> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<float> values;
  for (float v; in >> v;) values.push_back(v);
  return values;
}

// The direction sections of a page: a line with "D" in column 11 and its "system" line.
std::vector<Section> Sections(const std::vector<std::string>& lines) {
  std::vector<Section> sections;
  // Written as i + 1 < size rather than i < size - 1, because the unsigned subtraction would wrap
  // round on an empty page.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const std::string& a = lines[i];
    const std::string& b = lines[i + 1];
    // The length test comes first because it guards both the look at column 11 and the substr(14)
    // calls below.
    if (a.size() < 14 || a[10] != 'D' || b.rfind("system", 0) != 0) continue;
    Section s;
    s.label = a.substr(0, 10);
    while (!s.label.empty() && s.label.back() == ' ') s.label.pop_back();
    const std::vector<float> first = Numbers(a.substr(14));
    const std::vector<float> second = Numbers(b.substr(14));
    // Each line carries three angles before its tensor terms, so both must yield at least three
    // numbers. What remains of the "D" line is the diagonal, and what remains of the "system" line
    // is the off-diagonal terms.
    s.declinations.assign(first.begin(), first.begin() + 3);
    s.inclinations.assign(second.begin(), second.begin() + 3);
    s.tensor.assign(first.begin() + 3, first.end());
    s.tensor.insert(s.tensor.end(), second.begin() + 3, second.end());
    sections.push_back(s);
  }
  return sections;
}

std::vector<std::string> Labels(const std::vector<Section>& sections) {
  std::vector<std::string> labels;
  for (const Section& s : sections) labels.push_back(s.label);
  return labels;
}

// A rotation whose columns all point upwards, and three distinct principal values.
ResultPageEndInputs Inputs() {
  // The axes are a turn of 0.6 rad about the third axis times a tilt of 0.3 rad about the first.
  // Their inclinations are therefore about 0, 17 and 73 degrees in size, distinct enough that
  // swapped columns would show.
  ResultPageEndInputs in;
  const double a = 0.6, b = 0.3;
  const Matrix rz =
      Matrix::FromRows({{static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)), 0},
                        {static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0},
                        {0, 0, 1}});
  const Matrix rx =
      Matrix::FromRows({{1, 0, 0},
                        {0, static_cast<float>(std::cos(b)), static_cast<float>(-std::sin(b))},
                        {0, static_cast<float>(std::sin(b)), static_cast<float>(std::cos(b))}});
  Matrix r(3, 3);
  measurement::MultiplyMatrices(rz, rx, r);
  measurement::NormalizeColumnSigns(r, r, -1);
  in.eigenvectors = r;
  in.normedValues = std::array<float, 3>{1.1f, 1.0f, 0.9f};
  in.factors.count = 2;
  in.factors.numbers = {9, 13, 0, 0, 0, 0, 0, 0};
  in.factors.names = {"       L", "       F", "", "", "", "", "", ""};
  in.parameters = measurement::Vector::Of({6, 0, 6, 0, 1, 10});
  in.orientation.oriented = true;
  // With both systems cleared, a page has just the Specimen and Geograph sections; tests that need
  // tectonic sections fill in the systems themselves.
  in.orientation.systems = {TectonicSystem::Cleared(), TectonicSystem::Cleared()};
  in.date = "01-15-2026";
  return in;
}

TEST(ResultPageDirections, NonOrientedHasOnlyTheSpecimenSection) {
  ResultPageEndInputs in = Inputs();
  in.orientation.oriented = false;
  const ResultPageEnd end = ResultPageEndLines(in);
  const std::vector<Section> sections = Sections(end.lines);
  EXPECT_EQ(Labels(sections), (std::vector<std::string>{"Specimen"}));
  EXPECT_EQ(end.lines.back(), "01-15-2026");
  // The record's tensor is the specimen system's: V diag(k) V'.
  ASSERT_TRUE(end.tensorVector);
  const Matrix& v = in.eigenvectors;
  const float k[3] = {1.1f, 1.0f, 0.9f};
  // Row and column of each term, counted from 1 as Matrix counts them, in the order the page and
  // the record use.
  const int pairs[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {2, 3}, {3, 1}};
  for (int n = 0; n < 6; ++n) {
    double t = 0;
    // Each eigenvector enters twice, so its sign cancels and the check does not depend on which
    // way an axis points.
    for (int j = 1; j <= 3; ++j) t += v(pairs[n][0], j) * k[j - 1] * v(pairs[n][1], j);
    EXPECT_NEAR((*end.tensorVector)[static_cast<std::size_t>(n)], t, 1e-6) << n;
    // The page holds rounded text, so it is compared to 5e-5, half a unit in the fourth decimal,
    // while the record's vector is held to 1e-6.
    EXPECT_NEAR(sections[0].tensor[static_cast<std::size_t>(n)], t, 5e-5) << n;
  }
}

TEST(ResultPageDirections, SectionsOfTheTectonicSystemsPresent) {
  struct Case {
    const char* what;
    char first1, first2;
    std::vector<std::string> labels;
  };
  // A first character of '0' marks a system as absent. Its sections are left out without
  // renumbering the other: system 2 alone still gives "Paleo 2" and "Tecto 2".
  const Case cases[] = {
      {"none", '0', '0', {"Specimen", "Geograph"}},
      {"both", 'F', 'G', {"Specimen", "Geograph", "Paleo 1", "Tecto 1", "Paleo 2", "Tecto 2"}},
      {"only system 2", '0', 'G', {"Specimen", "Geograph", "Paleo 2", "Tecto 2"}},
      {"only system 1", 'F', '0', {"Specimen", "Geograph", "Paleo 1", "Tecto 1"}},
  };
  for (const Case& c : cases) {
    ResultPageEndInputs in = Inputs();
    in.orientation.systems[0] = {c.first1, 'F', {40, 30, 120, 10}, 40};
    in.orientation.systems[1] = {c.first2, 'F', {40, 30, 120, 10}, 40};
    const std::vector<Section> sections = Sections(ResultPageEndLines(in).lines);
    EXPECT_EQ(Labels(sections), c.labels) << c.what;
    for (const Section& s : sections) {
      for (float i : s.inclinations) EXPECT_GE(i, 0) << c.what << " " << s.label;
    }
    if (std::string(c.what) == "both") {
      // Both systems start from the geographic directions: equal angles, equal sections.
      EXPECT_EQ(sections[2].declinations, sections[4].declinations);
      EXPECT_EQ(sections[2].tensor, sections[4].tensor);
      EXPECT_EQ(sections[3].inclinations, sections[5].inclinations);
    }
  }
}

// The closing inequality keeps the equalities meaningful: without it, a page whose frames never
// turned anything would pass as well.
TEST(ResultPageDirections, GeographicIdentityAndTectoOfNinetyRepeatTheirInput) {
  ResultPageEndInputs in = Inputs();
  in.orientation.systems[0] = {'F', 'F', {40, 30, 90, 10}, 40};
  const std::vector<Section> s = Sections(ResultPageEndLines(in).lines);
  ASSERT_EQ(Labels(s), (std::vector<std::string>{"Specimen", "Geograph", "Paleo 1", "Tecto 1"}));
  // P1 = P3 = 6, P2 = 0, azimuth and dip 0: the geographic frame is the specimen's.
  EXPECT_EQ(s[1].declinations, s[0].declinations);
  EXPECT_EQ(s[1].inclinations, s[0].inclinations);
  EXPECT_EQ(s[1].tensor, s[0].tensor);
  // A third tectonic angle of 90 makes the Tecto rotation the identity.
  EXPECT_EQ(s[3].declinations, s[2].declinations);
  EXPECT_EQ(s[3].inclinations, s[2].inclinations);
  EXPECT_EQ(s[3].tensor, s[2].tensor);
  // The paleo frame turns the directions.
  EXPECT_NE(s[2].declinations, s[1].declinations);
}

TEST(ResultPageDirections, SamplingAzimuthTurnsTheGeographicDeclinations) {
  ResultPageEndInputs in = Inputs();
  in.orientation.azimuth = 30;
  in.orientation.printedAzimuth = 30;
  const std::vector<Section> s = Sections(ResultPageEndLines(in).lines);
  ASSERT_EQ(s.size(), 2u);
  for (std::size_t j = 0; j < 3; ++j) {
    // Adding 720 keeps the fmod argument positive when a declination passes north: from 350 to 20
    // gives -330 + 720 = 390, which reduces to 30. The tolerance of 1 covers the rounding of both
    // declinations to whole degrees.
    EXPECT_NEAR(std::fmod(s[1].declinations[j] - s[0].declinations[j] + 720, 360), 30, 1) << j;
    // A turn about the vertical leaves inclinations alone, so these must match exactly.
    EXPECT_EQ(s[1].inclinations[j], s[0].inclinations[j]) << j;
  }
}

TEST(ResultPageDirections, UndefinedNormedValuesShowNoTensor) {
  ResultPageEndInputs in = Inputs();
  in.normedValues.reset();
  const ResultPageEnd end = ResultPageEndLines(in);
  EXPECT_FALSE(end.tensorVector);
  int undefined = 0;
  for (const std::string& line : end.lines) {
    // A string of exactly 10 characters is still fine here, since index 10 of a std::string then
    // reads its terminating null, which is not 'D'.
    if (line.size() >= 10 && line[10] == 'D') {
      EXPECT_EQ(line.substr(43), kUndefinedTensorText) << line;
      ++undefined;
    }
  }
  // One for Specimen and one for Geograph; the count also makes sure the loop found lines to
  // check.
  EXPECT_EQ(undefined, 2);
  // The factor names stand, no value under them.
  EXPECT_NE(end.lines[0].find("undefined"), std::string::npos);
  EXPECT_NE(end.lines[2].find("L"), std::string::npos);
  // The row for the factor values may be empty or all blanks; both give npos.
  EXPECT_EQ(end.lines[4].find_first_not_of(' '), std::string::npos);
}

// Every line, an empty one included, ends in CR LF, and the form feed follows the last of them.
// The flag only decides whether another CR LF comes after the form feed.
TEST(AscPage, LinesWithCrLfAndAFormFeed) {
  const std::vector<std::string> page = {"A12B", "", "01-15-2026"};
  EXPECT_EQ(AscPageBytes(page, false), "A12B\r\n\r\n01-15-2026\r\n\f");
  EXPECT_EQ(AscPageBytes(page, true), "A12B\r\n\r\n01-15-2026\r\n\f\r\n");
}

}  // namespace
}  // namespace anisotropy
