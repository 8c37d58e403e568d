#pragma once
// The records of the specimen chain's files and the orientation of one specimen, as pure values
// with one encoder and one decoder each: the geological file (.GED, written by other software
// and only read here) and the data file (.RAN, written here and read by other software). All
// records are 64 bytes. Every decoder takes bytes that come from outside (a file a lab made,
// copied, cut short or damaged): it never fails by crashing, only with the reason in words.
//
// .GED numbers are text ("  45", "12.5"), read as VAL reads them; .RAN integers are 16-bit two's
// complement and its reals IEEE single precision, both low byte first; texts are blank-padded and
// not terminated.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace anisotropy {

inline constexpr int kSpecimenFileRecordLength = 64;
inline constexpr int kLocalityBlockLength = 46;
inline constexpr int kSpecimenNameLength = 12;  // in a .GED and a .RAN record
inline constexpr int kParameterTextLength = 3;

// A decoded value, or why there is none.
template <class T>
struct Decoded {
  std::optional<T> value;
  std::string error;

  static Decoded Of(T v) { return {std::move(v), {}}; }
  static Decoded Failed(std::string why) { return {std::nullopt, std::move(why)}; }
  explicit operator bool() const { return value.has_value(); }
};

// Names and paths of the chain are upper case as DOS kept them (ASCII letters only).
std::string UpperCase(std::string_view text);

// --- The site description of the .GED and .RAN headers ---------------------------------------

// Each field holds exactly its width of bytes (text padded with blanks, or the bytes a header
// carried, zero bytes included).
struct LocalityBlock {
  std::string name = std::string(16, ' ');
  std::string longitude = std::string(7, ' ');  // decimal degrees as text
  std::string latitude = std::string(7, ' ');
  std::string rockType = std::string(4, ' ');
  std::string stratigraphy = std::string(4, ' ');
  std::string lithostratigraphy = std::string(4, ' ');
  std::string regionalPosition = std::string(4, ' ');

  bool operator==(const LocalityBlock&) const = default;
};

// 46 bytes; a field longer than its width is cut, a shorter one padded with blanks.
std::string EncodeLocalityBlock(const LocalityBlock& block);
// Any 46 bytes are a block (fewer are padded with blanks, more are cut).
LocalityBlock DecodeLocalityBlock(std::string_view bytes);
// The block of a program start: zero bytes in every field.
LocalityBlock ZeroLocalityBlock();

// --- The orientation of the specimen being evaluated --------------------------------------------

struct TectonicSystem {
  char firstCode = '\0';   // "0": the system is absent
  char secondCode = '\0';  // "0": given by its first two angles alone
  std::array<float, 4> angles{};
  float unreducedFirstAngle = 0;  // angle 1 as read or typed, before the reduction

  bool present() const { return firstCode != '0'; }
  // Codes "0" and "0", all angles 0.
  static TectonicSystem Cleared();
  bool operator==(const TectonicSystem&) const = default;
};

struct SpecimenOrientation {
  bool oriented = false;
  // The working pair, which the geographic rotation corrects in place, and the printed pair.
  float azimuth = 0;
  float dip = 0;
  float printedAzimuth = 0;
  float printedDip = 0;
  std::int16_t systemCount = 0;  // 0 to 2
  std::array<TectonicSystem, 2> systems{};
};

// Angle 1 of each counted system := (angle 1 + P4) rounded (halves to even), remainder of 360
// with the dividend's sign; a system with first code "0" cleared (its unreduced angle kept); one
// with second code "0" gets angle 3 := angle 1 + 270 reduced the same way and angle 4 := 0.
// Systems above the count are left as they are.
void ReduceTectonicAngles(SpecimenOrientation& orientation, float p4);

// Whether a tectonic angle can be stored: it rounds to a 16-bit integer.
bool StorableAngle(float angle);

// --- .GED -------------------------------------------------------------------------------------

// VAL of a text field: the number its characters begin with, 0 when there is none.
double TextNumber(std::string_view text);

struct GeologicalHeaderRecord {
  LocalityBlock locality;
  std::array<float, 4> parameters{};  // P1 to P4
};

struct GeologicalRecord {
  std::string name = std::string(kSpecimenNameLength, ' ');
  float azimuth = 0;
  float dip = 0;
  std::array<TectonicSystem, 2> systems{};  // unreduced first angle = angle 1
};

// Nothing in the system writes .GED files; the encoders make the files of tests and tools. Each
// number is written in the general form without blanks, cut to its field.
std::string EncodeGeologicalHeader(const GeologicalHeaderRecord& header);
std::string EncodeGeologicalRecord(const GeologicalRecord& record);
// Fails for a record that is not 64 bytes and for numbers that are no single-precision value.
Decoded<GeologicalHeaderRecord> DecodeGeologicalHeader(std::string_view bytes);
// Fails besides for a code character that is a control byte (a record cut or shifted, not one
// typed) and for angles that do not fit the .RAN record.
Decoded<GeologicalRecord> DecodeGeologicalRecord(std::string_view bytes);

// The search key of a sample record: its 12-byte name in upper case without trailing blanks.
std::string GeologicalKey(std::string_view recordBytes);
// Records 2 to n in file order (each as read): the index of the first whose key occurs anywhere
// in the specimen name (an all-blank name has the empty key, which occurs in every name).
std::optional<std::size_t> FindGeologicalRecord(const std::vector<std::string>& records,
                                                std::string_view specimenName);

// --- .RAN -------------------------------------------------------------------------------------

// A parameter as the header stores it: its general form without the trailing blank, cut or
// padded to 3 characters (3 is " 3 ", 12 is " 12").
std::string ParameterText(float value);

struct RanHeaderRecord {
  std::int16_t nextFreeRecord = 0;  // 2 + the number of specimen records
  LocalityBlock locality = ZeroLocalityBlock();
  std::array<std::string, 4> parameterTexts = {std::string(3, '\0'), std::string(3, '\0'),
                                               std::string(3, '\0'), std::string(3, '\0')};
  std::string spare = std::string(4, '\0');  // not used by the system, kept as read

  // P1 to P4 as numbers (VAL of the texts).
  std::array<float, 4> parameters() const;
  bool operator==(const RanHeaderRecord&) const = default;
};

struct RanTectonicSystem {
  char firstCode = '0';
  char secondCode = '0';
  std::array<std::int16_t, 4> angles{};
  bool operator==(const RanTectonicSystem&) const = default;
};

struct RanSpecimenRecord {
  std::string name = std::string(kSpecimenNameLength, ' ');
  float field = 0;                       // A/m, of the current field step
  float meanAbsolutePrincipalValue = 0;  // times 1E6
  std::array<float, 6> tensor{};         // normed k11, k22, k33, k12, k23, k31
  std::array<RanTectonicSystem, 2> systems{};
  bool operator==(const RanSpecimenRecord&) const = default;
};

std::string EncodeRanHeader(const RanHeaderRecord& header);
std::string EncodeRanSpecimenRecord(const RanSpecimenRecord& record);
// Fails for a record that is not 64 bytes.
Decoded<RanHeaderRecord> DecodeRanHeader(std::string_view bytes);
// Fails besides for a single that is a NaN or an infinity.
Decoded<RanSpecimenRecord> DecodeRanSpecimenRecord(std::string_view bytes);

// Whether a header read from a .RAN file of `fileLength` bytes can take the next record: its
// next free record number is at least 2, below the 16-bit limit, and every record it counts is
// wholly in the file. Empty when it can; the reason otherwise.
std::string CheckRanHeader(const RanHeaderRecord& header, std::int64_t fileLength);
// Whether a .RAN file of `fileLength` bytes holds every record it can take (records 2 to 32766):
// its header's next free record number is at the 16-bit limit, which one more record would
// pass, and every record it counts is in the file. Such a file is whole, not damaged.
bool RanFileFull(const RanHeaderRecord& header, std::int64_t fileLength);

// The record of one specimen: the name upper case cut or padded to 12, each tectonic angle
// rounded (halves to even). Nothing when a value cannot be stored (a field or tensor component
// that is not a finite number, an angle beyond 16 bits).
std::optional<RanSpecimenRecord> MakeRanSpecimenRecord(std::string_view specimenName, float field,
                                                       float meanAbsolutePrincipalValue,
                                                       const std::array<float, 6>& normedTensor,
                                                       const SpecimenOrientation& orientation);

}  // namespace anisotropy
