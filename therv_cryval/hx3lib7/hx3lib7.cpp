#include "therv_cryval/hx3lib7/hx3lib7.h"

#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/tzani12/settings_records.h"
#include "measurement_library/tzmat1/fits.h"
#include "measurement_library/wire.h"
#include "platform/basic_text.h"
#include "platform/runtime_error.h"

namespace hx3lib7 {

namespace {

constexpr int kProgressStart = 11;
constexpr int kProgressColumn = 25;
constexpr int kRangeColumn = 35;
constexpr int kClockColumn = 61;
constexpr float kCompletionPause = 0.5f;
constexpr float kStopPause = 5.0f;

// The texts an error word leaves on row 1 (the bulk block knows only these two).
std::string_view ErrorWordText(std::int16_t word) {
  return word == measurement::kOutOfRangeWord ? std::string_view("** OUT OF RANGE ")
                                              : std::string_view("E4 POSITION ERROR");
}

std::string ThreeWide(int value) {
  std::string text = std::to_string(value);
  return std::string(text.size() < 3 ? 3 - text.size() : 0, ' ') + text;
}

enum class WordRead { kWord, kLineFailed };

// The next word of the block, low byte first; a read error or a quiet line fails it.
WordRead NextWord(measurement::Library& lib, double wordLimit, std::int16_t& word) {
  platform::Pc& pc = lib.pc;
  if (!pc.waitFor(wordLimit, [&] { return pc.serial().waiting() >= 2; })) {
    return WordRead::kLineFailed;
  }
  std::string bytes;
  try {
    bytes = pc.serial().read(2);
  } catch (const platform::SerialReadError&) {
    return WordRead::kLineFailed;
  }
  const auto low = static_cast<std::uint8_t>(bytes[0]);
  const auto high = static_cast<std::uint8_t>(bytes[1]);
  word = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  return WordRead::kWord;
}

void ShowRange(platform::Pc& pc, std::int16_t range) {
  platform::Screen& screen = pc.screen();
  screen.locate(kBlockRow, kRangeColumn);
  screen.print("Range" + platform::PrintedNumber(static_cast<std::int32_t>(range)) + "    ");
  screen.locate(kBlockRow, kClockColumn);
  screen.print(pc.clock().dateText() + "  " + pc.clock().timeText());
}

// The block broke off: logged, the bridge stopped, what it still sends discarded.
void GiveUpBlock(measurement::Library& lib, std::int16_t& range) {
  AppendToExchangeLog(lib.pc, "-> New meas");
  range = 0;
  try {
    lib.pc.serial().write(
        measurement::Encode(measurement::BridgeCommand::Of(measurement::Command::kStop)));
  } catch (const platform::FileError&) {
    // the line is gone; the caller's next command finds out
  }
  WaitSeconds(lib, kStopPause);
  DrainSerialInput(lib);
}

void ReportErrorWord(measurement::Library& lib, std::int16_t word) {
  platform::Pc& pc = lib.pc;
  platform::Screen& screen = pc.screen();
  screen.clearWindow();
  screen.locate(kBlockRow, 1);
  screen.print(ErrorWordText(word));
  screen.newline();
  for (int n = 0; n < 3; ++n) {
    pc.speaker().beep();
    pc.sleepOrKey(1);
  }
}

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
  record.replace(0, std::min<std::size_t>(number.size(), 25), number, 0, 25);
  record.replace(25, kLabelFieldLength, platform::FitToWidth(labelField, kLabelFieldLength));
  record[48] = '\r';
  record[49] = '\n';
  return record;
}

std::string LabelField(std::string_view label) {
  return platform::FitToWidth(label, measurement::kSettingsLabelLength) + "|";
}

void ReadSettingsRecord(measurement::Library& lib, std::int16_t recordNumber, float& value,
                        std::string& label) {
  (void)label;  // the caller's text stays as it was
  std::string ignored;
  measurement::ReadSettingsRecord(lib, recordNumber, value, ignored);
}

void WriteSettingsRecord(measurement::Library& lib, std::int16_t recordNumber, float value,
                         std::string_view labelField) {
  platform::Files& files = lib.pc.files();
  files.close(lib.settingsChannel);
  files.openRandom(lib.settingsChannel, lib.settingsFileName, measurement::kSettingsRecordLength,
                   platform::RandomOpen::kCreateIfMissing);
  files.putRecord(lib.settingsChannel, recordNumber, EncodeSettingsRecord(value, labelField));
}

void ReceiveBulkBlock(measurement::Library& lib, std::int16_t pairCount,
                      measurement::Vector& readings, float& blockScale, std::int16_t& restartFlag,
                      std::int16_t& blockErrorFlag, std::int16_t& range, double wordLimit) {
  platform::Pc& pc = lib.pc;
  platform::Screen& screen = pc.screen();
  blockErrorFlag = 0;
  const platform::CursorPosition callerCursor = screen.cursor();
  screen.locate(kBlockRow, kProgressStart);
  screen.print(std::string(68, ' '));
  screen.locate(kBlockRow, kProgressStart);
  screen.print("Transferred    0  %");
  int lastShown = 0;
  restartFlag = 0;

  const int count = 2 * static_cast<int>(pairCount);
  measurement::BlockDecoder decoder(measurement::BlockType::kBulk,
                                    [count](std::int16_t) { return count; });
  for (;;) {
    std::int16_t word = 0;
    if (NextWord(lib, wordLimit, word) == WordRead::kLineFailed) {
      GiveUpBlock(lib, range);
      return;
    }
    const measurement::BlockDecoder::Step step = decoder.feedWord(word);
    using Kind = measurement::BlockDecoder::Step::Kind;
    switch (step.kind) {
      case Kind::kNeedMore:
        break;
      case Kind::kBadRange:
        // No range the bridge measures in: nothing of the block can be scaled.
        screen.locate(kBlockRow, 1);
        screen.print(std::string(50, ' '));
        range = 0;
        return;
      case Kind::kRange:
        range = step.range;
        ShowRange(pc, range);
        break;
      case Kind::kRestart:
        restartFlag = -1;
        break;
      case Kind::kError:
        ReportErrorWord(lib, word);
        blockErrorFlag = -1;
        return;
      case Kind::kSample:
      case Kind::kComplete: {
        readings(step.index) = step.sample;
        const int progress = measurement::ProgressValue(step.index, count);
        if (progress != lastShown) {
          screen.locate(kBlockRow, kProgressColumn);
          screen.print(ThreeWide(progress));
          lastShown = progress;
        }
        if (step.kind == Kind::kComplete) {
          WaitSeconds(lib, kCompletionPause);
          screen.locate(kBlockRow, 1);
          screen.print(std::string(50, ' '));
          blockScale = measurement::BlockScaleOf(lib.scaleBase, range);
          screen.locate(callerCursor.row, callerCursor.column);
          return;
        }
        break;
      }
    }
  }
}

void ReceiveBulkResult(measurement::Library& lib, float& value, float& drift, float& standardError,
                       std::int16_t& range, double wordLimit) {
  constexpr std::int16_t kPairs = 200;
  // The readings of the phases are the gap of a whole block apart in time.
  constexpr std::int16_t kGap = 400;
  measurement::Vector readings(2 * kPairs);
  float scale = 0.0f;
  std::int16_t restartFlag = 0;
  std::int16_t errorFlag = 0;
  ReceiveBulkBlock(lib, kPairs, readings, scale, restartFlag, errorFlag, range, wordLimit);
  value = 0.0f;
  drift = 0.0f;
  standardError = 0.0f;
  if (errorFlag != 0) range = 0;
  if (range == 0) return;
  const float f = scale * lib.bulkGain;
  measurement::Vector coefficients(2);
  float fitError = 0.0f;
  if (restartFlag != 0) {
    measurement::FitTwoPhaseSeries(readings, kGap, coefficients, fitError, lib.fits);
  } else {
    measurement::FitThreePhaseSeries(readings, kGap, coefficients, fitError, lib.fits);
  }
  value = coefficients(1) * f;
  drift = coefficients(2) * f * 1000.0f;
  standardError = fitError * f;
}

}  // namespace hx3lib7
