#pragma once
// Plays a key script against a program running on a headless machine: keys and typed text go
// in paced like a typist's, waits watch the shown page, dumps and pictures go out. It is one of
// the sources the program's waits service, so everything happens on the virtual clock while
// the program runs.

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/headless/headless_display.h"
#include "platform/pc.h"
#include "session/script/script.h"

namespace session {

// The script has run to its end; the session stops here.
struct ScriptFinished {};

// A command of the script failed (a wait timed out, an expected text was not there).
struct ScriptFailed {
  int line;
  std::string reason;
};

class ScriptRunner : public platform::WakeSource {
 public:
  ScriptRunner(platform::Pc& pc, platform::HeadlessDisplay& display, std::vector<ScriptLine> script,
               std::ostream& out);

  void pump() override;
  std::optional<platform::Instant> nextDue() const override;

  bool finished() const { return next_ >= script_.size(); }
  // What is left to do once the program has ended: dumps, pictures and expectations run
  // against the last screen, sleeps pass; keys and typing fail the script, and so does a wait
  // for a text the last screen does not show.
  void finishAfterProgramEnd();

  static constexpr double kDefaultTimeout = 60.0;
  // The typist: a key every 50 ms, and never before the previous one has been taken, unless
  // the program has not read it for a second.
  static constexpr double kKeyGap = 0.05;
  static constexpr double kTypeAheadLimit = 1.0;

 private:
  // Runs commands while they can complete now; false when the script must wait.
  bool step();
  bool deliverKey(const platform::KeyEvent& key);
  // The runner is pumped after every byte the program receives, so it keeps the shown page's
  // text (ScreenText's) row by row and brings it up to date only when the screen's version has
  // moved on, rebuilding the rows whose characters changed (returned).
  std::bitset<platform::kScreenRows> refreshPage();
  // Whether one of `rows` shows `text` (the whole page for a text over several rows).
  bool rowsShow(std::bitset<platform::kScreenRows> rows, const std::string& text);
  bool pageShows(const std::string& text);
  [[noreturn]] void fail(const std::string& reason) const;

  platform::Pc& pc_;
  platform::HeadlessDisplay& display_;
  std::vector<ScriptLine> script_;
  std::ostream& out_;
  std::size_t next_ = 0;
  std::size_t typed_ = 0;  // characters of the current type command already delivered
  double timeout_ = kDefaultTimeout;
  std::optional<platform::Instant> waitingSince_;
  bool pageKnown_ = false;
  std::uint64_t pageVersion_ = 0;
  std::array<std::array<char, platform::kScreenColumns>, platform::kScreenRows> rowCharacters_{};
  std::array<std::string, platform::kScreenRows> rowText_;
  std::string pageText_;
  std::optional<platform::Instant> sleepUntil_;
  platform::Instant lastKeyAt_ = -1e9;
  bool endSignalled_ = false;
};

}  // namespace session
