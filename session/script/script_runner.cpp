/*
 * Plays a parsed script from inside the program's own waits: pump runs commands until one cannot
 * complete yet, and nextDue tells when to try again. The index next_ moves on only after a command
 * completes, while typed_, waitingSince_ and sleepUntil_ hold the progress of an unfinished one
 * between pumps. The outcome leaves by exception, ScriptFailed for a failed command and
 * ScriptFinished at the end. Once the program has ended, finishAfterProgramEnd goes through the
 * remaining commands without waiting on the clock.
 */
#include "session/script/script_runner.h"

#include <algorithm>
#include <string_view>

#include "platform/cp437.h"

namespace session {

using platform::Instant;
using platform::KeyEvent;

ScriptRunner::ScriptRunner(platform::Pc& pc, platform::HeadlessDisplay& display,
                           std::vector<ScriptLine> script, std::ostream& out)
    : pc_(pc), display_(display), script_(std::move(script)), out_(out) {}

// Reads the line number at next_, so it may be called only while a command is current and before
// the index moves on.
void ScriptRunner::fail(const std::string& reason) const {
  throw ScriptFailed{script_[next_].number, reason};
}

std::bitset<platform::kScreenRows> ScriptRunner::refreshPage() {
  std::bitset<platform::kScreenRows> changed;
  const std::uint64_t version = pc_.screen().version();
  // An empty result means nothing new to look at. The pageKnown_ test forces the first build, even
  // if the screen's version then equals the initial 0.
  if (pageKnown_ && version == pageVersion_) return changed;
  pageVersion_ = version;
  const platform::ScreenImage image = pc_.screen().image();
  for (int r = 0; r < platform::kScreenRows; ++r) {
    std::array<char, platform::kScreenColumns> characters;
    for (int c = 0; c < platform::kScreenColumns; ++c)
      characters[c] = static_cast<char>(image.at(r + 1, c + 1).character);
    // Only characters are compared, so a change of colour alone does not report the row.
    if (pageKnown_ && characters == rowCharacters_[r]) continue;
    rowCharacters_[r] = characters;
    // As ScreenText has the row: byte 0 shows as a blank, trailing blanks of either kind go.
    const std::string_view row(characters.data(), characters.size());
    // The length 2 is needed because a plain C string would stop at the zero byte. A row of blanks
    // only finds no end and becomes an empty text.
    const std::size_t end = row.find_last_not_of(std::string_view(" \0", 2));
    rowText_[r] = platform::Cp437ToUtf8(row.substr(0, end == std::string_view::npos ? 0 : end + 1));
    changed.set(r);
  }
  pageKnown_ = true;
  // Each row ends in a newline, the last one too, which is what lets a text containing \n match
  // across rows.
  if (changed.any()) {
    pageText_.clear();
    for (const std::string& text : rowText_) {
      pageText_ += text;
      pageText_.push_back('\n');
    }
  }
  return changed;
}

bool ScriptRunner::rowsShow(std::bitset<platform::kScreenRows> rows, const std::string& text) {
  if (rows.none()) return false;
  if (rows.all() || text.find('\n') != std::string::npos) {
    return pageText_.find(text) != std::string::npos;
  }
  for (int r = 0; r < platform::kScreenRows; ++r) {
    if (rows.test(r) && rowText_[r].find(text) != std::string::npos) return true;
  }
  return false;
}

// This look uses up the changed rows, which costs a later wait nothing because its own first look
// covers the whole page.
bool ScriptRunner::pageShows(const std::string& text) {
  refreshPage();
  return pageText_.find(text) != std::string::npos;
}

bool ScriptRunner::deliverKey(const KeyEvent& key) {
  const Instant now = pc_.clock().now();
  // A key sent at 10.00 holds the next one back until 10.05; the tolerance lets a pump that comes
  // a rounding error early still count.
  if (now < lastKeyAt_ + kKeyGap - platform::kDueTolerance) return false;
  // Taken means that no key is left in the keyboard and no event is ready for dispatch. Otherwise
  // the key after one at 10.00 is held until 11.00 and then sent regardless.
  const bool taken = !pc_.keyboard().available() && !pc_.events().dispatchable();
  if (!taken && now < lastKeyAt_ + kTypeAheadLimit - platform::kDueTolerance) return false;
  pc_.pressKey(key);
  lastKeyAt_ = now;
  return true;
}

bool ScriptRunner::step() {
  const Instant now = pc_.clock().now();
  const ScriptLine& line = script_[next_];
  return std::visit(
      [&](const auto& c) -> bool {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, KeyCommand>) {
          return deliverKey(c.key);
        } else if constexpr (std::is_same_v<C, TypeCommand>) {
          // A key just sent makes the next one too early while the clock stands still, so a text
          // goes out over several pumps and typed_ marks where to resume.
          while (typed_ < c.text.size()) {
            char ch = c.text[typed_];
            KeyEvent key = ch == '\r' ? KeyEvent::Enter() : KeyEvent::Character(ch);
            if (!deliverKey(key)) return false;
            ++typed_;
          }
          // Without this reset the next type command would start partway into its text.
          typed_ = 0;
          return true;
        } else if constexpr (std::is_same_v<C, WaitCommand>) {
          // A new wait reads the whole page; after that, only the rows changed since its last
          // look can newly show the text (unless the text runs over more than one row).
          std::bitset<platform::kScreenRows> rows = refreshPage();
          if (!waitingSince_) rows.set();
          if (rowsShow(rows, c.text)) {
            waitingSince_.reset();
            return true;
          }
          // The time-out counts from the first look that failed. As the page is read before the
          // time is checked, a text that appears right at the limit still ends the wait well.
          if (!waitingSince_) waitingSince_ = now;
          if (platform::IsDue(*waitingSince_ + timeout_, now)) {
            fail("waited " + std::to_string(static_cast<int>(timeout_)) + " s for \"" + c.text +
                 "\"; the screen shows:\n" + display_.text());
          }
          return false;
        } else if constexpr (std::is_same_v<C, ExpectCommand>) {
          if (!pageShows(c.text)) {
            fail("expected \"" + c.text + "\"; the screen shows:\n" + display_.text());
          }
          return true;
        } else if constexpr (std::is_same_v<C, SleepCommand>) {
          // The end is fixed on the first visit: a sleep of 2.5 begun at 10.0 ends at 12.5,
          // however often the runner is pumped in between.
          if (!sleepUntil_) sleepUntil_ = now + c.seconds;
          if (!platform::IsDue(*sleepUntil_, now)) return false;
          sleepUntil_.reset();
          return true;
        } else if constexpr (std::is_same_v<C, DumpCommand>) {
          out_ << display_.text() << std::flush;
          return true;
        } else if constexpr (std::is_same_v<C, PngCommand>) {
          display_.writePng(c.path);
          return true;
        } else if constexpr (std::is_same_v<C, TimeoutCommand>) {
          timeout_ = c.seconds;
          return true;
        }
      },
      line.command);
}

void ScriptRunner::pump() {
  while (!finished()) {
    // Commands that complete at once follow each other within one pump, at the same virtual time.
    if (!step()) return;
    ++next_;
  }
  // The last command has run; the next service point ends the session (after the handlers
  // of a last key have had their first go).
  if (endSignalled_) throw ScriptFinished{};
  // An empty script comes here as well: its first pump sets the flag and its second one throws.
  endSignalled_ = true;
}

std::optional<Instant> ScriptRunner::nextDue() const {
  const Instant now = pc_.clock().now();
  if (finished()) return now;  // the end itself is due
  const ScriptLine& line = script_[next_];
  if (std::holds_alternative<KeyCommand>(line.command) ||
      std::holds_alternative<TypeCommand>(line.command)) {
    // Must be the same test as in deliverKey, or the clock would wake the runner at a time when
    // the key is still refused. With the last key at 10.00 and the time 10.02, this gives 10.05
    // when taken and 11.00 when not.
    const bool taken = !pc_.keyboard().available() && !pc_.events().dispatchable();
    return std::max(now, lastKeyAt_ + (taken ? kKeyGap : kTypeAheadLimit));
  }
  if (std::holds_alternative<WaitCommand>(line.command)) {
    // The page changes only when the program runs; the time-out is what is due.
    return (waitingSince_ ? *waitingSince_ : now) + timeout_;
  }
  // Before the first step has fixed the end, the sleep is reckoned from now.
  if (const auto* sleep = std::get_if<SleepCommand>(&line.command)) {
    return sleepUntil_ ? *sleepUntil_ : now + sleep->seconds;
  }
  return now;
}

void ScriptRunner::finishAfterProgramEnd() {
  for (; !finished(); ++next_) {
    const Command& command = script_[next_].command;
    if (std::holds_alternative<DumpCommand>(command) ||
        std::holds_alternative<PngCommand>(command) ||
        std::holds_alternative<ExpectCommand>(command) ||
        std::holds_alternative<TimeoutCommand>(command)) {
      // The result can be ignored: these four kinds either complete or throw.
      step();
      continue;
    }
    if (std::holds_alternative<SleepCommand>(command)) continue;  // nothing runs any more
    // The last screen no longer changes, so one look decides and the time-out plays no part.
    if (const auto* wait = std::get_if<WaitCommand>(&command); wait && pageShows(wait->text)) {
      continue;
    }
    fail("the program has ended; the screen shows:\n" + display_.text());
  }
}

}  // namespace session
