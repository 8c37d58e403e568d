// ROMIS's exchange seen from outside: what the operator is shown when the bridge answers
// wrongly, late or not at all during the start-up, against the simulated bridge.

#include <gtest/gtest.h>

#include "romis/tests/romis_rig.h"

namespace romis {
namespace {

using testing::FaultOn;
using testing::RomisRig;
using testing::TextOn;

// Runs the whole program once per case against a simulated bridge with a reply, a version text or
// an answer time altered, and looks at what is left at the end. RunAgainst does the run and packs
// the exit status, the screen text and the commands sent into an Outcome; the tests build
// configurations and check it. Each case gets a rig of its own, so no fault or screen text carries
// over to the next.
struct Outcome {
  int status;  // 0 the program ended, -1 it waits on a screen
  std::string screen;
  std::vector<std::string> commands;
};

// A single Space is scheduled to answer a "Press any key to abort program" screen. A fatal error
// so runs to its end and gives 0, while a start-up that reached the main screen is still waiting
// there and gives -1.
Outcome RunAgainst(const simulator::Config& config, double start = 9 * 3600.0) {
  RomisRig rig(config, start);
  rig.keys().at(start > 80000 ? 3600 : 3600, platform::KeyEvent::Character(' '));
  int status = rig.run();
  return {status, rig.screenText(), rig.commands};
}

bool Shows(const Outcome& o, const std::string& text) {
  return o.screen.find(text) != std::string::npos;
}

TEST(RomisFirstContact, WrongReplySilenceAndFirmware) {
  struct Case {
    const char* what;
    simulator::Config config;
    std::vector<std::string> texts;
  };
  std::vector<Case> cases;
  {
    simulator::Config c;
    simulator::Fault f = FaultOn("e", simulator::FaultKind::kText);
    f.text = "** BELT DISABLE";
    c.faults.push_back(f);
    cases.push_back({"contact reply wrong",
                     c,
                     {"Unexpected message : ** BELT DISABLE", "F A T A L   E R R O R",
                      "Switch off and on QMB-4 and run ROMIS again"}});
  }
  {
    simulator::Config c;
    c.faults.push_back(FaultOn("e", simulator::FaultKind::kSilence));
    cases.push_back({"silence",
                     c,
                     {"####  RS-232  COMMUNICATION  ERROR", "Current communication  port : COM1",
                      "For change edit the file ROMIS.SAV"}});
  }
  // The two numbers in the text make one version number, first + 12 x second: "01 03" is 1 + 36 =
  // 37 and "37 72" is 37 + 864 = 901, the nearest values outside the accepted 38 to 900.
  auto version = [](const char* pieces) {
    simulator::Config c;
    c.versionText = std::string("QMB-4S    ") + pieces + " SIMULATED";
    return c;
  };
  cases.push_back({"version 37",
                   version("01 03"),
                   {"Instrument EPROM version is not compatible with program version.",
                    "For QMB-3S instrument use GIRSO ver.4.0", "or contact the manufacture.",
                    "Press any key to abort program"}});
  cases.push_back({"version 901",
                   version("37 72"),
                   {"For QMB-3S sold before year 2001 use GIRSO ver.3.1 or lower"}});
  cases.push_back({"version 11",
                   version("11 00"),
                   {"For QMB-3S sold before year 2001 use GIRSO ver.3.1 or lower"}});

  for (const Case& c : cases) {
    Outcome o = RunAgainst(c.config);
    EXPECT_EQ(o.status, 0) << c.what;
    for (const std::string& text : c.texts) {
      EXPECT_TRUE(Shows(o, text)) << c.what << ": " << text << "\n" << o.screen;
    }
    EXPECT_LE(o.commands.size(), 2u) << c.what;  // nothing after "e" and "XV"
  }
}

// Both ends belong to the accepted range: 2 + 36 = 38 and 36 + 864 = 900 reach the main screen.
TEST(RomisFirstContact, VersionLimitsAreAccepted) {
  for (const char* pieces : {"02 03", "36 72"}) {  // 38 and 900
    simulator::Config c;
    c.versionText = std::string("QMB-4S    ") + pieces + " SIMULATED";
    Outcome o = RunAgainst(c);
    EXPECT_EQ(o.status, -1) << pieces << "\n" << o.screen;
    EXPECT_TRUE(Shows(o, "MAIN")) << pieces;
  }
}

TEST(RomisExchange, RepliesAreClassifiedAndBadOnesAreFatal) {
  struct Case {
    const char* what;
    simulator::Fault fault;
    int status;
    std::vector<std::string> texts;
  };
  auto text = [](const char* command, const char* t) {
    simulator::Fault f = FaultOn(command, simulator::FaultKind::kText);
    f.text = t;
    return f;
  };
  auto length = [](const char* command, int n) {
    simulator::Fault f = FaultOn(command, simulator::FaultKind::kLength);
    f.count = n;
    return f;
  };
  // A whole reply is 19 bytes with its ending, so 18 and 20 are the nearest wrong lengths. A
  // missing line feed also leaves 18 bytes but has a message of its own. A line feed inside ends
  // the reply early: "** RE" and the feed are 6 bytes.
  const Case cases[] = {
      {"a piece of a status", text("i", "RANGE"), -1, {"MAIN"}},
      {"seventeen blanks", text("u", ""), -1, {"MAIN"}},
      {"junk", text("R", "xx junk"), 0, {"F A T A L   E R R O R", "xx junk"}},
      {"length 18",
       length("i", 18),
       0,
       {"Unexpected lenght of message", "Lenght : 18", "Press any key to abort program"}},
      {"length 20", length("u", 20), 0, {"Unexpected lenght of message", "Lenght : 20"}},
      {"line feed missing",
       FaultOn("R", simulator::FaultKind::kMissingLf),
       0,
       {"No termination received", "Lenght : 18"}},
      {"silence", FaultOn("i", simulator::FaultKind::kSilence), 0, {"No message received"}},
      {"zeroing error", text("Z", "E7 ZEROING ERROR"), -1, {"E7 ZEROING ERROR", "MAIN"}},
      // A block header where a status belongs: the block reader waits for its words (there is
      // no time-out inside a block; only the operator's keys get out).
      {"bulk header", text("u", "** BULK"), -1, {"** BULK", "Transferred  0  %"}},
      {"line feed inside",
       text("i", "** RE\nADY"),
       0,
       {"Unexpected lenght of message", "Lenght : 6"}},
  };
  for (const Case& c : cases) {
    simulator::Config config;
    config.faults.push_back(c.fault);
    Outcome o = RunAgainst(config);
    EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.screen;
    for (const std::string& t : c.texts) {
      EXPECT_TRUE(Shows(o, t)) << c.what << ": " << t << "\n" << o.screen;
    }
  }
}

TEST(RomisExchange, ZeroingErrorSkipsTheRestOfTheStartUp) {
  simulator::Config config;
  simulator::Fault f = FaultOn("Z", simulator::FaultKind::kText);
  f.text = "E7 ZEROING ERROR";
  config.faults.push_back(f);
  Outcome o = RunAgainst(config);
  // An error that the bridge reports in words is not fatal: the program stays on its screen,
  // unlike after junk or silence.
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.commands.back(), "Z");  // the "i" after zeroing is not sent
}

// An answer that takes exactly the limit is accepted and one a microsecond longer is not. The
// limit depends on the command, 5 s for "u", 15 s for "R" and 25 s for "Z", so each is tried on
// both sides.
TEST(RomisExchange, TimeLimitIsStrictAtItsEnd) {
  struct Case {
    const char* command;
    double action;
    int status;
  } cases[] = {
      {"u", 5.0, -1},      {"u", 5.000001, 0}, {"R", 15.0, -1},
      {"R", 15.000001, 0}, {"Z", 25.0, -1},    {"Z", 25.000001, 0},
  };
  for (const Case& c : cases) {
    simulator::Config config;
    config.actionTimes[c.command] = c.action;
    Outcome o = RunAgainst(config);
    EXPECT_EQ(o.status, c.status) << c.command << " " << c.action << "\n" << o.screen;
    if (c.status == 0) {
      EXPECT_TRUE(Shows(o, "No message received")) << c.command;
    }
  }
}

// The 24 s are within the 25 s that "Z" is allowed, but the seconds since midnight fall back to 0
// on the way. Plain subtraction would give a large negative time, so the wait has to be measured
// across the day's end.
TEST(RomisExchange, ALateFirstByteAcrossMidnightIsStillInTime) {
  simulator::Config config;
  config.actionTimes["Z"] = 24.0;
  // The zeroing starts a few seconds before midnight and ends after it.
  Outcome o = RunAgainst(config, 86400.0 - 14.0);
  EXPECT_EQ(o.status, -1) << o.screen;
  EXPECT_TRUE(Shows(o, "MAIN"));
}

}  // namespace
}  // namespace romis
