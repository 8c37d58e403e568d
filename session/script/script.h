#pragma once
// Key scripts for scripted sessions: one command a line.
//
//   key NAME        a key: F1-F12, Enter, Esc, Space, Backspace, Up, Down, Left, Right, PgUp,
//                   PgDn, Home, End, Ctrl+Q (any Ctrl+letter), Alt+Shift+J, or one character
//   type "text"     characters typed one after another; \r is Enter, \" a quote, \\ a backslash
//   wait "text"     until the shown page contains the text (fails after the time-out)
//   expect "text"   the shown page contains the text now (fails otherwise)
//   sleep SECONDS   virtual seconds pass (the program runs meanwhile)
//   dump            the shown page to standard output
//   png FILE        the shown page rendered to a PNG file
//   timeout SECONDS the time-out of the following waits (default 60 virtual seconds)
// Blank lines and lines starting with "#" are ignored.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keyboard.h"

namespace session {

struct KeyCommand {
  platform::KeyEvent key;
};
struct TypeCommand {
  std::string text;
};
struct WaitCommand {
  std::string text;
};
struct ExpectCommand {
  std::string text;
};
struct SleepCommand {
  double seconds;
};
struct DumpCommand {};
struct PngCommand {
  std::string path;
};
struct TimeoutCommand {
  double seconds;
};

using Command = std::variant<KeyCommand, TypeCommand, WaitCommand, ExpectCommand, SleepCommand,
                             DumpCommand, PngCommand, TimeoutCommand>;

struct ScriptLine {
  int number;
  std::string source;
  Command command;
};

// The key a name stands for, or nothing.
std::optional<platform::KeyEvent> KeyNamed(std::string_view name);

// Parses a whole script; throws ScriptError naming the line on a mistake.
std::vector<ScriptLine> ParseScript(std::string_view text);

struct ScriptError {
  int line;
  std::string message;
};

}  // namespace session
