/*
 * Turns the text of a key script into a list of typed commands, each kept with its line number and
 * trimmed source. ParseScript cuts the text into lines, takes the first word as the verb and hands
 * the rest to a helper that yields a value or nothing. Nothing becomes a ScriptError with the line
 * number, so a script with a mistake gives no list at all and none of its commands can run. No
 * state lasts from one call to the next.
 */
#include "session/script/script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace session {

using platform::KeyEvent;

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A double-quoted argument with \r, \n, \t, \", \\ escapes.
std::optional<std::string> Quoted(std::string_view arg) {
  arg = Trim(arg);
  // The size check keeps a lone quote from counting as both the opening and the closing one.
  if (arg.size() < 2 || arg.front() != '"' || arg.back() != '"') return std::nullopt;
  arg = arg.substr(1, arg.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < arg.size(); ++i) {
    char c = arg[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash at the very end has nothing left to escape, since the closing quote is already
    // cut off: "abc\" is refused.
    if (++i == arg.size()) return std::nullopt;
    switch (arg[i]) {
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::optional<double> Seconds(std::string_view arg) {
  std::string s(Trim(arg));
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  // The whole argument must be used up: for "2.5x" the end pointer stops at the x and the value is
  // refused. The test is written !(v >= 0) because nan fails every comparison, and "1e999"
  // overflows to infinity.
  double v = std::strtod(s.c_str(), &end);
  // Virtual seconds that never end (inf) or are no number (nan) are no wait.
  if (*end != '\0' || !(v >= 0) || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<KeyEvent> KeyNamed(std::string_view name) {
  // This comes before the lowering, so "Y" stays a capital and a bare "f" is the letter, not the
  // start of a function key.
  if (name.size() == 1) return KeyEvent::Character(name[0]);
  std::string n = Lower(name);
  if (n.size() >= 2 && n[0] == 'f' && std::isdigit(static_cast<unsigned char>(n[1]))) {
    int k = std::atoi(n.c_str() + 1);
    // Building the name again from the number catches what atoi lets through: "f1x" and "f01" both
    // read as 1 but differ from "f1".
    if (k >= 1 && k <= 12 && n == "f" + std::to_string(k)) return KeyEvent::Function(k);
    return std::nullopt;
  }
  if (n == "enter") return KeyEvent::Enter();
  if (n == "esc" || n == "escape") return KeyEvent::Escape();
  if (n == "space") return KeyEvent::Character(' ');
  if (n == "backspace") return KeyEvent::Backspace();
  if (n == "up") return KeyEvent::Extended(platform::scan::kUp);
  if (n == "down") return KeyEvent::Extended(platform::scan::kDown);
  if (n == "left") return KeyEvent::Extended(platform::scan::kLeft);
  if (n == "right") return KeyEvent::Extended(platform::scan::kRight);
  if (n == "pgup") return KeyEvent::Extended(platform::scan::kPgUp);
  if (n == "pgdn") return KeyEvent::Extended(platform::scan::kPgDn);
  if (n == "home") return KeyEvent::Extended(platform::scan::kHome);
  if (n == "end") return KeyEvent::Extended(platform::scan::kEnd);
  // The length of 6 leaves room for exactly one letter after the prefix; it is lower case by now,
  // so Ctrl+Q and ctrl+q give the same key.
  if (n.size() == 6 && n.starts_with("ctrl+") && std::isalpha(static_cast<unsigned char>(n[5]))) {
    return KeyEvent::Ctrl(n[5]);
  }
  if (n.size() == 11 && n.starts_with("alt+shift+") &&
      std::isalpha(static_cast<unsigned char>(n[10]))) {
    KeyEvent k = KeyEvent::AltShift(n[10]);
    k.numLock = true;  // the service combination is taken while NumLock is on
    return k;
  }
  return std::nullopt;
}

std::vector<ScriptLine> ParseScript(std::string_view text) {
  std::vector<ScriptLine> lines;
  int number = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    // Without a further newline the count is npos and the rest of the text is taken, so a last
    // line needs no line end.
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Blank and comment lines count too, so the number matches the line in the script's text.
    ++number;
    std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') continue;
    std::size_t space = line.find_first_of(" \t");
    std::string verb = Lower(line.substr(0, space));
    std::string_view arg =
        space == std::string_view::npos ? std::string_view{} : line.substr(space);
    // Only builds the error; the caller throws it.
    auto fail = [&](const std::string& why) -> ScriptError { return {number, why}; };

    Command command;
    if (verb == "key") {
      auto key = KeyNamed(Trim(arg));
      if (!key) throw fail("unknown key \"" + std::string(Trim(arg)) + "\"");
      command = KeyCommand{*key};
    } else if (verb == "type" || verb == "wait" || verb == "expect") {
      auto q = Quoted(arg);
      if (!q) throw fail(verb + " needs a double-quoted text");
      if (verb == "type") command = TypeCommand{*q};
      if (verb == "wait") command = WaitCommand{*q};
      if (verb == "expect") command = ExpectCommand{*q};
    } else if (verb == "sleep" || verb == "timeout") {
      auto s = Seconds(arg);
      if (!s) throw fail(verb + " needs a number of seconds");
      if (verb == "sleep") command = SleepCommand{*s};
      if (verb == "timeout") command = TimeoutCommand{*s};
    } else if (verb == "dump") {
      if (!Trim(arg).empty()) throw fail("dump takes no argument");
      command = DumpCommand{};
    } else if (verb == "png") {
      std::string path(Trim(arg));
      if (path.empty()) throw fail("png needs a file name");
      command = PngCommand{path};
    } else {
      throw fail("unknown command \"" + verb + "\"");
    }
    // The source is copied out of the view, so the list can outlive the script text.
    lines.push_back(ScriptLine{number, std::string(line), command});
  }
  return lines;
}

}  // namespace session
