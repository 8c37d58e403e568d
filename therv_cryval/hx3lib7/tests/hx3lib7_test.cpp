// HX3LIB7 against a scripted far end on the virtual clock: the bulk block read with its profile
// (the row-1 line, its error words, read errors and a quiet line, the bulk result with its
// standard error), the settings records byte for byte, the exchange log's lines.

#include "therv_cryval/hx3lib7/hx3lib7.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "measurement_library/tests/block_encoder.h"
#include "measurement_library/tzani12/data_blocks.h"
#include "measurement_library/tzani12/settings_records.h"
#include "platform/tests/virtual_pc.h"

namespace hx3lib7 {
namespace {

using measurement::testing::BlockEncoder;
using platform::Instant;

constexpr Instant kStart = 0.25;
constexpr float kScaleBase = 0.9876f;

// A PC with the serial line open and the exchange log on its channel.
struct Bench {
  Bench() {
    v.pc.openSerial(1);
    lib.scaleBase = kScaleBase;
    lib.bulkGain = 1.5f;
    v.files.openAppend(kExchangeLogChannel, "THERV.LOG");
  }
  void Send(const BlockEncoder& block, std::size_t badByte = SIZE_MAX) {
    const std::string& bytes = block.bytes();
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      v.device.replies.emplace(
          kStart + static_cast<double>(k) * measurement::testing::kByteSpacing,
          platform::SerialDevice::Byte{static_cast<std::uint8_t>(bytes[k]), k == badByte});
    }
  }
  void ReadBulk(double wordLimit = platform::kForever) {
    readings = measurement::Vector(400);
    const measurement::BlockReception reception =
        measurement::ReceiveBulkBlock(lib, 200, readings, scale, BulkBlockReading(wordLimit));
    restart = reception.restarted ? -1 : 0;
    errorFlag = reception.errorWord ? -1 : 0;
    range = reception.errorWord ? reception.lastRangeWord : reception.range;
  }
  measurement::BulkReading ReadBulkResult(double wordLimit = platform::kForever) {
    return measurement::ReceiveBulkResult(lib, BulkBlockReading(wordLimit));
  }
  std::string Log() {
    v.files.close(kExchangeLogChannel);
    std::ifstream in(v.dir.file("THERV.LOG"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int Beeps() const {
    int n = 0;
    for (const auto& s : v.speaker.sounds()) n += s.beep ? 1 : 0;
    return n;
  }
  int Tones() const {
    int n = 0;
    for (const auto& s : v.speaker.sounds()) n += s.beep ? 0 : 1;
    return n;
  }

  platform::testing::VirtualPc v;
  measurement::Library lib{v.pc};
  measurement::Vector readings;
  float scale = 123.0f;  // what a failed block must leave alone
  std::int16_t restart = 99;
  std::int16_t errorFlag = 99;
  std::int16_t range = 99;
};

class Hx3BlockTest : public ::testing::Test, protected Bench {};

TEST_F(Hx3BlockTest, AWholeBlockShowsItsLineOnRowOneWithoutATone) {
  v.pc.screen().locate(10, 7);
  Send(BlockEncoder().range(2).samples(400, [](int i) { return i % 50; }));
  ReadBulk();
  EXPECT_EQ(range, 2);
  EXPECT_EQ(restart, 0);
  EXPECT_EQ(errorFlag, 0);
  EXPECT_FLOAT_EQ(scale, measurement::BlockScaleOf(kScaleBase, 2));
  EXPECT_EQ(readings(1), 1.0f);
  EXPECT_EQ(readings(400), 0.0f);
  // Half a second after the last word columns 1 to 50 are blank; the date and time stay.
  const std::string after = v.pc.screen().rowText(1);
  EXPECT_EQ(after.substr(0, 50), std::string(50, ' '));
  EXPECT_EQ(after.substr(60, 12), v.clock.dateText() + "  ");
  EXPECT_EQ(Tones(), 0);
  EXPECT_EQ(v.pc.screen().cursor(), (platform::CursorPosition{10, 7}));
}

TEST_F(Hx3BlockTest, TheLineShowsTransferRangeAndClockWhileTheBlockComes) {
  // Half a block, then the line falls quiet: the line stays as it was at the last word.
  Send(BlockEncoder().range(2).samples(200, [](int) { return 0; }));
  ReadBulk(20);
  const std::string row = v.pc.screen().rowText(1);
  EXPECT_EQ(row.substr(10, 11), "Transferred");
  EXPECT_EQ(row.substr(24, 3), " 50");
  EXPECT_EQ(row.substr(27, 2), " %");
  EXPECT_EQ(row.substr(34, 8), "Range 2 ");
  EXPECT_EQ(row.substr(60, 10), v.clock.dateText());
  EXPECT_EQ(row.substr(70, 2), "  ");
  EXPECT_EQ(range, 0);
}

TEST_F(Hx3BlockTest, ARestartWritesTheRangeLineAgainAndTheResultUsesTheTwoPhaseFit) {
  Send(BlockEncoder()
           .range(1)
           .samples(150, [](int) { return 0; })
           .restart()
           .range(3)
           .samples(400, [](int i) { return i <= 200 ? 100 : 0; }));
  const auto [r, value, drift, error] = ReadBulkResult();
  EXPECT_EQ(r, 3);
  // Two phases: the first half in the coil at 100 units, the second out.
  const double f = measurement::BlockScaleOf(kScaleBase, 3) * 1.5;
  EXPECT_NEAR(value, 100 * f, 1e-4 * 100 * f);
  EXPECT_NEAR(drift, 0, 1e-6);
  EXPECT_NEAR(error, 0, 1e-6);
}

TEST_F(Hx3BlockTest, TheBulkResultCarriesTheFitsStandardError) {
  // Three phases: 101 to 300 in the coil at 100 units, noise of +-1 alternating.
  Send(BlockEncoder().range(2).samples(
      400, [](int i) { return (i >= 101 && i <= 300 ? 100 : 0) + (i % 2 == 0 ? 1 : -1); }));
  const auto [r, value, drift, error] = ReadBulkResult();
  EXPECT_EQ(r, 2);
  const double f = measurement::BlockScaleOf(kScaleBase, 2) * 1.5;
  EXPECT_NEAR(value, 100 * f, 1e-3 * 100 * f);
  // The residual is +-1 unit: its standard error, scaled, is of the order of f / sqrt(400).
  EXPECT_GT(error, 0.01 * f);
  EXPECT_LT(error, 0.2 * f);
}

TEST(Hx3Block, ErrorWordsEndTheBlockOnTheWorkingScreen) {
  const struct {
    std::int32_t word;
    const char* text;
  } cases[] = {{0x8000, "** OUT OF RANGE  "}, {32222, "E4 POSITION ERROR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    BlockEncoder block;
    // The error word as the 51st word: the range word and 49 samples before it.
    block.range(4).samples(49, [](int) { return 7; }).word(c.word).samples(10, [](int) {
      return 0;
    });
    {
      Bench b;
      b.Send(block);
      const Instant before = b.v.clock.now();
      b.ReadBulk();
      EXPECT_EQ(b.errorFlag, -1);
      EXPECT_EQ(b.range, 4);
      EXPECT_EQ(b.scale, 123.0f);
      EXPECT_EQ(b.v.pc.screen().rowText(1).substr(0, 17), c.text);
      EXPECT_EQ(b.Beeps(), 3);
      EXPECT_GE(b.v.clock.now() - before, 3.0) << "three beeps a second apart";
    }
    // The bulk result of such a block is no point: range 0, so the callers measure again.
    Bench b;
    b.Send(block);
    const auto [r, value, drift, error] = b.ReadBulkResult();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(error, 0.0f);
  }
}

TEST_F(Hx3BlockTest, TheTimingWordIsAnOrdinarySample) {
  Send(
      BlockEncoder().range(1).samples(10, [](int) { return 0; }).word(0x80D5).samples(389, [](int) {
        return 0;
      }));
  ReadBulk();
  EXPECT_EQ(errorFlag, 0);
  EXPECT_EQ(range, 1);
  EXPECT_EQ(readings(11), 24789.0f);
}

TEST_F(Hx3BlockTest, AReadErrorOrAQuietLineIsLoggedAndStopsTheBridge) {
  const struct {
    const char* what;
    std::size_t badByte;  // SIZE_MAX: the line falls quiet after 20 words instead
  } cases[] = {{"read error on word 10", 19}, {"quiet line", SIZE_MAX}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::testing::VirtualPc pc;
    pc.pc.openSerial(1);
    pc.files.openAppend(kExchangeLogChannel, "THERV.LOG");
    measurement::Library l{pc.pc};
    BlockEncoder block;
    block.range(2).samples(c.badByte == SIZE_MAX ? 19 : 399, [](int) { return 0; });
    for (std::size_t k = 0; k < block.bytes().size(); ++k) {
      pc.device.replies.emplace(kStart + static_cast<double>(k) / 480,
                                platform::SerialDevice::Byte{
                                    static_cast<std::uint8_t>(block.bytes()[k]), k == c.badByte});
    }
    const Instant before = pc.clock.now();
    const auto [r, value, drift, error] = measurement::ReceiveBulkResult(l, BulkBlockReading(20));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(drift, 0.0f);
    EXPECT_EQ(error, 0.0f);
    EXPECT_EQ(pc.device.writtenText(), "S");
    EXPECT_GE(pc.clock.now() - before, 5.0);
    pc.files.close(kExchangeLogChannel);
    std::ifstream in(pc.dir.file("THERV.LOG"), std::ios::binary);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.substr(19), " -> New meas\r");
  }
}

TEST(Hx3SettingsRecords, ThePaddedLabelFieldWritesTheSharedLibrarysRecord) {
  for (const char* label : {"TEMPMAX", "TEMPMIN", "HEAT RATE", "LINGER", "ETAL", "GAIN"}) {
    EXPECT_EQ(EncodeSettingsRecord(500, LabelField(label)),
              measurement::EncodeSettingsRecord(500, label))
        << label;
  }
  EXPECT_EQ(LabelField("TEMPMAX"), "TEMPMAX               |");
  // The bare label is written as it stands: no "|" in column 48.
  const std::string bare = EncodeSettingsRecord(500, "TEMPMAX");
  EXPECT_EQ(bare.size(), 50u);
  EXPECT_EQ(bare[47], ' ');
  EXPECT_EQ(bare.substr(48), "\r\n");
}

TEST(Hx3SettingsRecords, ReadingLeavesTheLabelAlone) {
  platform::testing::VirtualPc v;
  measurement::Library lib{v.pc};
  lib.settingsFileName = "THERV.SAV";
  hx3lib7::WriteSettingsRecord(lib, 4, 650, LabelField("TEMPMAX"));
  float value = 0;
  std::string label = "scratch";
  hx3lib7::ReadSettingsRecord(lib, 4, value, label);
  EXPECT_EQ(value, 650.0f);
  EXPECT_EQ(label, "scratch");
  v.files.close(3);
  std::ifstream in(v.dir.file("THERV.SAV"), std::ios::binary);
  std::string record(50, '\0');
  in.seekg(150);
  in.read(record.data(), 50);
  EXPECT_EQ(record, measurement::EncodeSettingsRecord(650, "TEMPMAX"));
}

TEST(Hx3ExchangeLog, LinesAreDateTimeAndTheEvent) {
  EXPECT_EQ(ExchangeLogLine("12-31-2026", "23:59:59", "-> New Cmd B"),
            "12-31-2026 23:59:59 -> New Cmd B");
  platform::testing::VirtualPc v(23 * 3600.0 + 59 * 60 + 59.5);
  AppendToExchangeLog(v.pc, "not open: nothing happens");
  v.files.openAppend(kExchangeLogChannel, "CRYVAL.LOG");
  AppendToExchangeLog(v.pc, "Execution failed");
  v.pc.waitFor(1);
  AppendToExchangeLog(v.pc, "Execution failed");
  v.files.close(kExchangeLogChannel);
  std::ifstream in(v.dir.file("CRYVAL.LOG"), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str(),
            "01-15-2026 23:59:59 Execution failed\r\n01-16-2026 00:00:00 Execution failed\r\n");
}

}  // namespace
}  // namespace hx3lib7
