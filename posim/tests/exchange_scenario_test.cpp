// POSIM's exchange seen from outside: its time limits, the replies it accepts, the unrecognised
// reply that continues in the AUX screen, the fatal ends, the field the bridge refuses.

#include <gtest/gtest.h>

#include "platform/control.h"
#include "platform/tests/virtual_pc.h"
#include "posim/exchange.h"
#include "posim/tests/posim_rig.h"

namespace posim {
namespace {

using measurement::Command;
using testing::FaultOn;
using testing::kAtAux;
using testing::kAtMain;
using testing::kStartUpCommands;
using testing::PosimRig;
using testing::TextOn;

// The limits are read straight from the profile, with no bridge running. Each command is looked up
// twice, as an ordinary exchange and with the flag for a measuring calibration, and must give the
// same figure both times: 25 for a bulk reading or a zeroing, 15 for the other commands listed.
TEST(PosimExchange, OnlyBulkAndZeroingWaitTwentyFiveSeconds) {
  const measurement::ReplyTimeouts& t = PosimProfile().exchange.timeouts;
  const struct {
    Command command;
    double seconds;
  } cases[] = {{Command::kBulk, 25},        {Command::kZero, 25},       {Command::kAutoRange, 15},
               {Command::kHaltUpDown, 15},  {Command::kStop, 15},       {Command::kContact, 15},
               {Command::kManualRange, 15}, {Command::kInitialise, 15}, {Command::kVersion, 15}};
  for (const auto& c : cases) {
    EXPECT_EQ(t.of(c.command), c.seconds) << static_cast<int>(c.command);
    // POSIM has no limit of its own while a calibration measures.
    EXPECT_EQ(t.of(c.command, true), c.seconds) << static_cast<int>(c.command);
  }
}

// Each text replaces the reply to the first "R", which goes out during start-up. Accepted are an
// empty text, a fragment, a piece running from one status into the next and the status of another
// command. The unchanged command list shows that none of them makes POSIM repeat or skip a
// command.
TEST(PosimExchange, AnyPieceOfAStatusTextIsAccepted) {
  for (const char* text : {"", "SET", "** FIELD SET** END", "** MANUAL RANGE"}) {
    simulator::Config config;
    config.faults.push_back(TextOn("R", 1, text));
    PosimRig rig(config);
    ASSERT_EQ(rig.runScript(kAtMain), "") << text << "\n" << rig.screenText();
    EXPECT_EQ(rig.commands, kStartUpCommands) << text;
  }
}

// The same ending is reached from two places: start-up, before any menu exists, and a command
// typed by hand in the AUX menu. Both must arrive at a working AUX screen.
TEST(PosimExchange, AnUnrecognisedReplyLeadsToTheAuxScreen) {
  struct Case {
    const char* what;
    simulator::Config config;
    std::string script;
  };
  std::vector<Case> cases;
  {
    simulator::Config c;
    c.faults.push_back(TextOn("R", 1, "** ANISO"));
    cases.push_back({"start-up", c, "timeout 120\n"});
  }
  {
    simulator::Config c;
    // The second "Z" is the one the script types; the first has already been sent by then and is
    // answered normally.
    c.faults.push_back(TextOn("Z", 2, "E8 BAD COOLING"));
    cases.push_back(
        {"menu Z", c, std::string(kAtAux) + "key F8\nwait \"Enter Command:\"\nkey z\n"});
  }
  for (Case& c : cases) {
    PosimRig rig(c.config);
    ASSERT_EQ(rig.runScript(c.script + "wait \"Press any key to return to AUX menu\"\n"
                                       "expect \"F A T A L   E R R O R  !\"\nsleep 3\n"
                                       "key Space\nwait \" AUX\"\nsleep 1\n"),
              "")
        << c.what << "\n"
        << rig.screenText();
    // The key labels must be those of the AUX screen, so the menu is really in use and not just
    // its title drawn.
    EXPECT_EQ(rig.pc().screen().keyLabel(1), " Bulk ") << c.what;
    EXPECT_TRUE(rig.pc().serialOpen()) << c.what;  // the program goes on
    EXPECT_FALSE(rig.shows("F A T A L")) << c.what;
  }
}

// The handler is called directly, without a bridge. Factory mode and the F9 trap start switched
// on, so that the handler's clearing of both can be seen.
TEST(PosimExchange, TheUnrecognisedReplyClearsTheFactoryModeAndHoldsTheKeys) {
  platform::testing::VirtualPc v;
  PosimState state(v.pc);
  state.factoryMode = -1;
  v.pc.events().setState(platform::Events::FunctionKey(9), platform::TrapState::kOn);
  // Queued beforehand, because the handler waits for a key before it leaves by throwing
  // ContinueAt.
  v.keys.at(5, platform::KeyEvent::Character(' '));
  core::ExchangeResult result;
  result.outcome = core::ExchangeResult::Outcome::kIllegal;
  result.reply.text = "** ANISO         ";
  // No continuation has this value, so a handler that returned without throwing would fail the
  // comparison below.
  int target = -1;
  try {
    ReturnToAuxAfterIllegalReply(state, result);
  } catch (const platform::ContinueAt& c) {
    target = c.target;
  }
  EXPECT_EQ(target, static_cast<int>(Continuation::kAuxScreen));
  EXPECT_EQ(state.factoryMode, 0);
  EXPECT_EQ(v.pc.events().state(platform::Events::FunctionKey(9)), platform::TrapState::kOff);
}

// All three faults strike the reply to "h" during start-up. Each must show its own text, wait for
// a key and end the run with no further command.
TEST(PosimExchange, FailedRepliesEndTheProgram) {
  struct Case {
    const char* what;
    simulator::Fault fault;
    std::vector<std::string> texts;
  };
  simulator::Fault shortLine = FaultOn("h", simulator::FaultKind::kLength);
  // The length the bridge sends, which the screen must report back as "Lenght : 10".
  shortLine.count = 10;
  const Case cases[] = {
      {"silence",
       FaultOn("h", simulator::FaultKind::kSilence),
       {"F A T A L   E R R O R", "No message received", "Press any key to abort program"}},
      {"no line feed",
       FaultOn("h", simulator::FaultKind::kMissingLf),
       {"F A T A L   E R R O R ", "No termination received", "Press any key to abort program "}},
      {"short line",
       shortLine,
       {"Unexpected lenght of message", "Lenght : 10", "Press any key to abort program "}},
  };
  for (const Case& c : cases) {
    simulator::Config config;
    config.faults.push_back(c.fault);
    PosimRig rig(config);
    // No script drives this run, so the key that answers the abort prompt is scheduled before it
    // starts.
    rig.keys().at(600, platform::KeyEvent::Character(' '));
    EXPECT_EQ(rig.run(), 0) << c.what;
    for (const std::string& text : c.texts) {
      EXPECT_TRUE(rig.shows(text)) << c.what << ": " << text << "\n" << rig.screenText();
    }
    EXPECT_EQ(rig.commands, (std::vector<std::string>{"t", "XV", "h"})) << c.what;
  }
}

// Start-up sets a field itself, so the second "F" is the operator's. Its "** STOP" reply is not
// fatal: the title stays at 300 A/m instead of showing the 40 A/m asked for.
TEST(PosimField, AStopReplyKeepsTheFieldTheBridgeHolds) {
  simulator::Config config;
  config.faults.push_back(TextOn("F", 2, "** STOP"));
  PosimRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field\"\ntype \"40\\r\"\nsleep 2\n"
                          "wait \"5 Field\"\nexpect \"MAIN    300 A/m\"\n"
                          // Kill finds nothing to restore: the program holds the bridge's field.
                          "key F9\nsleep 2\nwait \"MAIN\"\n"
                          // The next field is taken as usual.
                          "key F5\nwait \"Enter Field\"\ntype \"40\\r\"\nwait \" 40 A/m\"\n"),
            "")
      << rig.screenText();
  EXPECT_FALSE(rig.shows("F A T A L")) << rig.screenText();
  // "S" is followed by no field command of its own; the second "F 19" comes from the operator's
  // repeated entry.
  EXPECT_EQ(rig.commandsFrom(kStartUpCommands.size()),
            (std::vector<std::string>{"F 19", "S", "F 19"}));
}

// Same entry as in the test above, but "** READY" in answer to a field command is fatal.
TEST(PosimField, ABadFieldReplyShowsItBeforeTheTitleAndEnds) {
  simulator::Config config;
  config.faults.push_back(TextOn("F", 2, "** READY"));
  PosimRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtMain) +
                          "key F5\nwait \"Enter Field\"\ntype \"40\\r\"\n"
                          "wait \"Press any key to abort program\"\nkey Space\nsleep 1\n"),
            "")
      << rig.screenText();
  const std::string screen = rig.screenText();
  // Text higher on the screen has the smaller position. A reply that was not shown gives npos, the
  // largest value, and fails here.
  EXPECT_LT(screen.find("** READY"), screen.find("F A T A L   E R R O R")) << screen;
  EXPECT_TRUE(rig.shows("Bad message received")) << screen;
  // A closed serial port marks the end of the program, where the return to the AUX screen keeps it
  // open.
  EXPECT_FALSE(rig.pc().serialOpen());
}

// Kill sends "S" and then "R". A "** STOP" still waiting when "R" goes out would be read as the
// answer to "R", and each later reply would be matched to the wrong command.
TEST(PosimExchange, ALateStopReplyDrainedBeforeTheNextCommandIsNotItsReply) {
  simulator::Config config;
  simulator::Fault late = FaultOn("S", simulator::FaultKind::kDelay);
  late.seconds = 0.12;  // the "** STOP" comes after the Kill's own drain, during the next one
  config.faults.push_back(late);
  PosimRig rig(config);
  ASSERT_EQ(rig.runScript(std::string(kAtAux) + "key F9\nsleep 5\nwait \" AUX\"\n"), "")
      << rig.screenText();
  EXPECT_FALSE(rig.shows("F A T A L")) << rig.screenText();
  // "S" appears once: Kill does not repeat it although its reply came too late.
  EXPECT_EQ(rig.commandsFrom(kStartUpCommands.size()), (std::vector<std::string>{"S", "R"}));
}

}  // namespace
}  // namespace posim
