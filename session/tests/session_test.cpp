/*
 * Drives whole sessions through RunSession, each in a temporary directory, and checks the exit
 * status and the text on the two streams. The cases cover a script that succeeds, scripts that
 * fail while running, a program that quits early, and input refused during setup.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/tests/virtual_pc.h"

namespace session {
namespace {

struct Result {
  int status;
  std::string out;
  std::string err;
};

// No simulator configuration is given, so each run uses the program's default one.
Result RunScript(const std::string& script, const std::string& dir, bool seed = true) {
  SessionOptions o;
  o.program = "ROMIS";
  o.directory = dir;
  o.script = script;
  o.seed = seed;
  std::ostringstream out, err;
  int status = RunSession(o, out, err);
  return {status, out.str(), err.str()};
}

TEST(Session, ScriptRunsToItsEnd) {
  platform::testing::TempDir dir;
  // The dump stands between the two F10 keys, so it captures the AUX screen and not the main one.
  Result r =
      RunScript("wait \"MAIN\"\nkey F10\nwait \"AUX\"\ndump\nkey F10\nwait \"MAIN\"\n", dir.path);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" AUX"), std::string::npos);
  EXPECT_NE(r.out.find("0 Main"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("ROMIS.SAV")));
}

TEST(Session, FailuresNameTheLineAndShowTheScreen) {
  platform::testing::TempDir dir;
  Result timedOut = RunScript("timeout 30\nwait \"NEVER THERE\"\n", dir.path);
  EXPECT_EQ(timedOut.status, 1);
  EXPECT_NE(timedOut.err.find("script line 2"), std::string::npos) << timedOut.err;
  EXPECT_NE(timedOut.err.find("NEVER THERE"), std::string::npos);

  // The failing line asks for "Eval", so "MAIN" in the message has to come from the screen shown
  // with it.
  Result missing = RunScript("wait \"MAIN\"\nexpect \"Eval\"\n", dir.path);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("script line 2"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("MAIN"), std::string::npos);
}

TEST(Session, AProgramThatEndsLeavesOnlyLookingToDo) {
  platform::testing::TempDir dir;
  Result ended = RunScript("wait \"MAIN\"\nkey Ctrl+Q\nsleep 1\ndump\n", dir.path);
  EXPECT_EQ(ended.status, 0) << ended.err;
  // The same script as above except for its last line: a dump still works after the program has
  // quit, a key press does not.
  Result tooMuch = RunScript("wait \"MAIN\"\nkey Ctrl+Q\nsleep 1\nkey F1\n", dir.path);
  EXPECT_EQ(tooMuch.status, 1);
  EXPECT_NE(tooMuch.err.find("has ended"), std::string::npos) << tooMuch.err;
}

TEST(Session, BadScriptsAndProgramsAreRefusedBeforeAnythingRuns) {
  platform::testing::TempDir dir;
  EXPECT_EQ(RunScript("jump\n", dir.path).status, 2);
  SessionOptions o;
  // The program name is looked up first, so the empty script never matters here.
  o.program = "NOPE";
  o.directory = dir.path;
  std::ostringstream out, err;
  EXPECT_EQ(RunSession(o, out, err), 2);
}

}  // namespace
}  // namespace session
