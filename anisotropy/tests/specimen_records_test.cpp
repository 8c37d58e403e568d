// The .GED and .RAN records against their layouts, written out here byte by byte (hex for the
// .RAN records, whose singles and integers are checked against their known bit patterns), the
// decoders on bytes that are cut, shifted or hold no number, the geological file's containment
// match and the reduction of the tectonic angles.

#include "anisotropy/specimen_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace anisotropy {
namespace {

std::string FromHex(std::string_view hex) {
  std::string bytes;
  std::string digits;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// '<h46s3s3s3s3s4s': next free record, locality, P1 to P4, spare.
constexpr std::string_view kHeaderHex =
    "0300"                                 // 3
    "42524e4f20202020 2020202020202020"    // "BRNO" in 16
    "31362e3630 2020"                      // "16.60" in 7
    "34392e3230 2020"                      // "49.20" in 7
    "4752414e 50414c45 4c495448 424f4845"  // GRAN PALE LITH BOHE
    "203620 203020 203620 203020"          // " 6 " " 0 " " 6 " " 0 "
    "00000000";

// '<12sff6f2s4h2s4h': name, field, mean absolute value x 1E6, six singles, two systems.
constexpr std::string_view kSpecimenHex =
    "41313242 2020202020202020"                              // "A12B" in 12
    "00009643"                                               // 300.0
    "00007a44"                                               // 1000.0
    "0000c03f 0000003f 0000803f 000080be 00000040 000000c0"  // 1.5 .5 1 -.25 2 -2
    "4630 1e00 d3ff 2c01 0000"                               // "F0" 30 -45 300 0
    "3030 0000 0000 0000 0000";                              // "00" 0 0 0 0

RanHeaderRecord KnownHeader() {
  RanHeaderRecord h;
  h.nextFreeRecord = 3;
  h.locality.name = "BRNO";
  h.locality.longitude = "16.60";
  h.locality.latitude = "49.20";
  h.locality.rockType = "GRAN";
  h.locality.stratigraphy = "PALE";
  h.locality.lithostratigraphy = "LITH";
  h.locality.regionalPosition = "BOHE";
  h.locality = DecodeLocalityBlock(EncodeLocalityBlock(h.locality));
  h.parameterTexts = {ParameterText(6), ParameterText(0), ParameterText(6), ParameterText(0)};
  h.spare = std::string(4, '\0');
  return h;
}

RanSpecimenRecord KnownSpecimen() {
  RanSpecimenRecord r;
  r.name = "A12B        ";
  r.field = 300;
  r.meanAbsolutePrincipalValue = 1000;
  r.tensor = {1.5f, 0.5f, 1, -0.25f, 2, -2};
  r.systems[0] = {'F', '0', {30, -45, 300, 0}};
  r.systems[1] = {'0', '0', {0, 0, 0, 0}};
  return r;
}

TEST(RanRecords, EncodeToTheirLayouts) {
  const std::string header = EncodeRanHeader(KnownHeader());
  EXPECT_EQ(header.size(), 64u);
  EXPECT_EQ(header, FromHex(kHeaderHex));
  const std::string specimen = EncodeRanSpecimenRecord(KnownSpecimen());
  EXPECT_EQ(specimen.size(), 64u);
  EXPECT_EQ(specimen, FromHex(kSpecimenHex));
}

TEST(RanRecords, DecodeTheirLayoutsBack) {
  const Decoded<RanHeaderRecord> header = DecodeRanHeader(FromHex(kHeaderHex));
  ASSERT_TRUE(header) << header.error;
  EXPECT_EQ(*header.value, KnownHeader());
  EXPECT_EQ(header.value->parameters(), (std::array<float, 4>{6, 0, 6, 0}));
  const Decoded<RanSpecimenRecord> specimen = DecodeRanSpecimenRecord(FromHex(kSpecimenHex));
  ASSERT_TRUE(specimen) << specimen.error;
  EXPECT_EQ(*specimen.value, KnownSpecimen());

  // Whatever a header carried in its spare bytes and its locality is written back as read.
  std::string odd = FromHex(kHeaderHex);
  odd.replace(60, 4, "\x01\x02\x03\x04");
  odd[5] = '\0';
  EXPECT_EQ(EncodeRanHeader(*DecodeRanHeader(odd).value), odd);
}

TEST(RanRecords, DecodersRefuseWhatIsNoRecord) {
  const std::string specimen = FromHex(kSpecimenHex);
  const std::string nan = FromHex("0000c07f");
  const std::string infinity = FromHex("0000807f");
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"cut in the middle", specimen.substr(0, 40)},
      {"one byte more", specimen + " "},
      {"NaN field", specimen.substr(0, 12) + nan + specimen.substr(16)},
      {"infinite mean", specimen.substr(0, 16) + infinity + specimen.substr(20)},
      {"NaN tensor k31", specimen.substr(0, 40) + nan + specimen.substr(44)},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeRanSpecimenRecord(c.bytes)) << c.what;
  }
  EXPECT_FALSE(DecodeRanHeader(FromHex(kHeaderHex).substr(0, 63)));
  EXPECT_FALSE(DecodeRanHeader(""));
}

TEST(RanRecords, ParameterTexts) {
  EXPECT_EQ(ParameterText(3), " 3 ");
  EXPECT_EQ(ParameterText(12), " 12");
  EXPECT_EQ(ParameterText(90), " 90");
  EXPECT_EQ(ParameterText(0), " 0 ");
  RanHeaderRecord h;
  h.parameterTexts = {" 12", " 90", "  9", "abc"};
  EXPECT_EQ(h.parameters(), (std::array<float, 4>{12, 90, 9, 0}));
}

// A header can take the next record only when every record it counts is in the file.
TEST(RanRecords, HeaderCheckedAgainstTheFileLength) {
  struct Case {
    std::int16_t next;
    std::int64_t length;
    bool usable;
  };
  const Case cases[] = {
      {2, 64, true},    // header only
      {3, 128, true},   // one record
      {3, 150, true},   // and the tail of a write that failed
      {2, 192, true},   // records past the count are overwritten
      {3, 127, false},  // the counted record is cut
      {5, 128, false},  // counts past the end
      {1, 64, false},   // below 2: would overwrite the header
      {0, 64, false},
      {-7, 64, false},
      {2, 40, false},              // the header itself is cut
      {32767, 64 * 32767, false},  // the next one would not fit 16 bits
      {32766, 64 * 32765, true},
  };
  for (const Case& c : cases) {
    RanHeaderRecord h;
    h.nextFreeRecord = c.next;
    EXPECT_EQ(CheckRanHeader(h, c.length).empty(), c.usable) << c.next << " in " << c.length;
  }
  // Full is a whole file that counts all it can hold; one whose count runs past its end is
  // damaged.
  const struct {
    std::int16_t next;
    std::int64_t length;
    bool full;
  } fullness[] = {
      {32767, 64 * 32766, true},       // records 2 to 32766
      {32767, 64 * 32766 + 10, true},  // and the tail of a write that failed
      {32767, 64 * 32766 - 1, false},  // the last counted record cut
      {32767, 64, false},              // a header alone
      {32766, 64 * 32765, false},      // room for one more
  };
  for (const auto& c : fullness) {
    RanHeaderRecord h;
    h.nextFreeRecord = c.next;
    EXPECT_EQ(RanFileFull(h, c.length), c.full) << c.next << " in " << c.length;
  }
}

SpecimenOrientation WithSystems(TectonicSystem a, TectonicSystem b) {
  SpecimenOrientation o;
  o.oriented = true;
  o.systemCount = 2;
  o.systems = {a, b};
  return o;
}

TEST(RanRecords, SpecimenRecordFromTheChain) {
  SpecimenOrientation o =
      WithSystems({'F', 'G', {30.5f, 45.5f, -2.5f, 359.4f}, 30.5f}, TectonicSystem::Cleared());
  const std::optional<RanSpecimenRecord> r =
      MakeRanSpecimenRecord("a-very-long-name", 300, 1.25e-3f, {1, 1, 1, 0, 0, 0}, o);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->name, "A-VERY-LONG-");
  EXPECT_FLOAT_EQ(r->meanAbsolutePrincipalValue, 1250);
  // Rounded halves to the even neighbour.
  EXPECT_EQ(r->systems[0].angles, (std::array<std::int16_t, 4>{30, 46, -2, 359}));
  EXPECT_EQ(r->systems[1].firstCode, '0');

  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(MakeRanSpecimenRecord("A", 300, nan, {1, 1, 1, 0, 0, 0}, o));
  EXPECT_FALSE(MakeRanSpecimenRecord("A", 300, 1, {1, 1, nan, 0, 0, 0}, o));
  o.systems[1].angles[3] = 40000;
  EXPECT_FALSE(MakeRanSpecimenRecord("A", 300, 1, {1, 1, 1, 0, 0, 0}, o));
}

// --- .GED ---

std::string GedRecord(std::string_view name, std::string_view numbers) {
  std::string r(name);
  r.resize(12, ' ');
  r += numbers;
  r.resize(64, ' ');
  return r;
}

TEST(GeologicalRecords, TextNumbersAndCodes) {
  //                               az  dip c1--a1  a2  a3  a4  c2--a1  a2  a3  a4
  const std::string bytes = GedRecord("a12", " 45  30 F0  300  20 -15 0.5 XY  12.5  0    7 90 ");
  const Decoded<GeologicalRecord> r = DecodeGeologicalRecord(bytes);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.value->azimuth, 45);
  EXPECT_EQ(r.value->dip, 30);
  const TectonicSystem& s1 = r.value->systems[0];
  EXPECT_EQ(s1.firstCode, 'F');
  EXPECT_EQ(s1.secondCode, '0');
  EXPECT_EQ(s1.angles, (std::array<float, 4>{300, 20, -15, 0.5f}));
  EXPECT_EQ(s1.unreducedFirstAngle, 300);
  const TectonicSystem& s2 = r.value->systems[1];
  EXPECT_EQ(s2.firstCode, 'X');
  EXPECT_EQ(s2.angles, (std::array<float, 4>{12.5f, 0, 7, 90}));
  EXPECT_EQ(GeologicalKey(bytes), "A12");

  // A field without a number reads as 0; a number ends where its characters stop.
  const Decoded<GeologicalRecord> blank = DecodeGeologicalRecord(GedRecord("B", "    12xy"));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank.value->azimuth, 0);
  EXPECT_EQ(blank.value->dip, 12);

  GeologicalRecord made = *r.value;
  EXPECT_EQ(DecodeGeologicalRecord(EncodeGeologicalRecord(made)).value->systems[1].angles,
            s2.angles);
}

TEST(GeologicalRecords, HeaderLocalityAndParameters) {
  std::string bytes = "    ";
  bytes += "SITE NAME       16.60  49.20  GRANPALELITHBOHE";
  bytes += "  6  0  9 90";
  bytes += "  ";
  ASSERT_EQ(bytes.size(), 64u);
  const Decoded<GeologicalHeaderRecord> h = DecodeGeologicalHeader(bytes);
  ASSERT_TRUE(h) << h.error;
  EXPECT_EQ(h.value->locality.name, "SITE NAME       ");
  EXPECT_EQ(h.value->locality.latitude, "49.20  ");
  EXPECT_EQ(h.value->locality.regionalPosition, "BOHE");
  EXPECT_EQ(EncodeLocalityBlock(h.value->locality), bytes.substr(4, 46));
  EXPECT_EQ(h.value->parameters, (std::array<float, 4>{6, 0, 9, 90}));
}

TEST(GeologicalRecords, DecodersRefuseDamagedBytes) {
  const std::string good = GedRecord("A1", " 45  30 F0   30  20   0   0 00    0   0   0   0");
  ASSERT_TRUE(DecodeGeologicalRecord(good));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string control = good;
  control[20] = '\n';
  std::string zero = good;
  zero[41] = '\0';
  const Case cases[] = {
      {"cut", good.substr(0, 63)},
      {"empty", ""},
      {"azimuth beyond a single", GedRecord("A1", "9E99  30")},
      {"angle beyond 16 bits", GedRecord("A1", " 45  30 F0  4E04")},
      {"line feed as code", control},
      {"zero byte as code", zero},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeGeologicalRecord(c.bytes)) << c.what;
  EXPECT_FALSE(DecodeGeologicalHeader(std::string(63, ' ')));
}

TEST(GeologicalRecords, FirstRecordWhoseKeyTheNameContains) {
  const std::vector<std::string> records = {GedRecord("B7", ""), GedRecord("a1", ""),
                                            GedRecord("A12", ""), GedRecord("", ""),
                                            GedRecord("Z9", "")};
  struct Case {
    const char* specimen;
    std::optional<std::size_t> found;
  };
  const Case cases[] = {
      {"A12X", 1},  // A1 comes first: containment, not equality
      {"XB7", 0},
      {"Q", 3},  // the all-blank name matches whatever no earlier record did
      {"Z9", 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindGeologicalRecord(records, c.specimen), c.found) << c.specimen;
  EXPECT_EQ(FindGeologicalRecord({GedRecord("A1", "")}, "B2"), std::nullopt);
  EXPECT_EQ(FindGeologicalRecord({}, "B2"), std::nullopt);
}

// --- The reduction ---

TEST(ReduceTectonicAngles, FirstAngleTurnedByP4AndKeptBelow360) {
  struct Case {
    float angle;
    float p4;
    float reduced;
  };
  const Case cases[] = {
      {300, 90, 30}, {-30, 0, -30}, {400, 0, 40}, {-400, 0, -40}, {270, 90, 0},
      {0.5f, 0, 0},  {1.5f, 0, 2},  {2.5f, 0, 2}, {719.6f, 0, 0}, {45, 90, 135},
  };
  for (const Case& c : cases) {
    SpecimenOrientation o =
        WithSystems({'F', 'G', {c.angle, 1, 2, 3}, c.angle}, TectonicSystem::Cleared());
    o.systemCount = 1;
    ReduceTectonicAngles(o, c.p4);
    EXPECT_EQ(o.systems[0].angles[0], c.reduced) << c.angle << " + " << c.p4;
    EXPECT_EQ(o.systems[0].unreducedFirstAngle, c.angle);
    EXPECT_EQ(o.systems[0].angles[1], 1);
  }
}

TEST(ReduceTectonicAngles, CodesDecideTheOtherAngles) {
  // "F0": the third angle follows from the first, the fourth is 0.
  SpecimenOrientation o =
      WithSystems({'F', '0', {100, 20, 5, 6}, 100}, {'0', 'F', {70, 8, 9, 10}, 70});
  ReduceTectonicAngles(o, 90);
  EXPECT_EQ(o.systems[0].angles, (std::array<float, 4>{190, 20, 100, 0}));
  // "0F": cleared, its unreduced first angle kept for the page.
  EXPECT_EQ(o.systems[1].firstCode, '0');
  EXPECT_EQ(o.systems[1].secondCode, '0');
  EXPECT_EQ(o.systems[1].angles, (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(o.systems[1].unreducedFirstAngle, 70);

  // Systems above the count are left as they are.
  SpecimenOrientation one =
      WithSystems({'F', 'F', {10, 0, 0, 0}, 10}, {'X', '0', {350, 1, 2, 3}, 350});
  one.systemCount = 1;
  ReduceTectonicAngles(one, 90);
  EXPECT_EQ(one.systems[0].angles[0], 100);
  EXPECT_EQ(one.systems[1].angles, (std::array<float, 4>{350, 1, 2, 3}));
}

}  // namespace
}  // namespace anisotropy
