#pragma once
// PAFA.SAV: the orientation parameters and the anisotropy-factor selection that ROMIS and POSIM
// share. A random file of 8-byte records on channel 2, opened by the program at start-up and left
// open for the run. Numbers stand as right-aligned text without line ends; only the three marker
// records end in CR LF, so the file reads as three text lines in an editor, and labs do write it
// by hand:
//
//   records 1-5    P1..P5, rounded to whole numbers, "########"
//   record  6      P6 (nominal volume, ccm), "#####.##"
//   record  7      marker: P1..P6 are valid
//   records 8-15   numbers of the selected factors 1..8 (0 = none), "########"
//   record  16     marker (written with every saved selection)
//   records 17-24  names of the selected factors, right-justified, cut to 8 characters
//   record  25     marker: the selection is valid
//
// A record is read back as VAL of its 8 characters, so text that is no number is 0, and a record
// beyond the end of the file reads as eight blanks. A number that no single holds ("1E39",
// "4.4E999"), or a factor number beyond a 16-bit integer, makes the file damaged: the reader
// raises platform::FileError, as for a file it cannot read. Nothing here catches file errors.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "measurement_library/library.h"
#include "measurement_library/tzmat1/matrix.h"

namespace measurement {

inline constexpr int kPafaChannel = 2;
inline constexpr int kPafaRecordLength = 8;
inline constexpr int kPafaRecordCount = 25;
// "|", five blanks, CR, LF.
inline constexpr std::string_view kPafaMarker = "|     \r\n";

inline constexpr int kPafaParametersMarkerRecord = 7;
inline constexpr int kPafaFirstNumberRecord = 8;
inline constexpr int kPafaNumbersMarkerRecord = 16;
inline constexpr int kPafaFirstNameRecord = 17;
inline constexpr int kPafaSelectionMarkerRecord = 25;

inline constexpr int kOrientationParameterCount = 6;
inline constexpr int kAnisotropyFactorCount = 38;  // factors are numbered 1..38
inline constexpr int kMaxSelectedFactors = 8;
inline constexpr int kFactorNameLength = 8;

// Which anisotropy factors the result page prints. Slot i (1..8) is element i - 1.
struct FactorSelection {
  std::int16_t count = 0;  // the number of leading non-zero numbers
  // 1..38, 0 = none. A hand-edited file may hold other numbers: they count as selected and print
  // blanks, so that no factor vanishes from a page unseen.
  std::array<std::int16_t, kMaxSelectedFactors> numbers{};
  std::array<std::string, kMaxSelectedFactors> names;  // 8 characters once loaded
};

// --- Record codec (pure) ---

// A whole number right-aligned in 8 characters ("########").
std::string EncodePafaInteger(float value);
// Two decimals right-aligned in 8 characters ("#####.##").
std::string EncodePafaDecimal(float value);
// A name right-justified in 8 characters, cut to its first 8.
std::string EncodePafaName(std::string_view name);
// VAL of a record's characters, as a single; nothing when no single holds it (a damaged file).
std::optional<float> DecodePafaNumber(std::string_view record);
bool IsPafaMarker(std::string_view record);
// The factor number a record holds: its value rounded to the nearest integer (halves to even),
// kept as it is when it lies outside 1..38 (an unknown factor, which prints blanks); nothing
// when it does not fit a 16-bit integer (a damaged file, the old runtime's overflow).
std::optional<std::int16_t> DecodeFactorNumber(std::string_view record);

// --- File access on channel 2 ---

// The 8 characters of a record (eight blanks beyond the end of the file).
std::string ReadPafaRecord(Library& lib, int recordNumber);
void WritePafaRecord(Library& lib, int recordNumber, std::string_view record);
// The number of a record; platform::FileError when no single holds it.
float ReadPafaNumber(Library& lib, int recordNumber);
bool PafaRecordHoldsMarker(Library& lib, int recordNumber);

// P(1..6) := records 1 to 6; p is given the shape 1 to 6. A damaged record raises
// platform::FileError and leaves p as it was.
void LoadOrientationParameters(Library& lib, Vector& p);
// Records 1 to 5 := P1..P5, record 6 := P6, record 7 := the marker.
void SaveOrientationParameters(Library& lib, const Vector& p);

// Numbers from records 8 to 15, names from 17 to 24, count up to the first 0 (8 when none):
// a number outside the catalogue counts and prints blanks. A damaged number record raises
// platform::FileError.
FactorSelection LoadFactorSelection(Library& lib);
// Records 8 to 15 := the numbers, 16 := marker, 17 to 24 := the names right-justified, 25 :=
// marker. The count is not stored: the first 0 ends the selection.
void SaveFactorSelection(Library& lib, const FactorSelection& selection);

}  // namespace measurement
