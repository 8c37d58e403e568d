// The run-parameter screen as the operator meets it at start-up, and exchanges of the start-up
// that the bridge answers unusually (a zeroing error cleared, a block header where a status
// belongs).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "measurement_library/tzani12/settings_records.h"
#include "therv_cryval/tests/temperature_rig.h"

namespace therv_cryval {
namespace {

using testing::CryvalRig;
using testing::TextOn;
using testing::ThervRig;

// Record `n` of a settings file as its 50 bytes.
std::string Record(const std::string& path, int n) {
  // The file is read here directly from disk, in binary so that no byte is translated and the
  // offsets stay exact.
  std::ifstream in(path, std::ios::binary);
  // Starts as 50 zero bytes: a file that is missing or ends early leaves zeros in the result,
  // which then differs from an encoded record, so the comparison fails instead of reading stale
  // data.
  std::string record(50, '\0');
  // Records count from 1 and lie back to back, so record 4 starts at byte 150.
  in.seekg((n - 1) * 50);
  in.read(record.data(), 50);
  return record;
}

// Every script here starts with this, so its keys are sent only once start-up has reached the
// screen's key prompt.
constexpr const char* kAtTheScreen = "timeout 900\nwait \"Select Key\"\n";

TEST(TemperatureRunParameterScreen, TemperaturesAreCheckedAndWritten) {
  ThervRig rig;
  const std::string script =
      std::string(kAtTheScreen) +
      // ";" acts like F1; 801 is above the limit and becomes 800.
      "key ;\n"
      "type \"801\\r\"\n"
      "wait \"#### Illegal value\"\n"
      "sleep 3\n"
      "wait \"MAX. temperature [50 to 800 deg Celsius]       : 800\"\n"
      "type \"650\\r\"\n"
      // Tmin 100 is legal below Tmax 650.
      "wait \"min. temperature\"\n"
      "type \"100\\r\"\n"
      "wait \" F1  MAX. temperature [50 to 800 deg Celsius]       : 650\"\n"
      "expect \" F1  min. temperature [40 to 100 deg Celsius]       : 100\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  // Closed before the test opens the file itself, so the comparison is with what the program
  // finally left there.
  rig.pc().files().closeAll();
  // Record 4 must hold the last accepted maximum, 650, not the 800 that 801 was cut to on the way.
  EXPECT_EQ(Record(rig.file("THERV.SAV"), 4), measurement::EncodeSettingsRecord(650, "TEMPMAX"));
  EXPECT_EQ(Record(rig.file("THERV.SAV"), 5), measurement::EncodeSettingsRecord(100, "TEMPMIN"));
}

TEST(TemperatureRunParameterScreen, RateFourAsksForTheChangePointAndIsNotWritten) {
  ThervRig rig;
  // The change point is typed at its stated limit, 680, and must be taken. Of the axis pairs, 2E-3
  // to 1E-3 is upside down with both values positive; the last pair also adds up to 0 but is in
  // order, so it is accepted.
  const std::string script =
      std::string(kAtTheScreen) +
      "key F3\n"
      "type \"4\\r\"\n"
      "wait \"temperature point of changing heating rate ( max. 680 ) 500\"\n"
      "type \"680\\r\"\n"
      "wait \"3=fast 4=extra]  : 4 / 680\"\n"
      "key F2\n"
      "type \"2E-3\\r1E-3\\r\"\n"
      "wait \" #### Invalid y axis parameters\"\n"
      "sleep 3\n"
      // Upside down, though the two add up to 0.
      "type \"1E-3\\r-1E-3\\r\"\n"
      "wait \" #### Invalid y axis parameters\"\n"
      "sleep 3\n"
      "type \"-1E-3\\r1E-3\\r\"\n"
      "wait \"y axis min. susceptibility [SI]                :-.001\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().files().closeAll();
  // The file keeps rate 3.
  EXPECT_EQ(Record(rig.file("THERV.SAV"), 6), measurement::EncodeSettingsRecord(3, "HEAT RATE"));
}

TEST(TemperatureRunParameterScreen, CryvalsMaximumHoldsForTheRunOnly) {
  CryvalRig rig;
  // Taken before the script runs, as the whole file's bytes; the stream closes when the lambda
  // returns, before the program goes on.
  const std::string before = [&] {
    std::ifstream in(rig.file("CRYVAL.SAV"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  // The maximum starts at 20; 41 is refused and 0 is accepted, so zero counts as a real entry.
  const std::string script = std::string(kAtTheScreen) +
                             "expect \" F1  MAX. temperature [ -10 C to ambient temp.] : 20\"\n"
                             "expect \"F1:temp  F2:susc                    F5:CONT  F6:field\"\n"
                             "key F1\n"
                             "type \"41\\r\"\n"
                             "wait \"#### Illegal value\"\n"
                             "sleep 3\n"
                             "type \"0\\r\"\n"
                             "wait \" F1  MAX. temperature [ -10 C to ambient temp.] : 0\"\n"
                             // F3 has no action: the screen is drawn again.
                             "key F3\n"
                             "wait \"Select Key\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  rig.pc().files().closeAll();
  std::ifstream in(rig.file("CRYVAL.SAV"), std::ios::binary);
  std::stringstream after;
  after << in.rdbuf();
  // Comparing the whole file shows that no other record changed either.
  EXPECT_EQ(after.str(), before);
}

TEST(TemperatureRunParameterScreen, ALowFieldShowsTheWarmUpNote) {
  ThervRig rig;
  // 1.5 is under the lower limit of 2, so 8.9 is the entry that counts. The screen then shows 8:
  // the fraction is dropped, not rounded.
  const std::string script =
      std::string(kAtTheScreen) +
      "key @\n"
      "wait \" Enter Field [2 to 450 A/m] ?\"\n"
      "type \"1.5\\r\"\n"
      "type \"8.9\\r\"\n"
      "wait \"For Fields below 10 A/m wait 1 hour after switching on the QMB-4S.\"\n"
      "wait \"--> Press any key to continue\"\n"
      "key Space\n"
      "wait \"A/m]                           : 8\"\n";
  EXPECT_EQ(rig.runScript(script), "") << rig.screenText();
  // This holds only while the field command is the last one sent when the script ends.
  EXPECT_EQ(rig.commands.back(), "F 3");
}

TEST(TemperatureExchange, AZeroingErrorClearedByZeroingAgainPassesTheCoolingTest) {
  simulator::Config config;
  // The fault must be in the configuration before the rig is built from it.
  config.faults = {TextOn("C", 1, "E7 ZEROING ERROR")};
  ThervRig rig(config);
  EXPECT_EQ(rig.runScript(kAtTheScreen), "") << rig.screenText();
  // "C", the new "Z", and no further "C": the cooling test took the exchange as passed.
  const std::vector<std::string> tail(rig.commands.end() - 2, rig.commands.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"C", "Z"}));
}

TEST(TemperatureExchange, ABlockHeaderWithoutItsBlockIsGivenUpAndLogged) {
  simulator::Config config;
  config.faults = {TextOn("u", 1, "** BULK")};
  ThervRig rig(config);
  EXPECT_EQ(rig.runScript(kAtTheScreen), "") << rig.screenText();
  EXPECT_NE(rig.exchangeLog("THERV.LOG").find("-> New meas"), std::string::npos);
  // Five commands from the very start: "u" is followed directly by "S", so it was not sent again
  // after the bad answer, and start-up carried on to the screen.
  const std::vector<std::string> head(rig.commands.begin(), rig.commands.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"t", "XV", "u", "S", "R"}));
}

}  // namespace
}  // namespace therv_cryval
