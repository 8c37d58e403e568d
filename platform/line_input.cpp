#include "platform/line_input.h"

#include "platform/control.h"

namespace platform {

namespace {

// Takes the last typed character off the screen: the cursor stands behind it, or on it when it
// went into column 80 (the wrap still pending), or at column 1 of the next row after a wrap, in
// which case the character is in column 80 of the row above (scrolled up with it, if the
// window scrolled).
void EraseLastEcho(Screen& screen) {
  CursorPosition at = screen.cursor();
  if (!screen.wrapPending()) {
    if (at.column > 1) {
      --at.column;
    } else if (at.row > 1) {
      --at.row;
      at.column = kScreenColumns;
    }
  }
  screen.locate(at.row, at.column);
  screen.print(" ");
  screen.locate(at.row, at.column);
}

bool Typeable(const KeyEvent& key) {
  return !key.extended() && key.ascii >= 32 && key.ascii <= 255 && !key.ctrl && !key.alt;
}

std::string Edit(Pc& pc, const LineInputOptions& options) {
  Screen& screen = pc.screen();
  std::string line;
  for (;;) {
    screen.setCursorVisible(true);
    KeyEvent key = pc.waitKey();
    if (key.ascii == ascii::kEnter && !key.extended()) break;
    if (key.ascii == ascii::kBackspace && !key.extended()) {
      if (!line.empty()) {
        line.pop_back();
        EraseLastEcho(screen);
      }
      continue;
    }
    if (key.ascii == ascii::kEsc && !key.extended()) {
      // Esc clears what was typed, from the screen as well: the answer starts again.
      while (!line.empty()) {
        line.pop_back();
        EraseLastEcho(screen);
      }
      continue;
    }
    if (!Typeable(key) || line.size() >= options.maxLength) continue;
    const char ch = static_cast<char>(key.ascii);
    line.push_back(ch);
    screen.print(std::string_view(&ch, 1));
  }
  screen.setCursorVisible(false);
  if (!options.keepRow) screen.newline();
  return line;
}

}  // namespace

std::string ReadTypedLine(Pc& pc, const LineInputOptions& options) {
  try {
    return Edit(pc, options);
  } catch (const ContinueAt&) {
    pc.screen().setCursorVisible(false);
    throw;
  } catch (const ProgramEnd&) {
    pc.screen().setCursorVisible(false);
    throw;
  }
}

std::string LineInput(Pc& pc, std::string_view prompt, LineInputOptions options) {
  pc.screen().print(prompt);
  if (options.questionMark) pc.screen().print("? ");
  return ReadTypedLine(pc, options);
}

std::vector<InputItem> Input(Pc& pc, std::string_view prompt, std::span<const InputItemKind> kinds,
                             LineInputOptions options) {
  Screen& screen = pc.screen();
  for (;;) {
    std::string line = LineInput(pc, prompt, options);
    if (auto items = ParseInputLine(line, kinds)) return *items;
    if (screen.column() != 1 || screen.wrapPending()) screen.newline();
    screen.print("Redo from start");
    screen.newline();
  }
}

std::vector<InputItem> Input(Pc& pc, std::string_view prompt,
                             std::initializer_list<InputItemKind> kinds, LineInputOptions options) {
  return Input(pc, prompt, std::span<const InputItemKind>(kinds.begin(), kinds.size()), options);
}

float InputNumber(Pc& pc, std::string_view prompt, LineInputOptions options) {
  return static_cast<float>(Input(pc, prompt, {InputItemKind::kNumber}, options)[0].number);
}

std::string InputText(Pc& pc, std::string_view prompt, LineInputOptions options) {
  return Input(pc, prompt, {InputItemKind::kText}, options)[0].text;
}

}  // namespace platform
