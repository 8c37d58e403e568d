/*
 * Feeds JSON text to ParseConfig, and files to LoadConfigFile, then checks the Config that comes
 * back or the ConfigError thrown in its place. The accepting tests compare fields with literals or
 * with a default-constructed Config, so a changed default shows up here. The refusing tests run
 * tables of bad input and search the error message for the place of the mistake and, for numbers,
 * the permitted range. The last tests go through the disk, first with a temporary file and then
 * with the shipped examples. No test relies on another having run.
 */
#include "simulator/config.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace simulator {
namespace {

// Seed and k11 are compared with a fresh Config, so their defaults may change freely. Baud, action
// time, reply and device are pinned to literals, and changing one of those defaults means changing
// this test too.
TEST(SimConfig, AnEmptyFileGivesTheDefaults) {
  Config c = ParseConfig("{}");
  Config d;
  EXPECT_EQ(c.seed, d.seed);
  EXPECT_EQ(c.baud, 4800);
  EXPECT_DOUBLE_EQ(c.tensor.k11, d.tensor.k11);
  EXPECT_DOUBLE_EQ(c.actionTime("A"), 8.0);
  // reply() holds the bare text. The padding to 17 characters and the CR LF belong to the line,
  // not to the configuration.
  EXPECT_EQ(c.reply("i"), "** READY");
  EXPECT_EQ(c.device, TemperatureDevice::kFurnace);
  EXPECT_TRUE(c.faults.empty());
}

// A file that sets something in every section.
TEST(SimConfig, EverySectionIsRead) {
  // Baud 9600, 12.5 s for "A" and the reply to "i" differ from the defaults pinned in the test
  // above, so a key that was silently skipped would fail here.
  Config c = ParseConfig(R"({
    "seed": 42, "baud": 9600, "scaleBase": 2.0, "fullScale": 6000, "zeroLevel": 12,
    "noise": 1e-9, "drift": 3e-7, "version": "X", "heatingDigitsTimeout": 2,
    "actionTimes": {"A": 12.5, "w": 0.3},
    "replies": {"i": "** BELT ENABLE"},
    "gains": {"bulk": 0.9, "anisotropy": 1.1, "phaseDegrees": -18},
    "field": {"nonlinearity": 0.02, "initialPot": 4},
    "specimen": {"tensor": [1, 2, 3, 4, 5, 6], "nominalVolume": 8, "actualVolume": 7.5,
                 "temperatureFactor": [[0, 1], [600, 0.1]]},
    "holder": {"bulk": -1e-6, "cosine": 1e-8, "sine": 2e-8},
    "standard": {"max": 5e-3, "min": 4e-3},
    "coil": {"load": "holder", "axes": [2, 3], "bulkDirection": "fifteenPositions"},
    "loads": [{"command": "B", "occurrence": [1, 2], "load": "standard", "position": 3}],
    "temperature": {"device": "cryostat",
                    "furnace": {"ambient": 20, "gain": 1.1, "timeConstant": 500,
                                "sensor": {"r0": 1000}},
                    "cryostat": {"bath": -190, "bathSeconds": 100, "ambient": 22,
                                 "initial": -189, "gain": 0.02, "timeConstant": 300,
                                 "sensor": {"offset": 5, "c": 0}},
                    "coolingScript": ["bad", "ok"]},
    "faults": [{"command": "B", "occurrence": 3, "kind": "restart", "sample": 9, "range": 4}]
  })");
  EXPECT_EQ(c.seed, 42u);
  EXPECT_EQ(c.baud, 9600);
  EXPECT_DOUBLE_EQ(c.scaleBase, 2.0);
  EXPECT_DOUBLE_EQ(c.drift, 3e-7);
  EXPECT_DOUBLE_EQ(c.actionTime("A"), 12.5);
  EXPECT_DOUBLE_EQ(c.actionTime("B"), 4.0);  // the others keep their defaults
  EXPECT_DOUBLE_EQ(c.actionTime("w"), 0.3);
  EXPECT_EQ(c.reply("i"), "** BELT ENABLE");
  // Only "i" is given under "replies": setting one entry must leave the others at their defaults.
  EXPECT_EQ(c.reply("R"), "** AUTO RANGE");
  EXPECT_DOUBLE_EQ(c.phaseDegrees, -18);
  EXPECT_EQ(c.initialPot, 4);
  // k31 takes the last of the six tensor numbers, so this also shows that the array is read to its
  // end.
  EXPECT_DOUBLE_EQ(c.tensor.k31, 6);
  EXPECT_DOUBLE_EQ(c.actualVolume, 7.5);
  ASSERT_EQ(c.temperatureFactor.size(), 2u);
  EXPECT_DOUBLE_EQ(c.holderSine, 2e-8);
  EXPECT_DOUBLE_EQ(c.standardMin, 4e-3);
  EXPECT_EQ(c.load, Load::kHolder);
  EXPECT_EQ(c.axes, (std::vector<int>{2, 3}));
  EXPECT_EQ(c.bulkDirection, BulkDirection::kFifteenPositions);
  ASSERT_EQ(c.loads.size(), 1u);
  // [1, 2] lists single occurrences, it is not a pair of bounds: [2, 4] would hit the second and
  // fourth command but not the third. Here the third "B" is outside the list.
  EXPECT_TRUE(c.loads[0].when.matches("B", 2));
  EXPECT_FALSE(c.loads[0].when.matches("B", 3));
  EXPECT_EQ(c.loads[0].position, 3);
  EXPECT_EQ(c.device, TemperatureDevice::kCryostat);
  EXPECT_DOUBLE_EQ(c.furnace.sensor.r0, 1000);
  EXPECT_DOUBLE_EQ(c.furnace.sensor.a, 3.9083e-3);  // unset fields keep the Pt100 law
  // The cryostat's default law has a non-zero c, so an explicit 0 must count as a value and not as
  // "unset".
  EXPECT_DOUBLE_EQ(c.cryostat.sensor.c, 0);
  EXPECT_DOUBLE_EQ(c.cryostat.bathSeconds, 100);
  // "bad" becomes false and "ok" true, in the order of the file, which is the order in which the
  // "C" commands use them up.
  EXPECT_EQ(c.coolingScript, (std::vector<bool>{false, true}));
  ASSERT_EQ(c.faults.size(), 1u);
  EXPECT_EQ(c.faults[0].kind, FaultKind::kRestart);
  // The JSON key "sample" ends up in the field count.
  EXPECT_EQ(c.faults[0].count, 9);
  EXPECT_EQ(c.faults[0].range, 4);
}

TEST(SimConfig, MistakesAreRefusedWithWhereTheyAre) {
  // where is a fragment to be found in the message: usually a JSON pointer, with array indexes
  // from 0, otherwise just a key name or a word such as "JSON".
  struct Case {
    const char* json;
    const char* where;
  } cases[] = {
      {R"({"specimen": {"tensr": [1]}})", "/specimen/tensr"},
      {R"({"specimen": {"tensor": [1, 2, 3]}})", "/specimen/tensor"},
      {R"({"noise": "loud"})", "/noise"},
      {R"({"faults": [{"kind": "silence"}]})", "/faults/0"},
      {R"({"faults": [{"command": "B", "kind": "gremlin"}]})", "/faults/0/kind"},
      {R"({"faults": [{"command": "B", "kind": "restart"}]})", "sample"},
      {R"({"faults": [{"command": "B", "kind": "stall", "sample": 0}]})", "/faults/0/sample"},
      {R"({"faults": [{"command": "B", "kind": "restart", "sample": 5, "range": 7}]})",
       "/faults/0/range"},
      {R"({"faults": [{"command": "e", "occurrence": 0, "kind": "silence"}]})", "occurrence"},
      {R"({"loads": [{"command": "T", "load": "holder"}]})", "/loads/0/command"},
      {R"({"coil": {"axes": [4]}})", "/coil/axes"},
      {R"({"temperature": {"device": "oven"}})", "/temperature/device"},
      {R"({"temperature": {"coolingScript": ["fine"]}})", "coolingScript"},
      {R"({"faults": [{"command": "e", "kind": "junk", "junk": "\u0100"}]})", "/faults/0/junk"},
      {R"({"gains": {"bulk": 0}})", "/gains/bulk"},
      {"{ not json", "JSON"},
  };
  for (const Case& c : cases) {
    try {
      ParseConfig(c.json);
      // Reached only if ParseConfig returned normally. The failure is recorded without leaving the
      // loop, so the remaining cases still run.
      ADD_FAILURE() << "taken: " << c.json;
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos)
          << c.json << " -> " << e.what();
    }
  }
}

// Numbers beyond what the bridge can work with are refused with their field and range, never
// taken to overflow the simulation (an instant reply, gigabytes of line, a crash).
TEST(SimConfig, NumbersOutsideTheirRangeAreRefusedWithTheRange) {
  // Several numbers are chosen to look valid once narrowed: 4294967297 is 2^32 + 1 and would wrap
  // to occurrence 1 in 32 bits, and 4294967296 would wrap to seed 0. So the check has to come
  // before the conversion. 1e500 does not even fit a double and gets its own wording, while 1e300
  // does fit and is refused by the field's limits. A baud of 1e12 is refused for its form, as not
  // a whole number.
  struct Case {
    const char* json;
    const char* where;
    const char* range;
  } cases[] = {
      {R"({"noise": 1e500})", "/noise", "beyond any range"},
      {R"({"specimen": {"tensor": [1, 2, 3, 4, 5, -1e400]}})", "/specimen/tensor/5",
       "beyond any range"},
      {R"({"faults": [{"command": "B", "kind": "delay", "seconds": 1e999}]})", "/faults/0/seconds",
       "beyond any range"},
      {R"({"noise": 2})", "/noise", "from 0 to 1"},
      {R"({"noise": -1e-9})", "/noise", "from 0 to 1"},
      {R"({"actionTimes": {"A": 1e300}})", "/actionTimes/A", "from 0 to 3600"},
      {R"({"actionTimes": {"B": -4}})", "/actionTimes/B", "from 0 to 3600"},
      {R"({"faults": [{"command": "B", "kind": "delay", "seconds": -2}]})", "/faults/0/seconds",
       "from 0 to 3600"},
      {R"({"faults": [{"command": "e", "kind": "length", "length": 2000000000}]})",
       "/faults/0/length", "from 0 to 4096"},
      {R"({"faults": [{"command": "e", "occurrence": 4294967297, "kind": "silence"}]})",
       "/faults/0/occurrence", "from 1 to 2147483647"},
      {R"({"faults": [{"command": "e", "occurrence": [1, 18446744073709551615],
                       "kind": "silence"}]})",
       "/faults/0/occurrence", "from 1 to 2147483647"},
      {R"({"loads": [{"command": "A", "occurrence": -5, "load": "holder"}]})",
       "/loads/0/occurrence", "from 1 to 2147483647"},
      {R"({"faults": [{"command": "A", "kind": "stall", "sample": 3000000000}]})",
       "/faults/0/sample", "from 1 to 100000"},
      {R"({"faults": [{"command": "A", "kind": "errorWord", "sample": 3, "word": 70000}]})",
       "/faults/0/word", "from -32768 to 65535"},
      {R"({"seed": 4294967296})", "/seed", "from 0 to 4294967295"},
      {R"({"seed": -1})", "/seed", "from 0 to 4294967295"},
      {R"({"baud": 5})", "/baud", "from 10 to 1000000"},
      {R"({"baud": 1e12})", "/baud", "whole number"},
      {R"({"scaleBase": 1e-300})", "/scaleBase", "from 1e-06 to 1000000"},
      {R"({"zeroLevel": 30000})", "/zeroLevel", "from -8192 to 24000"},
      {R"({"gains": {"anisotropy": 1e30}})", "/gains/anisotropy", "from 1e-06 to 1000000"},
      {R"({"heatingDigitsTimeout": 1e200})", "/heatingDigitsTimeout", "from 0.001 to 3600"},
      {R"({"specimen": {"actualVolume": 0}})", "/specimen/actualVolume", "from 0.001 to 10000"},
      {R"({"specimen": {"temperatureFactor": [[0, 1], [1e9, 1]]}})", "/specimen/temperatureFactor",
       "from -273.15 to 2000"},
      {R"({"holder": {"bulk": 1e40}})", "/holder/bulk", "from -10 to 10"},
      {R"({"temperature": {"furnace": {"sensor": {"c": 1e100}}}})", "/temperature/furnace/sensor/c",
       "from -1 to 1"},
      {R"({"temperature": {"cryostat": {"timeConstant": 0}}})",
       "/temperature/cryostat/timeConstant", "from 0.001 to 10000000"},
      {R"({"field": {"initialPot": 256}})", "/field/initialPot", "from 0 to 255"},
  };
  for (const Case& c : cases) {
    try {
      ParseConfig(c.json);
      ADD_FAILURE() << "taken: " << c.json;
    } catch (const ConfigError& e) {
      // Place and range must both appear in the same message, so one text is searched twice.
      const std::string what = e.what();
      EXPECT_NE(what.find(c.where), std::string::npos) << c.json << " -> " << what;
      EXPECT_NE(what.find(c.range), std::string::npos) << c.json << " -> " << what;
    }
  }
  // The ends of the ranges are taken.
  EXPECT_NO_THROW(ParseConfig(R"({"noise": 1, "actionTimes": {"A": 3600, "B": 0},
      "seed": 4294967295, "faults": [{"command": "e", "kind": "length", "length": 4096,
      "occurrence": 2147483647}]})"));
}

// Junk can be any byte: characters up to \u00ff are one byte each.
TEST(SimConfig, JunkCarriesAnyByteValue) {
  Config c = ParseConfig(
      R"({"faults": [{"command": "e", "kind": "junk", "junk": "\u0000\u0013\u00ff"}]})");
  ASSERT_EQ(c.faults.size(), 1u);
  // The explicit length 3 is needed: built from the pointer alone, the string would end at the
  // leading zero byte and be empty.
  EXPECT_EQ(c.faults[0].text, std::string("\0\x13\xff", 3));
}

TEST(SimConfig, ReadFromAFile) {
  std::string path = ::testing::TempDir() + "bridge_config_test.json";
  {
    // The inner block closes the stream, which flushes the text to disk before the file is loaded.
    std::ofstream out(path);
    out << R"({"seed": 5})";
  }
  EXPECT_EQ(LoadConfigFile(path).seed, 5u);
  // Removing the file cleans up and also sets up the next check, where the same path no longer
  // exists and must give a ConfigError like any other bad configuration.
  std::remove(path.c_str());
  EXPECT_THROW(LoadConfigFile(path), ConfigError);
}

}  // namespace
}  // namespace simulator

namespace simulator {
namespace {

// The example files shipped beside the simulator stay readable.
TEST(SimConfig, TheExamplesParse) {
  // QMB_SOURCE_DIR has to be supplied by the build as a string. An example that fails to load does
  // not stop the loop, so one run names every broken file.
  for (const char* name : {"posim.json", "cryostat.json", "troubled.json"}) {
    std::string path = std::string(QMB_SOURCE_DIR) + "/simulator/examples/" + name;
    EXPECT_NO_THROW(LoadConfigFile(path)) << name;
  }
  // Another direction would parse just as well, so the value posim.json must give is checked
  // separately.
  EXPECT_EQ(
      LoadConfigFile(std::string(QMB_SOURCE_DIR) + "/simulator/examples/posim.json").bulkDirection,
      BulkDirection::kFifteenPositions);
}

}  // namespace
}  // namespace simulator
