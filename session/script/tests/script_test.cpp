/*
 * Checks KeyNamed and ParseScript directly, without a machine or a running program. Key names are
 * judged by the scan code, character and modifier flags of the event they give. Scripts are judged
 * by the variant held in each parsed line and by the line number kept with it. Faulty scripts must
 * throw a ScriptError that carries the number of the faulty line.
 */
#include "session/script/script.h"

#include <gtest/gtest.h>

namespace session {
namespace {

TEST(KeyNamed, NamesAndCharacters) {
  using platform::KeyEvent;
  EXPECT_EQ(KeyNamed("F1")->scan, 59);
  EXPECT_EQ(KeyNamed("f10")->scan, 68);
  EXPECT_EQ(KeyNamed("F12")->scan, platform::scan::kF12);
  EXPECT_FALSE(KeyNamed("F13"));
  EXPECT_FALSE(KeyNamed("F1x"));
  EXPECT_EQ(KeyNamed("Enter")->ascii, 13);
  EXPECT_EQ(KeyNamed("Esc")->ascii, 27);
  EXPECT_EQ(KeyNamed("Space")->ascii, ' ');
  EXPECT_EQ(KeyNamed("PgDn")->scan, platform::scan::kPgDn);
  EXPECT_EQ(KeyNamed("y")->ascii, 'y');
  EXPECT_TRUE(KeyNamed("Y")->shift);

  auto ctrlQ = KeyNamed("Ctrl+Q");
  // Stops the test on an empty result, since the lines below dereference it.
  ASSERT_TRUE(ctrlQ);
  // Q is the 17th letter, and Ctrl with a letter gives its place in the alphabet.
  EXPECT_EQ(ctrlQ->ascii, 17);
  EXPECT_TRUE(ctrlQ->ctrl);
  EXPECT_EQ(ctrlQ->scan, platform::scan::kQ);

  auto service = KeyNamed("Alt+Shift+J");
  ASSERT_TRUE(service);
  EXPECT_TRUE(service->alt && service->shift && service->numLock);
  EXPECT_EQ(service->scan, platform::scan::kJ);
  EXPECT_FALSE(KeyNamed("Hyper+X"));
}

TEST(ParseScript, EveryCommandAndItsArgument) {
  auto lines = ParseScript(
      "# start\n"
      "wait \"MAIN\"\n"
      "\n"
      "key F5\n"
      "type \"12.5\\r\"\n"
      "expect \"say \\\"hi\\\"\"\n"
      "sleep 2.5\n"
      "timeout 600\n"
      "dump\n"
      "png out/main.png\n");
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0].number, 2);
  EXPECT_EQ(std::get<WaitCommand>(lines[0].command).text, "MAIN");
  EXPECT_EQ(std::get<KeyCommand>(lines[1].command).key.scan, 63);
  EXPECT_EQ(std::get<TypeCommand>(lines[2].command).text, "12.5\r");
  EXPECT_EQ(std::get<ExpectCommand>(lines[3].command).text, "say \"hi\"");
  EXPECT_EQ(std::get<SleepCommand>(lines[4].command).seconds, 2.5);
  EXPECT_EQ(std::get<TimeoutCommand>(lines[5].command).seconds, 600);
  EXPECT_TRUE(std::holds_alternative<DumpCommand>(lines[6].command));
  EXPECT_EQ(std::get<PngCommand>(lines[7].command).path, "out/main.png");
}

TEST(ParseScript, MistakesNameTheirLine) {
  const char* bad[] = {"key F99",   "type unquoted",  "wait \"open",
                       "sleep -1",  "sleep x",        "dump now",
                       "png",       "launch rockets", "type \"bad \\q escape\"",
                       "sleep inf", "timeout nan",    "sleep 1e999"};
  for (const char* b : bad) {
    try {
      ParseScript(std::string("key F1\n") + b);
      ADD_FAILURE() << "accepted: " << b;
    } catch (const ScriptError& e) {
      EXPECT_EQ(e.line, 2) << b;
    }
  }
}

}  // namespace
}  // namespace session
