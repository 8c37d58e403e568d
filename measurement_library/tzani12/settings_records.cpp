#include "measurement_library/tzani12/settings_records.h"

#include "platform/basic_text.h"
#include "platform/files_items.h"
#include "platform/runtime_error.h"

namespace measurement {

using platform::ErrorCode;
using platform::FileError;

std::string EncodeSettingsRecord(float value, std::string_view label) {
  std::string record(kSettingsRecordLength, ' ');
  std::string number = platform::PrintedNumber(value);
  record.replace(0, std::min<std::size_t>(number.size(), 25), number, 0, 25);
  record.replace(25, kSettingsLabelLength, platform::FitToWidth(label, kSettingsLabelLength));
  record[47] = '|';
  record[48] = '\r';
  record[49] = '\n';
  return record;
}

bool DecodeSettingsRecord(std::string_view record, float& value, std::string& label) {
  // The operator may edit the file: the value and the label are free-format items, the
  // number running to the first blank, comma or line end; it must be a number to count.
  platform::TextCursor items(record);
  // A value no single holds ("1E39") is as damaged as no value at all: an infinity read here
  // would go on into gains and volumes.
  std::optional<std::string> number = platform::ScanItem(items, platform::ItemKind::kNumber);
  if (!number || number->empty()) return false;
  const std::optional<float> single = platform::NumberItemValue(*number);
  if (!single) return false;
  value = *single;
  std::string text = platform::ScanItem(items, platform::ItemKind::kText).value_or("");
  text = text.substr(0, kSettingsLabelLength);
  text.erase(text.find_last_not_of(' ') + 1);
  label = text;
  return true;
}

namespace {
void Reopen(Library& lib, platform::RandomOpen how) {
  platform::Files& files = lib.pc.files();
  files.close(lib.settingsChannel);
  files.openRandom(lib.settingsChannel, lib.settingsFileName, kSettingsRecordLength, how);
}
}  // namespace

void ReadSettingsRecord(Library& lib, std::int16_t recordNumber, float& value, std::string& label) {
  Reopen(lib, platform::RandomOpen::kMustExist);
  platform::Files& files = lib.pc.files();
  std::optional<std::string> record = files.getRecord(lib.settingsChannel, recordNumber);
  if (!record || files.length(lib.settingsChannel) <
                     static_cast<std::int64_t>(recordNumber) * kSettingsRecordLength) {
    throw FileError(ErrorCode::kInputPastEnd,
                    lib.settingsFileName + ": record " + std::to_string(recordNumber) + " missing");
  }
  float v = 0;
  std::string l;
  if (!DecodeSettingsRecord(*record, v, l)) {
    throw FileError(ErrorCode::kTypeMismatch, lib.settingsFileName + ": record " +
                                                  std::to_string(recordNumber) +
                                                  " holds no number a single can hold");
  }
  value = v;
  label = l;
}

void WriteSettingsRecord(Library& lib, std::int16_t recordNumber, float value,
                         std::string_view label) {
  platform::Files& files = lib.pc.files();
  files.close(lib.settingsChannel);
  const bool existed = files.exists(lib.settingsFileName);
  files.openRandom(lib.settingsChannel, lib.settingsFileName, kSettingsRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  try {
    // The file layer writes a record whole or not at all.
    files.putRecord(lib.settingsChannel, recordNumber, EncodeSettingsRecord(value, label));
  } catch (const FileError&) {
    if (!existed) {
      // The open created it for this record: an empty file would pass for the settings at the
      // next start.
      try {
        files.close(lib.settingsChannel);
        files.kill(lib.settingsFileName);
      } catch (const FileError&) {
        // the write's error is the one to report
      }
    }
    throw;
  }
}

}  // namespace measurement
