// Block shapes on the wire: lengths per range, the range the bridge picks, a signal too large
// for the range, and what a measurement reads for each thing in the coil.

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

TEST(SimAnisotropyBlockOnTheWire, LengthPerRange) {
  const int samples[] = {520, 456, 392, 328};
  for (int range = 1; range <= 4; ++range) {
    Wire wire;
    wire.exchange(std::to_string(range));
    std::string reply = wire.exchange("A");
    EXPECT_EQ(reply.substr(0, 19), "** ANISO         \r\n");
    ASSERT_EQ(reply.size(), 19u + 2u * (1 + samples[range - 1])) << range;
    EXPECT_EQ(BlockWords(reply)[0], range);
  }
}

TEST(SimBulkBlockOnTheWire, RangeWordAndFourHundredSamples) {
  for (int range = 1; range <= 4; ++range) {
    Config c;
    c.load = Load::kHolder;  // small enough for every range
    Wire wire(c);
    wire.exchange(std::to_string(range));
    std::string reply = wire.exchange("B");
    EXPECT_EQ(reply.substr(0, 19), "** BULK          \r\n");
    ASSERT_EQ(reply.size(), 19u + 802u) << range;
    EXPECT_EQ(BlockWords(reply)[0], range);
  }
}

// The automatic range is the most sensitive one that holds the signal (8000 units of full
// scale; a unit is 1e-4 / 7000 SI in range 1 at ScaleBase 1).
TEST(SimBulkBlockOnTheWire, AutomaticRangeFollowsTheSignal) {
  struct Case {
    double bulk;
    int range;
  } cases[] = {{1e-4, 1}, {1.1e-4, 1}, {1.2e-4, 2}, {1e-3, 2}, {5e-3, 3}, {5e-2, 4}};
  for (const Case& c : cases) {
    Config cfg;
    cfg.load = Load::kStandard;
    cfg.standardMax = c.bulk;
    cfg.holderBulk = 0;
    cfg.initialPot = 150;
    cfg.noise = 0;
    Wire wire(cfg);
    std::vector<int> words = BlockWords(wire.exchange("B"));
    EXPECT_EQ(words[0], c.range) << c.bulk;
    double step = SampleOf(words[200]) - SampleOf(words[1]);
    double expected = c.bulk * FieldFromPot(150, 0) / 300 / BlockScale(1, c.range);
    EXPECT_NEAR(step, expected, 1.0) << c.bulk;
  }
}

// A signal beyond the converter in a manual range: the out-of-range word ends the block.
TEST(SimBulkBlockOnTheWire, ASignalTooLargeForTheRangeIsOutOfRange) {
  Config cfg;
  cfg.load = Load::kStandard;  // 4e-3 SI: 280 000 units in range 1
  Wire wire(cfg);
  wire.exchange("1");
  std::vector<int> words = BlockWords(wire.exchange("B"));
  ASSERT_EQ(words.size(), 102u);  // range, the 100 readings out of the coil, &H8000
  EXPECT_EQ(words.back(), -32768);
  // A huge one in range 4 as well.
  Config huge = cfg;
  huge.standardMax = 0.5;
  Wire w4(huge);
  EXPECT_EQ(BlockWords(w4.exchange("B")).back(), -32768);
}

// What each load reads in bulk: the specimen along its first axis plus the holder, the standard
// at its maximum plus the holder, the holder alone, nothing.
TEST(SimBulkBlockOnTheWire, EachLoadReadsItsOwnValue) {
  Config base;
  base.noise = 0;
  base.device = TemperatureDevice::kNone;
  base.initialPot = 150;
  struct Case {
    Load load;
    double value;
  } cases[] = {{Load::kSpecimen, base.tensor.k11 + base.holderBulk},
               {Load::kStandard, base.standardMax + base.holderBulk},
               {Load::kHolder, base.holderBulk},
               {Load::kNothing, 0}};
  for (const Case& c : cases) {
    Wire wire(base);
    wire.bridge.setLoad(c.load);
    std::vector<int> words = BlockWords(wire.exchange("B"));
    double unit = BlockScale(1, words[0]) * 300 / FieldFromPot(150, 0);
    double step = (SampleOf(words[150]) - SampleOf(words[50])) * unit;
    EXPECT_NEAR(step, c.value, unit) << static_cast<int>(c.load);
  }
}

// The loads of the configuration override the coil for chosen occurrences, and the rotating
// measurements turn through the configured axes.
TEST(SimAnisotropyBlockOnTheWire, LoadChangesAndAxesFollowTheConfiguration) {
  Config cfg;
  cfg.noise = 0;
  cfg.holderCosine = cfg.holderSine = 0;
  cfg.phaseDegrees = 0;
  cfg.axes = {3, 1};
  cfg.device = TemperatureDevice::kNone;
  LoadChange empty;
  empty.when.command = "A";
  empty.when.occurrences = {2};
  empty.load = Load::kNothing;
  LoadChange axis2;
  axis2.when.command = "A";
  axis2.when.occurrences = {4};
  axis2.load = Load::kSpecimen;
  axis2.axis = 2;
  cfg.loads = {empty, axis2};
  Wire wire(cfg);
  // The cosine term of the first revolution: its projection on cos((i - 1/2) 2 pi / 32).
  auto cosine = [&](const std::string& reply) {
    std::vector<int> w = BlockWords(reply);
    double unit = BlockScale(1, w[0]) * 300 / FieldFromPot(150, 0);
    double a = 0;
    for (int i = 1; i <= 32; ++i) a += std::cos((i - 0.5) * 3.14159265358979 / 16) * SampleOf(w[i]);
    return a / 16 * unit;
  };
  const SymmetricTensor& k = cfg.tensor;
  const double unit1 = BlockScale(1, 1);
  EXPECT_NEAR(cosine(wire.exchange("A")), (k.k11 - k.k22) / 2, 2 * unit1);   // axis 3
  EXPECT_NEAR(cosine(wire.exchange("A")), 0, unit1);                         // empty coil
  EXPECT_NEAR(cosine(wire.exchange("A")), -(k.k22 - k.k33) / 2, 2 * unit1);  // axis 1
  EXPECT_NEAR(cosine(wire.exchange("A")), (k.k33 - k.k11) / 2, 2 * unit1);   // axis 2 (forced)
  wire.bridge.setNextAxis(1);
  EXPECT_NEAR(cosine(wire.exchange("A")), -(k.k22 - k.k33) / 2, 2 * unit1);  // axis 1
  EXPECT_NEAR(cosine(wire.exchange("A")), (k.k11 - k.k22) / 2, 2 * unit1);   // then 3 again
}

// The cosine term (SI, gain 1, no phase) of the first revolution of an anisotropy reply.
double FirstCosine(const std::string& reply) {
  std::vector<int> w = BlockWords(reply);
  double unit = BlockScale(1, w[0]) * 300 / FieldFromPot(150, 0);
  double a = 0;
  for (int i = 1; i <= 32; ++i) a += std::cos((i - 0.5) * 3.14159265358979 / 16) * SampleOf(w[i]);
  return a / 16 * unit;
}

// The operator turns the specimen to the next axis only after a measurement the program took:
// a zeroing error or a stopped measurement is repeated with the specimen as it lies.
TEST(SimAnisotropyBlockOnTheWire, AFailedMeasurementIsRepeatedInTheSameAxis) {
  Config cfg = ParseConfig(R"({"noise": 0, "gains": {"phaseDegrees": 0},
      "holder": {"cosine": 0, "sine": 0}, "temperature": {"device": "none"},
      "faults": [{"command": "A", "occurrence": 2, "kind": "zeroingError"}]})");
  const SymmetricTensor& k = cfg.tensor;
  const double axis1 = -(k.k22 - k.k33) / 2, axis2 = (k.k33 - k.k11) / 2,
               axis3 = (k.k11 - k.k22) / 2, unit = 2 * BlockScale(1, 1);
  Wire wire(cfg);
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis1, unit);
  EXPECT_EQ(wire.exchange("A"), "E7 ZEROING ERROR \r\n");
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis2, unit);
  wire.send("A");
  wire.run(9);  // the stop comes while the block is on its way
  wire.exchange("S");
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis3, unit);
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis1, unit);
}

// A rotator block cut by an error word is refused by the program and measured again: the
// specimen stays on its axis. A word the reader takes for a sample does not stop the turn.
TEST(SimAnisotropyBlockOnTheWire, ABlockWithAnErrorWordIsRepeatedInTheSameAxis) {
  Config cfg = ParseConfig(R"({"noise": 0, "gains": {"phaseDegrees": 0},
      "holder": {"cosine": 0, "sine": 0}, "temperature": {"device": "none"},
      "faults": [{"command": "A", "occurrence": 2, "kind": "errorWord", "sample": 300,
                  "word": 32222},
                 {"command": "A", "occurrence": 3, "kind": "errorWord", "sample": 40,
                  "word": -32555, "continue": true},
                 {"command": "A", "occurrence": 4, "kind": "errorWord", "sample": 100,
                  "word": -32768},
                 {"command": "A", "occurrence": 5, "kind": "errorWord", "sample": 100,
                  "word": 12000}]})");
  const SymmetricTensor& k = cfg.tensor;
  const double axis1 = -(k.k22 - k.k33) / 2, axis2 = (k.k33 - k.k11) / 2,
               axis3 = (k.k11 - k.k22) / 2, unit = 2 * BlockScale(1, 1);
  Wire wire(cfg);
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis1, unit);
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis2, unit);  // level error
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis2, unit);  // timing error, block goes on
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis2, unit);  // out of range
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis2, unit);  // an odd sample: taken
  EXPECT_NEAR(FirstCosine(wire.exchange("A")), axis3, unit);
}

// The hand-turned positions likewise: a reading cut by a position error is taken again.
TEST(SimBulkBlockOnTheWire, APositionIsMeasuredAgainAfterAFailedReading) {
  Config cfg = ParseConfig(R"({"noise": 0, "holder": {"bulk": 0},
      "coil": {"bulkDirection": "fifteenPositions"}, "temperature": {"device": "none"},
      "faults": [{"command": "B", "occurrence": 2, "kind": "errorWord", "sample": 120,
                  "word": 32222}]})");
  Wire wire(cfg);
  auto reading = [&]() {
    std::vector<int> w = BlockWords(wire.exchange("B"));
    return (SampleOf(w[200]) - SampleOf(w[50])) * BlockScale(1, w[0]);
  };
  const SymmetricTensor& k = cfg.tensor;
  const double scale = FieldFromPot(150, 0) / 300;
  EXPECT_NEAR(reading() / scale, (k.k11 + k.k22) / 2 - k.k12, 1.5e-7);  // position 1
  wire.exchange("B");                                                   // position 2 fails
  EXPECT_NEAR(reading() / scale, (k.k11 + k.k22) / 2 + k.k12, 1.5e-7);  // position 2 again
  EXPECT_NEAR(reading() / scale, k.k11, 1.5e-7);                        // position 3
}

// The ends of the configuration's ranges make an absurd instrument, but one that answers: a
// signal far beyond the converter ends its block out of range, the sensor reading stays five
// digits, and nothing overflows on the way.
TEST(SimBlocksAtTheEndsOfTheRanges, AnAbsurdBridgeStillAnswers) {
  Config cfg = ParseConfig(R"({"scaleBase": 1e-6, "noise": 1, "drift": 1, "zeroLevel": 24000,
      "fullScale": 1, "gains": {"bulk": 1e-6, "anisotropy": 1e-6},
      "specimen": {"tensor": [10, -10, 10, -10, 10, -10], "actualVolume": 10000,
                   "nominalVolume": 0.001},
      "temperature": {"furnace": {"gain": 100, "sensor": {"a": 1, "b": 1, "c": 1}}}})");
  Wire wire(cfg);
  for (const char* command : {"A", "B"}) {
    const std::vector<int> w = BlockWords(wire.exchange(command));
    ASSERT_GE(w.size(), 2u) << command;
    EXPECT_EQ(w.back(), static_cast<std::int16_t>(kOutOfRangeWord)) << command;
  }
  wire.exchange("H9999");
  wire.run(3000);
  EXPECT_EQ(wire.exchange("T"), "99999            \r\n");
}

// Noise from a fixed seed: two bridges with one configuration send the same bytes; another
// seed sends other samples.
TEST(SimBlocksAreDeterministic, SameSeedSameBytes) {
  Config cfg;
  Wire a(cfg), b(cfg);
  EXPECT_EQ(a.exchange("A"), b.exchange("A"));
  EXPECT_EQ(a.exchange("B"), b.exchange("B"));
  cfg.seed = 99;
  Wire c(cfg);
  Wire d;
  EXPECT_NE(c.exchange("B"), d.exchange("B"));
}

}  // namespace
}  // namespace simulator
