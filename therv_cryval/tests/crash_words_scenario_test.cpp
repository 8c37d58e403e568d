// What THERV and CRYVAL leave for the crash handler (platform/emergency_words.h): armed once the
// bridge has first answered, and enough, written as the handler writes them, to switch a heater
// off that a run has on, also in the middle of a bulk measurement. (The handler itself, on a real
// line in a process that crashes, is platform/tests/emergency_words_test.cpp; the programs'
// own processes under every signal are tests/signals_real_process_test.sh.)

#include <gtest/gtest.h>

#include <string>

#include "therv_cryval/ends.h"
#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval {
namespace {

using testing::CryvalRig;
using testing::TemperatureRig;
using testing::ThervRig;

const platform::EmergencyWords kHeaterOff = {{"S", 0.3}, {"H", 0.5}, {"0000", 0}};

// The words, as the crash handler writes them, to the rig's bridge from `at` on, with the time
// then let pass for its replies.
void WriteAsTheHandlerDoes(TemperatureRig& rig, platform::Instant at) {
  for (const platform::EmergencyStep& step : rig.pc().serial().emergencyWords()) {
    rig.bridge.receive(step.bytes, at);
    at += step.pauseAfter;
  }
}

TEST(TemperatureCrashWords, AreTheStopAndTheHeaterOffWithTheExchangesPauses) {
  EXPECT_EQ(HeaterOffEmergencyWords(), kHeaterOff);
}

void ExpectArmedFromTheFirstReplyOn(TemperatureRig& rig) {
  bool beforeContact = true;
  bool armedAtVersion = false;
  rig.addLogSink([&](const simulator::Bridge::LogEntry& e) {
    if (!e.fromProgram) return;
    if (e.text == "t") beforeContact = rig.pc().serial().emergencyWords().empty();
    if (e.text == "XV") armedAtVersion = rig.pc().serial().emergencyWords() == kHeaterOff;
  });
  EXPECT_EQ(rig.runScript(testing::kThroughTheStartUp), "") << rig.screenText();
  EXPECT_TRUE(beforeContact);
  EXPECT_TRUE(armedAtVersion);
}

TEST(TemperatureCrashWords, AreArmedOnceTheBridgeHasAnswered) {
  ThervRig therv;
  ExpectArmedFromTheFirstReplyOn(therv);
  CryvalRig cryval;
  ExpectArmedFromTheFirstReplyOn(cryval);
}

// A THERV run heating, the crash between two points or in the middle of the bridge's bulk block
// (its header on the screen, the block still coming): the words leave the furnace unpowered
// either way.
TEST(TemperatureCrashWords, SwitchARunningHeaterOffAlsoInTheMiddleOfABulk) {
  for (const bool inBulk : {false, true}) {
    SCOPED_TRACE(inBulk ? "in the middle of a bulk" : "between two points");
    ThervRig rig;
    const std::string script = testing::kToTheRunScreen +
                               std::string("key F5\ntimeout 40000\nsleep 30\n") +
                               (inBulk ? "wait \"** BULK\"\n" : "");
    ASSERT_EQ(rig.runScript(script), "") << rig.screenText();
    ASSERT_GT(rig.bridge.heatingPower(), 0);
    if (inBulk) {
      ASSERT_TRUE(rig.bridge.nextByteDue().has_value());  // the block is on its way
    }
    ASSERT_EQ(rig.pc().serial().emergencyWords(), kHeaterOff);
    // The program stops here: only the words reach the bridge.
    WriteAsTheHandlerDoes(rig, rig.pc().clock().now());
    EXPECT_EQ(rig.bridge.heatingPower(), 0);
  }
}

}  // namespace
}  // namespace therv_cryval
