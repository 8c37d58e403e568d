#pragma once
// Typed answers: LINE INPUT (one whole line) and INPUT (a line split into the items asked for,
// asked again after "Redo from start" when it does not fit them).
//
// The prompt is printed at the cursor, followed by "? " unless told otherwise; typed characters
// are echoed at the cursor in the current colours, Backspace takes the last one back, Esc takes
// back all of them (the cursor returns behind the prompt), Enter ends the line, and then the
// cursor goes to the next line, or stays behind the answer on its row when the caller asks.
// Other keys (arrows, untrapped function keys, control codes) do nothing. At most 255 characters
// are taken; further ones are ignored.
//
// Keys are read through the wait primitive, so the event traps act while the question waits. A
// handler that returns comes back into the question with the typed text intact and typing goes
// on at the cursor (a handler that shows another screen puts the cursor back, as the viewer
// does); a handler that abandons (ContinueAt) ends the question, which is then simply gone.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/basic_text.h"
#include "platform/pc.h"

namespace platform {

inline constexpr std::size_t kMaxInputLength = 255;

struct LineInputOptions {
  bool questionMark = true;  // "? " after the prompt
  bool keepRow = false;      // after Enter the cursor stays on the row, behind the answer
  std::size_t maxLength = kMaxInputLength;
};

// LINE INPUT: the prompt as given (no "? " unless `options.questionMark`), then one line.
std::string LineInput(Pc& pc, std::string_view prompt, LineInputOptions options = {false});

// INPUT: the prompt and "? " (unless told otherwise), then a line parsed into `kinds`
// (platform/basic_text.h); a line that does not fit them prints "Redo from start" on a line of
// its own and the question is asked again, prompt and all.
std::vector<InputItem> Input(Pc& pc, std::string_view prompt, std::span<const InputItemKind> kinds,
                             LineInputOptions options = {});
std::vector<InputItem> Input(Pc& pc, std::string_view prompt,
                             std::initializer_list<InputItemKind> kinds,
                             LineInputOptions options = {});

// INPUT of one number (a single) and of one text.
float InputNumber(Pc& pc, std::string_view prompt, LineInputOptions options = {});
std::string InputText(Pc& pc, std::string_view prompt, LineInputOptions options = {});

// Reads one line at the cursor, without any prompt: the editor under all of the above.
std::string ReadTypedLine(Pc& pc, const LineInputOptions& options);

}  // namespace platform
