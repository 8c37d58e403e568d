/*
 * Keeps the exchange log, lays out and stores fixed-length settings records, and sets up how a
 * bulk block is read. The block profile carries a pointer to the routine that gives a block up, so
 * the reader calls back into this code when the line fails, and that routine writes to the same
 * log. Callers pass the library in each time; nothing is stored here between calls.
 */
#include "therv_cryval/hx3lib7/hx3lib7.h"

#include "measurement_library/tzani12/settings_records.h"
#include "measurement_library/wire.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"

namespace hx3lib7 {

namespace {
constexpr float kStopPause = 5.0f;
}  // namespace

std::string ExchangeLogLine(std::string_view date, std::string_view time, std::string_view event) {
  return std::string(date) + " " + std::string(time) + " " + std::string(event);
}

void AppendToExchangeLog(platform::Pc& pc, std::string_view event) {
  platform::Files& files = pc.files();
  if (!files.isOpen(kExchangeLogChannel)) return;
  try {
    files.writeLine(kExchangeLogChannel,
                    ExchangeLogLine(pc.clock().dateText(), pc.clock().timeText(), event));
  } catch (const platform::FileError&) {
    // dropped (see the header)
  }
}

std::string EncodeSettingsRecord(float value, std::string_view labelField) {
  std::string record(measurement::kSettingsRecordLength, ' ');
  const std::string number = platform::PrintedNumber(value);
  // Number and label overwrite as many characters as they bring, so the record keeps its length:
  // 25 for the number, 23 for the label, then CR and LF, 50 in all.
  record.replace(0, std::min<std::size_t>(number.size(), 25), number, 0, 25);
  record.replace(25, kLabelFieldLength, platform::FitToWidth(labelField, kLabelFieldLength));
  record[48] = '\r';
  record[49] = '\n';
  return record;
}

// "TEMPMAX" gets 15 blanks and then the bar, which fills the 23-character field exactly.
std::string LabelField(std::string_view label) {
  return platform::FitToWidth(label, measurement::kSettingsLabelLength) + "|";
}

void ReadSettingsRecord(measurement::Library& lib, std::int16_t recordNumber, float& value,
                        std::string& label) {
  (void)label;  // the caller's text stays as it was
  // Takes the label the shared reader insists on returning, so the caller's text is not touched.
  std::string ignored;
  measurement::ReadSettingsRecord(lib, recordNumber, value, ignored);
}

void WriteSettingsRecord(measurement::Library& lib, std::int16_t recordNumber, float value,
                         std::string_view labelField) {
  platform::Files& files = lib.pc.files();
  // The channel is closed first because the same number is opened again for random access just
  // below. The file stays open on it afterwards. Record 4 starts at byte 150.
  files.close(lib.settingsChannel);
  files.openRandom(lib.settingsChannel, lib.settingsFileName, measurement::kSettingsRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  files.putRecord(lib.settingsChannel, recordNumber, EncodeSettingsRecord(value, labelField));
}

void GiveUpBlock(measurement::Library& lib) {
  AppendToExchangeLog(lib.pc, "-> New meas");
  try {
    lib.pc.serial().write(
        measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
  } catch (const platform::FileError&) {
    // the line is gone; the caller's next command finds out
  }
  // The pause comes before the draining so that bytes still arriving after the stop command are
  // thrown away too, and not read as part of the next reply. Both steps run even if the write
  // failed.
  WaitSeconds(lib, kStopPause);
  DrainSerialInput(lib);
}

measurement::BlockReaderProfile BulkBlockReading(double wordLimit) {
  measurement::BlockReaderProfile profile;
  profile.progress = measurement::BlockProgressLine::kAboveGraph;
  profile.errorWords = measurement::BulkErrorDisplay::kWorkingScreen;
  profile.cues = false;
  profile.wordLimit = wordLimit;
  profile.lineFailed = &GiveUpBlock;
  return profile;
}

}  // namespace hx3lib7
