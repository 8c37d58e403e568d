/*
 * Stores orientation parameters and factor selections as 8-byte text records on channel 2 and
 * reads them back. Saving runs each value through an encoder into the record writer and puts a
 * marker behind the records it vouches for; loading takes each record as text, decodes it and
 * throws when a number does not fit. The loaders do not look at the markers, so a caller that
 * cares must ask for the marker first. The channel has to be open before any of the file functions
 * is called.
 */
#include "measurement_library/tzorf/pafa.h"

#include <optional>
#include <utility>

#include "platform/basic_text.h"

namespace measurement {

namespace {

// A field assigned into the 8-byte record buffer: cut to its first 8 characters or padded.
std::string RecordField(std::string_view text) {
  return platform::FitToWidth(text, kPafaRecordLength);
}

}  // namespace

// The value with its sign has to fit eight positions: a wider one comes back from the mask with a
// leading "%", is cut to 8 characters and would be read as 0.
std::string EncodePafaInteger(float value) {
  return RecordField(platform::FormatUsing("########", value));
}

// 10.5 becomes "   10.50": five positions, the point and two decimals fill the record exactly.
std::string EncodePafaDecimal(float value) {
  return RecordField(platform::FormatUsing("#####.##", value));
}

// Blanks go in front here, whereas RecordField would add them behind. A loaded name already has 8
// characters and is therefore saved again unchanged.
std::string EncodePafaName(std::string_view name) {
  if (name.size() >= static_cast<std::size_t>(kPafaRecordLength)) {
    return std::string(name.substr(0, kPafaRecordLength));
  }
  return std::string(kPafaRecordLength - name.size(), ' ') + std::string(name);
}

std::optional<float> DecodePafaNumber(std::string_view record) {
  return platform::SingleFromDouble(platform::Val(record));
}

bool IsPafaMarker(std::string_view record) {
  return record == kPafaMarker;
}

std::optional<std::int16_t> DecodeFactorNumber(std::string_view record) {
  const std::optional<float> value = DecodePafaNumber(record);
  if (!value) return std::nullopt;
  // Rounding 1E30 to a 16-bit integer is an overflow, not a number.
  return platform::Int16FromNumber(*value);
}

// Blanks decode to 0 and do not match the marker, so a file that is too short reads as zeros
// without valid markers.
std::string ReadPafaRecord(Library& lib, int recordNumber) {
  std::optional<std::string> record = lib.pc.files().getRecord(kPafaChannel, recordNumber);
  if (!record) return std::string(kPafaRecordLength, ' ');
  return *record;
}

void WritePafaRecord(Library& lib, int recordNumber, std::string_view record) {
  lib.pc.files().putRecord(kPafaChannel, recordNumber, RecordField(record));
}

namespace {

[[noreturn]] void Damaged(int recordNumber, std::string_view what) {
  throw platform::FileError(
      platform::ErrorCode::kOverflow,
      "PAFA.SAV: record " + std::to_string(recordNumber) + " holds " + std::string(what));
}

}  // namespace

float ReadPafaNumber(Library& lib, int recordNumber) {
  const std::optional<float> value = DecodePafaNumber(ReadPafaRecord(lib, recordNumber));
  if (!value) Damaged(recordNumber, "a number no single holds");
  return *value;
}

bool PafaRecordHoldsMarker(Library& lib, int recordNumber) {
  return IsPafaMarker(ReadPafaRecord(lib, recordNumber));
}

// Decoding into a local vector and moving it at the end is what protects p when a later record
// throws.
void LoadOrientationParameters(Library& lib, Vector& p) {
  Vector loaded(kOrientationParameterCount);
  for (int i = 1; i <= kOrientationParameterCount; ++i) loaded(i) = ReadPafaNumber(lib, i);
  p = std::move(loaded);
}

void SaveOrientationParameters(Library& lib, const Vector& p) {
  for (int i = 1; i <= 5; ++i) WritePafaRecord(lib, i, EncodePafaInteger(p(i)));
  WritePafaRecord(lib, 6, EncodePafaDecimal(p(6)));
  // Written last, so a file without the marker gains it only after all six values are in place.
  WritePafaRecord(lib, kPafaParametersMarkerRecord, kPafaMarker);
}

FactorSelection LoadFactorSelection(Library& lib) {
  FactorSelection selection;
  for (int i = 0; i < kMaxSelectedFactors; ++i) {
    const int record = kPafaFirstNumberRecord + i;
    const std::optional<std::int16_t> number = DecodeFactorNumber(ReadPafaRecord(lib, record));
    if (!number) Damaged(record, "a factor number beyond a 16-bit integer");
    selection.numbers[i] = *number;
    selection.names[i] = ReadPafaRecord(lib, kPafaFirstNameRecord + i);
  }
  // Eight stands when no zero is found. Numbers 3, 0, 7 give a count of 1, although the 7 stays in
  // its slot.
  selection.count = kMaxSelectedFactors;
  for (int i = 0; i < kMaxSelectedFactors; ++i) {
    if (selection.numbers[i] == 0) {
      selection.count = static_cast<std::int16_t>(i);
      break;
    }
  }
  return selection;
}

// Slots behind the count must be 0 on entry: a leftover number directly after the last chosen one
// would join the selection at the next load.
void SaveFactorSelection(Library& lib, const FactorSelection& selection) {
  for (int i = 0; i < kMaxSelectedFactors; ++i) {
    WritePafaRecord(lib, kPafaFirstNumberRecord + i, EncodePafaInteger(selection.numbers[i]));
  }
  WritePafaRecord(lib, kPafaNumbersMarkerRecord, kPafaMarker);
  for (int i = 0; i < kMaxSelectedFactors; ++i) {
    WritePafaRecord(lib, kPafaFirstNameRecord + i, EncodePafaName(selection.names[i]));
  }
  WritePafaRecord(lib, kPafaSelectionMarkerRecord, kPafaMarker);
}

}  // namespace measurement
