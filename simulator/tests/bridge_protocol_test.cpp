// The bridge's answers on the wire, byte by byte on the virtual clock: which bytes each command
// gets, when the first one comes and how the rest are paced.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulator/bridge.h"
#include "simulator/tests/wire.h"

namespace simulator {
namespace {

using testing::Wire;

// Microseconds of byte k of a reply at 4800 baud: ten bit times a byte.
std::int64_t ByteOffset(int k) {
  return std::llround(k * 1e7 / 4800);
}

Config Cryostat() {
  Config c;
  c.device = TemperatureDevice::kCryostat;
  return c;
}

struct ReplyCase {
  const char* command;
  const char* reply;
  bool cryostat;
};

TEST(SimBridgeReplies, EachCommandGetsItsLine) {
  const ReplyCase cases[] = {
      {"e", "** BELT ENABLE   \r\n", false},
      {"t", "** BELT DISABLE  \r\n", false},
      {"i", "** READY         \r\n", false},
      {"u", "** LEVEL SET     \r\n", false},
      {"d", "** LEVEL HALT    \r\n", false},
      {"h", "** BELT DISABLE  \r\n", false},
      {"R", "** AUTO RANGE    \r\n", false},
      {"1", "** MANUAL RANGE  \r\n", false},
      {"4", "** MANUAL RANGE  \r\n", false},
      {"Z", "** END OF ZEROING\r\n", false},
      {"S", "** STOP          \r\n", false},
      {"XC1", "** Cool test ON  \r\n", false},
      {"XC0", "** Cool test OFF \r\n", false},
      {"#", "** HX-3 READY    \r\n", false},
      {"Y", "** HX-3 READY    \r\n", false},
      {"Y", "** CRYOSTAT READY\r\n", true},
      {"XP1", "0", false},
      {"XP1", "1", true},
      {"C", "** COOLING IS OK \r\n", false},
      {"T", "01097            \r\n", false},
      {"w", "", false},
  };
  for (const ReplyCase& c : cases) {
    Wire wire(c.cryostat ? Cryostat() : Config());
    EXPECT_EQ(wire.exchange(c.command), c.reply) << c.command;
  }
}

// The status lists the programs accept, as they build them; a status reply that is not in
// the list of a program that sends the command would end that program.
TEST(SimBridgeReplies, StatusRepliesAreAcceptedByTheProgramsThatSendTheCommands) {
  const std::string romis =
      "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE ** STOP ** LEVEL HALT "
      "** LEVEL SET ** READY ** END OF ZEROING ";
  const std::string posim =
      "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** BELT ENABLE ** STOP ** LEVEL HALT "
      "** LEVEL SET ** READY ** FIELD SET** END OF ZEROING ";
  const std::string therv =
      "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** STOP ** LEVEL SET ** END OF ZEROING "
      "** HX-3 READY ** COOLING IS OK ** Cool test ON";
  const std::string cryval =
      "** AUTO RANGE ** MANUAL RANGE ** BELT DISABLE ** STOP ** LEVEL SET ** END OF ZEROING "
      "** HX-3 READY ** COOLING IS OK ** Cool test OFF";
  struct Sent {
    const char* command;
    const std::string* list;
  } sent[] = {{"i", &romis},  {"u", &romis},  {"d", &romis},   {"h", &romis},  {"R", &romis},
              {"Z", &romis},  {"S", &romis},  {"h", &posim},   {"R", &posim},  {"1", &posim},
              {"2", &posim},  {"3", &posim},  {"4", &posim},   {"Z", &posim},  {"u", &therv},
              {"R", &therv},  {"Z", &therv},  {"XC1", &therv}, {"#", &therv},  {"C", &therv},
              {"S", &therv},  {"u", &cryval}, {"R", &cryval},  {"Z", &cryval}, {"XC0", &cryval},
              {"C", &cryval}, {"S", &cryval}};
  for (const Sent& s : sent) {
    Wire wire;
    std::string line = wire.exchange(s.command);
    ASSERT_EQ(line.size(), 19u) << s.command;
    std::string text = line.substr(0, 17);
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_NE(s.list->find(text), std::string::npos) << s.command << " -> " << text;
  }
}

TEST(SimBridgeTiming, FirstByteAfterTheActionTimeThenTenBitTimesEach) {
  Wire wire;
  wire.clock.advanceTo(1.0);
  wire.exchange("e");
  ASSERT_EQ(wire.got.size(), 19u);
  for (int k = 0; k < 19; ++k) {
    EXPECT_EQ(wire.got[k].micros, 1'100'000 + ByteOffset(k)) << k;
  }
  EXPECT_EQ(wire.got[18].micros - wire.got[0].micros, 37'500);  // 18 bytes at 480 bytes/s
}

TEST(SimBridgeTiming, ActionTimesAndBaudAreConfigurable) {
  Config c;
  c.actionTimes["Z"] = 12.5;
  c.baud = 9600;
  Wire wire(c);
  wire.exchange("Z");
  ASSERT_EQ(wire.got.size(), 19u);
  EXPECT_EQ(wire.got[0].micros, 12'500'000);
  EXPECT_EQ(wire.got[18].micros - wire.got[0].micros, std::llround(18 * 1e7 / 9600));
}

// A command that comes while the bridge still answers the previous one waits its turn: the
// line carries one reply after the other.
TEST(SimBridgeTiming, ACommandWhileBusyIsAnsweredAfterTheReplyInProgress) {
  Wire wire;
  wire.send("B");
  wire.clock.advanceTo(1.0);
  wire.send("e");
  wire.run(60);
  const std::string all = wire.text();
  ASSERT_EQ(all.size(), 19u + 802u + 19u);
  EXPECT_EQ(all.substr(0, 19), "** BULK          \r\n");
  EXPECT_EQ(all.substr(821), "** BELT ENABLE   \r\n");
  std::int64_t blockEnd = 4'000'000 + ByteOffset(821);
  EXPECT_EQ(wire.got[821].micros, blockEnd + 100'000);
}

// The version number the programs read from characters 11-12 and 14-15: month + 12 x year.
TEST(SimBridgeVersion, FiftyEightBytesWhoseNumberTheProgramsAccept) {
  Wire wire;
  std::string v = wire.exchange("XV");
  ASSERT_EQ(v.size(), 58u);
  EXPECT_EQ(v.substr(56), "\r\n");
  EXPECT_EQ(v.substr(10, 5), "04.08");
  double number = std::stoi(v.substr(10, 2)) + 12 * std::stoi(v.substr(13, 2));
  EXPECT_GE(number, 38);
  EXPECT_LE(number, 900);
  EXPECT_NE(v.find("SIMULATED"), std::string::npos);
}

TEST(SimBridgeField, TheFieldByteIsTakenRawAndSetsTheField) {
  Wire wire;
  EXPECT_NEAR(wire.bridge.field(), 151.2 / 0.50395, 1e-9);
  // 19 is XOFF, 88 is "X": both are the potentiometer value here, not flow control or a command.
  EXPECT_EQ(wire.exchange(std::string("F\x13", 2)), "** FIELD SET     \r\n");
  EXPECT_DOUBLE_EQ(wire.bridge.field(), 20.2 / 0.50395);
  EXPECT_EQ(wire.exchange("FX"), "** FIELD SET     \r\n");
  EXPECT_DOUBLE_EQ(wire.bridge.field(), 89.2 / 0.50395);
  // The byte may come in a write of its own.
  wire.send("F");
  EXPECT_EQ(wire.exchange(std::string(1, '\xe2')), "** FIELD SET     \r\n");
  EXPECT_DOUBLE_EQ(wire.bridge.field(), 227.2 / 0.50395);
  EXPECT_EQ(wire.bridge.occurrences("F"), 3);
}

TEST(SimBridgeHeating, FourDigitsHalfASecondLaterLatchThePower) {
  Wire wire;
  wire.send("H");
  wire.run(0.5);
  EXPECT_TRUE(wire.got.empty());
  std::int64_t digitsAt = wire.nowMicros();
  EXPECT_EQ(wire.exchange("0040"), "** HEATING SET   \r\n");
  EXPECT_EQ(wire.bridge.heatingPower(), 40);
  EXPECT_EQ(wire.got[0].micros, digitsAt + 100'000);
  wire.send("H");
  wire.send("1");
  wire.send("23");
  EXPECT_EQ(wire.exchange("4"), "** HEATING SET   \r\n");
  EXPECT_EQ(wire.bridge.heatingPower(), 1234);
}

TEST(SimBridgeHeating, AnInterruptedPowerCommandIsDropped) {
  Wire wire;
  wire.send("H00");
  // "T" is no digit: the bridge drops the power command and answers "T".
  EXPECT_EQ(wire.exchange("T"), "01097            \r\n");
  EXPECT_EQ(wire.bridge.heatingPower(), 0);
  // Digits long after "H" are not its power: they start commands of their own (unknown ones).
  wire.send("H");
  wire.run(6);
  EXPECT_EQ(wire.exchange("0500"), "");
  EXPECT_EQ(wire.bridge.heatingPower(), 0);
  EXPECT_EQ(wire.bridge.occurrences("H"), 0);
}

TEST(SimBridgeStop, StopCutsTheRunningMeasurementAndAnswersStop) {
  Wire wire;
  wire.send("B");
  wire.run(1.0);
  EXPECT_EQ(wire.exchange("S"), "** STOP          \r\n");
  EXPECT_EQ(wire.got[0].micros, 1'050'000);

  // During the block: what is on the line stays, the rest never comes.
  Wire w2;
  w2.send("B");
  w2.run(4.5);  // header and part of the block are out
  std::size_t before = w2.got.size();
  ASSERT_GT(before, 19u);
  std::int64_t stopAt = w2.nowMicros();
  w2.send("S");
  w2.run(60);
  EXPECT_EQ(w2.text(before), "** STOP          \r\n");
  EXPECT_EQ(w2.got[before].micros, stopAt + 50'000);
  EXPECT_LT(before, 19u + 802u);
}

TEST(SimBridgeCooling, RepliesFollowTheScriptThenStayGood) {
  Config c;
  c.coolingScript = {false, false, true, false};
  Wire wire(c);
  const char* expected[] = {"E8 BAD COOLING   \r\n", "E8 BAD COOLING   \r\n",
                            "** COOLING IS OK \r\n", "E8 BAD COOLING   \r\n",
                            "** COOLING IS OK \r\n", "** COOLING IS OK \r\n"};
  for (const char* e : expected) EXPECT_EQ(wire.exchange("C"), e);
}

TEST(SimBridgeRange, RangeCommandsSelectTheRangeOfTheNextBlocks) {
  Wire wire;
  for (int r : {3, 1, 4, 2}) {
    wire.exchange(std::to_string(r));
    std::string reply = wire.exchange("A");
    std::vector<int> words = testing::BlockWords(reply);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], r);
  }
  wire.exchange("R");
  EXPECT_EQ(testing::BlockWords(wire.exchange("B"))[0], 2);  // 1e-3 SI fits range 2
}

TEST(SimBridgeLog, CommandsAndRepliesAreLoggedWithTheirTimes) {
  Wire wire;
  std::vector<Bridge::LogEntry> log;
  wire.bridge.setLog([&](const Bridge::LogEntry& e) { log.push_back(e); });
  wire.exchange(std::string("F\x96", 2));
  wire.exchange("B");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(log[0].fromProgram);
  EXPECT_EQ(log[0].text, "F 150");
  EXPECT_FALSE(log[1].fromProgram);
  EXPECT_EQ(log[1].text, "** FIELD SET     \\r\\n");
  EXPECT_DOUBLE_EQ(log[1].at, 0.3);
  EXPECT_EQ(log[3].text, "** BULK          \\r\\n + block of 401 words");
}

}  // namespace
}  // namespace simulator
