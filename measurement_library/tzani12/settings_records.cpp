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
  std::optional<std::string> number = platform::ScanItem(items, platform::ItemKind::kNumber);
  if (!number || !platform::IsCompleteNumber(*number)) return false;
  value = static_cast<float>(platform::Val(*number));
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
                                                  std::to_string(recordNumber) + " has no value");
  }
  value = v;
  label = l;
}

void WriteSettingsRecord(Library& lib, std::int16_t recordNumber, float value,
                         std::string_view label) {
  Reopen(lib, platform::RandomOpen::kCreateIfMissing);
  lib.pc.files().putRecord(lib.settingsChannel, recordNumber, EncodeSettingsRecord(value, label));
}

}  // namespace measurement
