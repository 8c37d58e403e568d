// Faults injected per command and occurrence, as the configuration file asks for them: what the
// line then carries, byte by byte and when.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "simulator/bridge.h"
#include "simulator/tests/wire.h"

namespace simulator {
namespace {

using testing::BlockWords;
using testing::SampleOf;
using testing::Wire;

Wire WithFaults(const std::string& faultsJson) {
  return Wire(ParseConfig(R"({"noise": 0, "temperature": {"device": "none"}, "faults": )" +
                          faultsJson + "}"));
}

struct LineCase {
  const char* name;
  const char* faults;
  const char* command;
  std::string reply;
};

TEST(SimLineFaults, ReplyBytes) {
  const LineCase cases[] = {
      {"silence", R"([{"command": "e", "kind": "silence"}])", "e", ""},
      {"missing line feed", R"([{"command": "i", "kind": "missingLf"}])", "i",
       "** READY         \r"},
      {"short line", R"([{"command": "i", "kind": "length", "length": 18}])", "i",
       "** READY        \r\n"},
      {"long line", R"([{"command": "i", "kind": "length", "length": 21}])", "i",
       "** READY           \r\n"},
      {"short version", R"([{"command": "XV", "kind": "length", "length": 20}])", "XV",
       "QMB-4S    04.08 SI\r\n"},
      {"junk first", R"([{"command": "e", "kind": "junk", "junk": "\u0000\u00ff#"}])", "e",
       std::string("\0\xff#** BELT ENABLE   \r\n", 22)},
      {"unknown text", R"([{"command": "R", "kind": "text", "text": "** WHAT IS THIS"}])", "R",
       "** WHAT IS THIS  \r\n"},
      {"zeroing error", R"([{"command": "Z", "kind": "zeroingError"}])", "Z",
       "E7 ZEROING ERROR \r\n"},
      {"bad cooling on any command", R"([{"command": "B", "kind": "badCooling"}])", "B",
       "E8 BAD COOLING   \r\n"},
      {"sensor error 5", R"([{"command": "T", "kind": "sensorError", "code": 5}])", "T",
       "E5 SENSOR ERROR  \r\n"},
      {"sensor error 6", R"([{"command": "T", "kind": "sensorError", "code": 6}])", "T",
       "E6 SENSOR ERROR  \r\n"},
      {"field refused", R"([{"command": "F", "kind": "text", "text": "** STOP"}])", "F\x96",
       "** STOP          \r\n"},
      {"text, then its length", R"([{"command": "u", "kind": "length", "length": 10},
                                    {"command": "u", "kind": "text", "text": "** STOP"}])",
       "u", "** STOP \r\n"},
  };
  for (const LineCase& c : cases) {
    Wire wire = WithFaults(c.faults);
    EXPECT_EQ(wire.exchange(c.command), c.reply) << c.name;
  }
}

TEST(SimLineFaults, OnlyTheChosenOccurrencesAreHit) {
  Wire wire = WithFaults(R"([{"command": "C", "occurrence": [2, 4], "kind": "badCooling"}])");
  const char* ok = "** COOLING IS OK \r\n";
  const char* bad = "E8 BAD COOLING   \r\n";
  const char* expected[] = {ok, bad, ok, bad, ok};
  for (const char* e : expected) EXPECT_EQ(wire.exchange("C"), e);
}

// A late first byte: the whole reply is shifted, the pacing stays.
TEST(SimLineFaults, DelayShiftsTheWholeReply) {
  Wire wire = WithFaults(R"([{"command": "B", "occurrence": 1, "kind": "delay", "seconds": 30}])");
  wire.exchange("B");
  ASSERT_EQ(wire.got.size(), 821u);
  EXPECT_EQ(wire.got.front().micros, 34'000'000);  // 4 s of measurement, 30 s late
  EXPECT_EQ(wire.got.back().micros, 34'000'000 + std::llround(820 * 1e7 / 4800));
}

// "S" answered late: the stop line comes after a program's 0.5 s wait and 0.1 s of draining.
TEST(SimLineFaults, DelayedStop) {
  Wire wire = WithFaults(R"([{"command": "S", "kind": "delay", "seconds": 0.7}])");
  wire.exchange("S");
  ASSERT_FALSE(wire.got.empty());
  EXPECT_EQ(wire.got.front().micros, 750'000);
}

// A babble built in code without its bytes (the configuration file refuses one) has nothing to
// repeat: the reply goes out as it is instead of the bridge dividing by an empty text.
TEST(SimLineFaults, ABabbleWithoutBytesAddsNothing) {
  Config config = ParseConfig(R"({"noise": 0, "temperature": {"device": "none"}})");
  Fault babble;
  babble.when.command = "i";
  babble.kind = FaultKind::kBabble;
  babble.seconds = 1;
  config.faults.push_back(babble);
  Wire wire(std::move(config));
  EXPECT_EQ(wire.exchange("i"), "** READY         \r\n");
}

TEST(SimLineFaults, ReadErrorOnTheChosenByteOnly) {
  Wire wire = WithFaults(R"([{"command": "B", "kind": "readError", "byte": 25}])");
  wire.exchange("B");
  ASSERT_EQ(wire.got.size(), 821u);
  for (std::size_t i = 0; i < wire.got.size(); ++i) {
    EXPECT_EQ(wire.got[i].readError, i == 24) << i;
  }
}

// Bulk block with a restart word in place of sample 150: 149 three-phase samples, the restart
// word, a new range word, then a whole two-phase block (specimen in for readings 1 to 200).
TEST(SimBlockFaults, RestartThenATwoPhaseBlock) {
  Wire wire = WithFaults(R"([{"command": "B", "kind": "restart", "sample": 150}])");
  std::vector<int> w = BlockWords(wire.exchange("B"));
  ASSERT_EQ(w.size(), 1u + 149u + 2u + 400u);
  EXPECT_EQ(w[0], 2);
  EXPECT_EQ(w[150], 0x7FFF);
  EXPECT_EQ(w[151], 2);
  int out = SampleOf(w[50]), in = SampleOf(w[120]);
  EXPECT_GT(in - out, 5000);
  EXPECT_EQ(SampleOf(w[149]), in);         // sample 149 of the first block: still in the coil
  EXPECT_EQ(SampleOf(w[152]), in);         // two-phase: reading 1 in the coil
  EXPECT_EQ(SampleOf(w[151 + 200]), in);   // reading 200
  EXPECT_EQ(SampleOf(w[151 + 201]), out);  // reading 201 out
  EXPECT_EQ(SampleOf(w[151 + 400]), out);
}

TEST(SimBlockFaults, RestartIntoAnotherRange) {
  Wire wire = WithFaults(R"([{"command": "A", "kind": "restart", "sample": 100, "range": 3}])");
  std::vector<int> w = BlockWords(wire.exchange("A"));
  ASSERT_EQ(w.size(), 1u + 99u + 2u + 392u);  // range 3: 12 revolutions of 32, plus 8
  EXPECT_EQ(w[0], 1);
  EXPECT_EQ(w[100], 0x7FFF);
  EXPECT_EQ(w[101], 3);
}

struct WordCase {
  const char* name;
  const char* faults;
  const char* command;
  std::size_t words;  // the block's length in words, range word included
  std::size_t at;     // index of the word to check
  int value;
};

TEST(SimBlockFaults, ErrorRangeAndStallWords) {
  const WordCase cases[] = {
      {"position error ends the bulk block",
       R"([{"command": "B", "kind": "errorWord", "sample": 51, "word": 32222}])", "B", 52, 51,
       32222},
      {"out of range ends the anisotropy block",
       R"([{"command": "A", "kind": "errorWord", "sample": 7, "word": -32768}])", "A", 8, 7,
       -32768},
      {"timing error, unsigned form",
       R"([{"command": "A", "kind": "errorWord", "sample": 300, "word": 32981}])", "A", 301, 300,
       -32555},
      {"timing error inside a bulk block, which goes on",
       R"([{"command": "B", "kind": "errorWord", "sample": 51, "word": -32555,
            "continue": true}])",
       "B", 401, 51, -32555},
      {"range word 0", R"([{"command": "A", "kind": "rangeWord", "word": 0}])", "A", 521, 0, 0},
      {"range word 7", R"([{"command": "B", "kind": "rangeWord", "word": 7}])", "B", 401, 0, 7},
      {"negative range word", R"([{"command": "B", "kind": "rangeWord", "word": -2}])", "B", 401, 0,
       -2},
      {"stall mid-way", R"([{"command": "A", "kind": "stall", "sample": 200}])", "A", 200, 0, 1},
  };
  for (const WordCase& c : cases) {
    Wire wire = WithFaults(c.faults);
    std::vector<int> w = BlockWords(wire.exchange(c.command));
    ASSERT_EQ(w.size(), c.words) << c.name;
    EXPECT_EQ(w[c.at], c.value) << c.name;
  }
}

// A stalled block leaves the bridge quiet: the program waiting for the rest waits in vain.
TEST(SimBlockFaults, StalledBlockSendsNothingMore) {
  Wire wire = WithFaults(R"([{"command": "B", "kind": "stall", "sample": 10}])");
  wire.exchange("B");
  EXPECT_EQ(wire.got.size(), 19u + 2u * 10u);
  EXPECT_FALSE(wire.bridge.nextByteDue().has_value());
}

}  // namespace
}  // namespace simulator
