#include "measurement_library/tzorf/pafa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "measurement_library/tzorf/factors.h"
#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace measurement {
namespace {

const std::string kMarker = "|     \r\n";
const std::string kZero = "       0";

// The file as ROMIS and POSIM leave it for P = (6, 0, 6, 0, 1, 10) and the factors 4, 9, 13.
std::string SavedImage() {
  return "       6       0       6       0       1   10.00" + kMarker +  //
         "       4       9      13" + kZero + kZero + kZero + kZero + kZero + kMarker +
         "       P       LLONGNAME" + kZero + kZero + kZero + kZero + kZero + kMarker;
}

class PafaFile : public ::testing::Test {
 protected:
  PafaFile() : lib(v.pc) {}
  void open() {
    v.files.openRandom(kPafaChannel, "PAFA.SAV", kPafaRecordLength,
                       platform::RandomOpen::kCreateIfMissing);
  }
  void writeFile(const std::string& bytes) {
    std::ofstream(v.dir.file("PAFA.SAV"), std::ios::binary) << bytes;
    open();
  }
  std::string fileBytes() const {
    std::ifstream in(v.dir.file("PAFA.SAV"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  platform::testing::VirtualPc v;
  Library lib;
};

TEST_F(PafaFile, SavingWritesTheImageByteForByte) {
  open();
  Vector p = Vector::Of({6, 0, 6, 0, 1, 10});
  SaveOrientationParameters(lib, p);
  FactorSelection s;
  s.numbers = {4, 9, 13, 0, 0, 0, 0, 0};
  s.names = {"P", "L", "LONGNAME9", "0", "0", "0", "0", "0"};
  s.count = 3;
  SaveFactorSelection(lib, s);
  std::string bytes = fileBytes();
  EXPECT_EQ(bytes.size(), 200u);
  EXPECT_EQ(bytes, SavedImage());
}

TEST_F(PafaFile, SavingTheParametersLeavesTheSelectionAlone) {
  writeFile(SavedImage());
  SaveOrientationParameters(lib, Vector::Of({12, 90, 3, 90, 0, 8.5f}));
  EXPECT_EQ(fileBytes(),
            "      12      90       3      90       0    8.50" + kMarker + SavedImage().substr(56));
}

TEST_F(PafaFile, LoadingGivesBackWhatWasSaved) {
  writeFile(SavedImage());
  Vector p(3);  // a vector of the wrong shape is given the six parameters
  LoadOrientationParameters(lib, p);
  EXPECT_EQ(p, Vector::Of({6, 0, 6, 0, 1, 10}));
  EXPECT_TRUE(PafaRecordHoldsMarker(lib, 7));
  EXPECT_TRUE(PafaRecordHoldsMarker(lib, 25));

  FactorSelection s = LoadFactorSelection(lib);
  EXPECT_EQ(s.count, 3);
  EXPECT_EQ(s.numbers, (std::array<std::int16_t, 8>{4, 9, 13, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.names[0], "       P");
  EXPECT_EQ(s.names[2], "LONGNAME");
  EXPECT_EQ(s.names[7], "       0");
}

TEST_F(PafaFile, HandWrittenRecordsAreReadWithoutHarm) {
  // Numbers typed left-aligned or with a decimal, text where a number belongs, factor numbers
  // outside the catalogue, a marker written with the line end the wrong way round.
  writeFile("6       0.0     9.      0       abc     10.5    |     \n\r" +  //
            std::string("      38     2.5      45      -3   32767    38.5    0.49       7") +
            kMarker + "nameone nametwo ");
  Vector p;
  LoadOrientationParameters(lib, p);
  EXPECT_EQ(p, Vector::Of({6, 0, 9, 0, 0, 10.5f}));
  EXPECT_FALSE(PafaRecordHoldsMarker(lib, 7));

  FactorSelection s = LoadFactorSelection(lib);
  EXPECT_EQ(s.numbers, (std::array<std::int16_t, 8>{38, 2, 45, -3, 32767, 38, 0, 7}));
  EXPECT_EQ(s.count, 6);  // a number outside the catalogue still counts; the first 0 ends it
  EXPECT_EQ(s.names[1], "nametwo ");
  EXPECT_EQ(s.names[2], "        ");  // beyond the end of the file
  EXPECT_FALSE(PafaRecordHoldsMarker(lib, 25));
}

// A lab's hand edit put a number outside the catalogue among the factors: it keeps its column
// on the page, with blanks for its value, and the factors after it are not lost.
TEST_F(PafaFile, AnUnknownFactorNumberKeepsItsColumnOnThePage) {
  writeFile(SavedImage().substr(0, 56) + "       4      45       9" + kZero + kZero + kZero +
            kZero + kZero + kMarker + "       P     BAD       L" + kZero + kZero + kZero + kZero +
            kZero + kMarker);
  const FactorSelection s = LoadFactorSelection(lib);
  EXPECT_EQ(s.count, 3);
  const std::vector<std::string> lines = AnisotropyFactorLines(s, 1.2f, 1.0f, 0.8f);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2], "       P     BAD       L");
  EXPECT_EQ(lines[4], "   1.500" + std::string(8, ' ') + "   1.200");
}

// A number no single holds, or a factor number beyond a 16-bit integer, is damage: the file
// error, as for a file that cannot be read, never an infinity or a vanished factor.
TEST_F(PafaFile, NumbersBeyondTheirRangeAreDamage) {
  struct Case {
    const char* name;
    int record;
    const char* text;
  } cases[] = {
      {"P6 beyond a single", 6, "4.4E999 "},           {"P1 beyond a single", 1, "   1E39 "},
      {"a factor beyond a single", 9, "-1E39   "},     {"a factor beyond 16 bits", 10, "   1E+30"},
      {"a factor just beyond 16 bits", 8, " 32767.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = SavedImage();
    image.replace((c.record - 1) * kPafaRecordLength, kPafaRecordLength, c.text);
    v.files.close(kPafaChannel);
    writeFile(image);
    if (c.record <= kOrientationParameterCount) {
      EXPECT_THROW(ReadPafaNumber(lib, c.record), platform::FileError);
      Vector p = Vector::Of({1, 2, 3, 4, 5, 6});
      EXPECT_THROW(LoadOrientationParameters(lib, p), platform::FileError);
      EXPECT_EQ(p, Vector::Of({1, 2, 3, 4, 5, 6}));  // left as it was
    } else {
      EXPECT_THROW(LoadFactorSelection(lib), platform::FileError);
    }
  }
}

TEST_F(PafaFile, AFullSelectionCountsEight) {
  std::string numbers;
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8}) numbers += "       " + std::to_string(n);
  writeFile(SavedImage().substr(0, 56) + numbers + kMarker);
  EXPECT_EQ(LoadFactorSelection(lib).count, 8);
}

struct FieldCase {
  const char* name;
  const char* record;
};

TEST(PafaRecords, FieldsAreEightCharacters) {
  EXPECT_EQ(EncodePafaInteger(6), "       6");
  EXPECT_EQ(EncodePafaInteger(1), "       1");
  EXPECT_EQ(EncodePafaInteger(2.5f), "       2");  // halves to even
  EXPECT_EQ(EncodePafaInteger(-90), "     -90");
  EXPECT_EQ(EncodePafaDecimal(10), "   10.00");
  EXPECT_EQ(EncodePafaDecimal(8.888f), "    8.89");
  EXPECT_EQ(EncodePafaDecimal(123456), "%123456.");  // too wide: cut to the record
  const FieldCase names[] = {{"", "        "},
                             {"P", "       P"},
                             {"Pj", "      Pj"},
                             {"ABCDEFGH", "ABCDEFGH"},
                             {"ABCDEFGHIJ", "ABCDEFGH"}};
  for (const FieldCase& c : names) EXPECT_EQ(EncodePafaName(c.name), c.record) << c.name;
  EXPECT_TRUE(IsPafaMarker("|     \r\n"));
  EXPECT_FALSE(IsPafaMarker("|      \r"));
  EXPECT_FALSE(IsPafaMarker(std::string(8, '\0')));
}

}  // namespace
}  // namespace measurement
