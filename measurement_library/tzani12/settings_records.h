#pragma once
// One 50-byte record of a program's settings file: the value in the general number form in
// columns 1-25, a 22-character label in 26-47, "|" in 48, CR LF. The operator may edit the file
// with a text editor, so the reader takes the value and label as free-format items.

#include <cstdint>
#include <string>
#include <string_view>

#include "measurement_library/library.h"

namespace measurement {

inline constexpr int kSettingsRecordLength = 50;
inline constexpr int kSettingsLabelLength = 22;

// The 50 bytes of a record as the writer lays them out.
std::string EncodeSettingsRecord(float value, std::string_view label);
// Value and label (trailing blanks removed) of a record's bytes; false when no number stands
// where the value belongs, or one that no single holds ("1E39", "4.4E999").
bool DecodeSettingsRecord(std::string_view record, float& value, std::string& label);

// Reads record `recordNumber` of `lib.settingsFileName` on channel `lib.settingsChannel` (closed
// and opened afresh; left open). A missing file, a record beyond the end or partly there, or a
// record without a number a single can hold raise platform::FileError for the caller's handler.
// Reading never creates the file: an empty file made by a read would hide a missing one at the
// next start.
void ReadSettingsRecord(Library& lib, std::int16_t recordNumber, float& value, std::string& label);

// Replaces record `recordNumber` (the file grows when it lies beyond the end). A write that fails
// (a full disk, a failing device) raises platform::FileError with the file as it was: the record
// is written whole or not at all, and a file that the write would have created is not left
// behind.
void WriteSettingsRecord(Library& lib, std::int16_t recordNumber, float value,
                         std::string_view label);

}  // namespace measurement
