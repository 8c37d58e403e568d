// Key scripts of scripted sessions. A script that parses gives one command for each line that
// is neither blank nor a comment, in order, each keeping its line's number and text; a mistake
// names a line that exists. The commands, written out again as a script (texts quoted with
// their escapes, seconds in full precision), parse to the same commands.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <variant>

#include "fuzz/fuzz_check.h"
#include "session/script/script.h"

namespace {

using namespace session;

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const char* escape = c == '\r'   ? "\\r"
                         : c == '\n' ? "\\n"
                         : c == '\t' ? "\\t"
                         : c == '"'  ? "\\\""
                         : c == '\\' ? "\\\\"
                                     : nullptr;
    if (escape) {
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Seconds(double s) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, s);
  return std::string(text, result.ptr);
}

// The command as a script line; a key keeps the name its line gave it.
std::string Line(const ScriptLine& line) {
  struct {
    const ScriptLine& line;
    std::string operator()(const KeyCommand&) const { return line.source; }
    std::string operator()(const TypeCommand& c) const { return "type " + Quote(c.text); }
    std::string operator()(const WaitCommand& c) const { return "wait " + Quote(c.text); }
    std::string operator()(const ExpectCommand& c) const { return "expect " + Quote(c.text); }
    std::string operator()(const SleepCommand& c) const { return "sleep " + Seconds(c.seconds); }
    std::string operator()(const DumpCommand&) const { return "dump"; }
    std::string operator()(const PngCommand& c) const { return "png " + c.path; }
    std::string operator()(const TimeoutCommand& c) const {
      return "timeout " + Seconds(c.seconds);
    }
  } write{line};
  return std::visit(write, line.command);
}

// Seconds compare as numbers; "nan" (held back above until it is refused) as itself.
bool SameSeconds(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameCommand(const Command& a, const Command& b) {
  if (a.index() != b.index()) return false;
  if (auto* k = std::get_if<KeyCommand>(&a)) {
    const platform::KeyEvent& x = k->key;
    const platform::KeyEvent& y = std::get<KeyCommand>(b).key;
    return x.ascii == y.ascii && x.scan == y.scan && x.extended() == y.extended();
  }
  if (auto* t = std::get_if<TypeCommand>(&a)) return t->text == std::get<TypeCommand>(b).text;
  if (auto* w = std::get_if<WaitCommand>(&a)) return w->text == std::get<WaitCommand>(b).text;
  if (auto* e = std::get_if<ExpectCommand>(&a)) return e->text == std::get<ExpectCommand>(b).text;
  if (auto* s = std::get_if<SleepCommand>(&a))
    return SameSeconds(s->seconds, std::get<SleepCommand>(b).seconds);
  if (auto* t = std::get_if<TimeoutCommand>(&a)) {
    return SameSeconds(t->seconds, std::get<TimeoutCommand>(b).seconds);
  }
  if (auto* p = std::get_if<PngCommand>(&a)) return p->path == std::get<PngCommand>(b).path;
  return true;  // dump
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::Bytes(data, size);
  // Lines end at LF; a last line without one is a line too.
  const int lineCount = static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                        (!text.empty() && text.back() != '\n' ? 1 : 0);
  std::vector<ScriptLine> lines;
  try {
    lines = ParseScript(text);
  } catch (const ScriptError& e) {
    FUZZ_CHECK(e.line >= 1 && e.line <= lineCount, "error on line " + std::to_string(e.line));
    FUZZ_CHECK(!e.message.empty(), "an error without a message");
    return 0;
  }

  std::string script;
  int previous = 0;
  for (const ScriptLine& line : lines) {
    FUZZ_CHECK(line.number > previous && line.number <= lineCount,
               "line number " + std::to_string(line.number));
    previous = line.number;
    FUZZ_CHECK(!line.source.empty() && line.source.front() != '#', fuzz::Shown(line.source));
    if (auto* s = std::get_if<SleepCommand>(&line.command)) {
      FUZZ_CHECK(!(s->seconds < 0), Seconds(s->seconds));
      // Virtual seconds that never end (inf) or are no number (nan) hang or confuse the run.
      FUZZ_CHECK(std::isfinite(s->seconds), fuzz::Shown(line.source));
    }
    if (auto* t = std::get_if<TimeoutCommand>(&line.command)) {
      FUZZ_CHECK(!(t->seconds < 0), Seconds(t->seconds));
      FUZZ_CHECK(std::isfinite(t->seconds), fuzz::Shown(line.source));
    }
    script += Line(line) + "\n";
  }

  std::vector<ScriptLine> again;
  try {
    again = ParseScript(script);
  } catch (const ScriptError& e) {
    FUZZ_CHECK(false, "the script written again fails on its line " + std::to_string(e.line) +
                          ": " + e.message + "\n" + fuzz::Shown(script));
  }
  FUZZ_CHECK(again.size() == lines.size(), fuzz::Shown(script));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(SameCommand(lines[i].command, again[i].command),
               fuzz::Shown(lines[i].source) + " written as " + fuzz::Shown(Line(lines[i])));
  }
  return 0;
}
