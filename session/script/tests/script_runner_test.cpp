// The script runner's waits against a small program that writes the screen on the virtual
// clock: a counter ticking on one row while the awaited text turns up on another, a text over
// two rows, a text that shows only for a moment. Each wait must end when (and only when) the
// page first shows its text, however often the screen changed before.

#include "session/script/script_runner.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/display/headless/headless_machine.h"

namespace session {
namespace {

struct Outcome {
  std::string failure;  // empty: the script ran to its end
  double endedAt = -1;  // virtual seconds from the start
};

// Runs `program` under `script`; `program` gets the machine's Pc.
template <typename Program>
Outcome RunAgainst(const std::string& script, Program program) {
  platform::HeadlessMachine machine;
  platform::Pc& pc = machine.pc();
  std::ostringstream out;
  ScriptRunner runner(pc, machine.display(), ParseScript(script), out);
  pc.addSource(runner);
  const double start = pc.clock().now();
  Outcome run;
  try {
    program(pc);
    pc.waitFor(1e6);  // the program is done; the script may still be waiting
    run.failure = "the script outlived the program";
  } catch (const ScriptFinished&) {
    run.endedAt = pc.clock().now() - start;
  } catch (const ScriptFailed& f) {
    run.failure = "line " + std::to_string(f.line) + ": " + f.reason;
    run.endedAt = pc.clock().now() - start;
  }
  pc.removeSource(runner);
  return run;
}

// A progress counter on row 23 every 0.1 s, as a measurement shows it, and `text` at `row`,
// column 5, after `seconds`.
void CounterThenText(platform::Pc& pc, double seconds, int row, const std::string& text) {
  platform::Screen& s = pc.screen();
  for (int tick = 0; tick * 0.1 < seconds; ++tick) {
    s.locate(23, 10);
    s.print(std::to_string(tick));
    s.color(tick % 16, 0);  // colour-only changes too: the text stays the same
    s.locate(23, 40);
    s.print("#");
    pc.waitFor(0.1);
  }
  s.locate(row, 5);
  s.print(text);
  pc.waitFor(0.5);
}

TEST(ScriptRunnerWait, EndsWhenTheTextTurnsUpWhereverTheScreenChangedBefore) {
  struct Case {
    const char* name;
    int row;
    std::string printed;
    std::string script;
  };
  const Case cases[] = {
      {"another row", 5, "DONE", "wait \"DONE\"\n"},
      {"the counter's row", 23, "DONE", "wait \"DONE\"\n"},
      {"over two rows", 7, "END\r    OF RUN", "wait \"END\\n    OF RUN\"\n"},
      {"behind a first wait", 5, "DONE", "wait \"#\"\nwait \"DONE\"\n"},
      {"already there for the next wait", 5, "DONE", "wait \"DONE\"\nwait \"DONE\"\n"},
  };
  for (const Case& c : cases) {
    Outcome run =
        RunAgainst(c.script, [&](platform::Pc& pc) { CounterThenText(pc, 3.0, c.row, c.printed); });
    EXPECT_EQ(run.failure, "") << c.name;
    EXPECT_NEAR(run.endedAt, 3.0, 0.15) << c.name;
  }
}

TEST(ScriptRunnerWait, ATextShownOnlyForAMomentIsSeenAndAnAbsentOneTimesOut) {
  Outcome brief = RunAgainst("wait \"FLASH\"\n", [](platform::Pc& pc) {
    pc.waitFor(2.0);
    pc.screen().locate(10, 1);
    pc.screen().print("FLASH");
    pc.waitFor(0.01);
    pc.screen().locate(10, 1);
    pc.screen().print("     ");
    pc.waitFor(5.0);
  });
  EXPECT_EQ(brief.failure, "");
  EXPECT_NEAR(brief.endedAt, 2.0, 0.05);

  Outcome absent = RunAgainst("timeout 2\nwait \"DONE\"\n",
                              [](platform::Pc& pc) { CounterThenText(pc, 3.0, 5, "DONE"); });
  EXPECT_NE(absent.failure.find("line 2: waited 2 s for \"DONE\""), std::string::npos)
      << absent.failure;
  EXPECT_NEAR(absent.endedAt, 2.0, 0.15);
}

}  // namespace
}  // namespace session
