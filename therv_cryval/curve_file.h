#pragma once
// The curve-file dialog that precedes every run: where the curve goes (the path question), under
// which name (the name question; an existing curve is not replaced without a question), whether
// the run measures the empty furnace (cryostat) or a specimen; the file is created with its
// header line and the run screen follows.

#include <string>
#include <string_view>

#include "platform/files.h"
#include "therv_cryval/state.h"

namespace therv_cryval {

// The dialog from the path question (the start-up hands over here).
[[noreturn]] void SelectCurveFile(TemperatureState& state);
// The dialog from the name question, the path kept (after a run, after STOP).
[[noreturn]] void AskCurveFileName(TemperatureState& state);

// The output path of an answer: the current directory for an empty one, a backslash appended.
std::string OutputPathOf(std::string_view answer, std::string_view currentDirectory);
// Whether the first line of an existing file marks it as a curve file (one not to be replaced
// without asking).
bool LooksLikeCurveFile(std::string_view firstLine);
// The first-line test of an existing file at `path` (opened on `channel` and closed again):
// whether it can be opened, has a first line and that line looks like a curve file's. A missing,
// empty or unreadable file is replaced without a question.
bool IsExistingCurveFile(platform::Files& files, int channel, const std::string& path);

}  // namespace therv_cryval
