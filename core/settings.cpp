/*
 * Asks the operator on screen whether to change the actual volume and for the new value; nothing
 * is stored here, the caller writes what is returned.
 */
#include "core/settings.h"

#include "platform/basic_text.h"
#include "platform/line_input.h"

namespace core {

bool AskAnyChanges(ProgramCore& core) {
  core.pc.screen().print("Any changes [Y/N] ");
  return AskYesNo(core.pc, core.profile.console) == "Y";
}

std::optional<float> AskActualVolume(ProgramCore& core, float volume, const Range& range) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.locate(5, 1);
  screen.newline();
  screen.newline();
  screen.print("Actual volume");
  screen.tab(core.profile.actualVolumeUnitColumn);
  screen.print("ccm");
  screen.newline();
  screen.newline();
  screen.tab(30);
  screen.print(platform::FormatUsing("##.##", volume));
  screen.newline();
  screen.newline();
  if (!AskAnyChanges(core)) return std::nullopt;
  // The answer has moved the cursor to the next line, so the prompt's row is one up.
  const int answerRow = screen.row() - 1;
  do {
    screen.locate(answerRow, 28);
    // 53 blanks clear columns 28 to 80, so a refused entry is gone before the next try.
    screen.print(std::string(80 - 27, ' '));
    screen.locate(answerRow, 28);
    volume = platform::InputNumber(pc, "");
  } while (!InRange(volume, range));
  screen.tab(30);
  screen.print(platform::FormatUsing("##.##", volume));
  screen.newline();
  return volume;
}

}  // namespace core
