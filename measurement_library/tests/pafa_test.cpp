#include "measurement_library/tzorf/pafa.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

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

TEST_F(PafaFile, HandWrittenAndDamagedRecordsAreReadWithoutHarm) {
  // Numbers typed left-aligned or with a decimal, text where a number belongs, factor numbers
  // outside the catalogue, a marker written with the line end the wrong way round.
  writeFile("6       0.0     9.      0       abc     1E999   |     \n\r" +  //
            std::string("      38     2.5      45      -3   1E+30    38.5    0.49       7") +
            kMarker + "nameone nametwo ");
  Vector p;
  LoadOrientationParameters(lib, p);
  EXPECT_EQ(p(1), 6);
  EXPECT_EQ(p(3), 9);
  EXPECT_EQ(p(5), 0);
  EXPECT_TRUE(std::isinf(p(6)));
  EXPECT_FALSE(PafaRecordHoldsMarker(lib, 7));

  FactorSelection s = LoadFactorSelection(lib);
  EXPECT_EQ(s.numbers, (std::array<std::int16_t, 8>{38, 2, 0, 0, 0, 38, 0, 7}));
  EXPECT_EQ(s.count, 2);  // the first number that is no factor ends the selection
  EXPECT_EQ(s.names[1], "nametwo ");
  EXPECT_EQ(s.names[2], "        ");  // beyond the end of the file
  EXPECT_FALSE(PafaRecordHoldsMarker(lib, 25));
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
