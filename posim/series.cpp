#include "posim/series.h"

#include <string>
#include <string_view>

#include "core/calibration.h"
#include "core/console.h"
#include "measurement_library/tzmat1/engineering.h"
#include "measurement_library/wire.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "posim/exchange.h"
#include "posim/screens.h"

namespace posim {

using platform::Events;
using platform::TrapState;

namespace {

constexpr int kPromptRow = 21;
constexpr int kRepeatRow = 22;
constexpr int kFirstGridRow = 7;
constexpr int kResidualColumn = 49;

void SetKey(PosimState& state, int n, std::string_view label, bool on) {
  state.pc.screen().setKeyLabel(n, label);
  state.pc.events().setState(Events::FunctionKey(n), on ? TrapState::kOn : TrapState::kOff);
}

// The series' keys and their handlers. The main screen binds the same handlers; bound again
// here, the series' continuations do not depend on which screen bound the keys last.
void BindSeriesKeys(PosimState& state) {
  platform::Events& events = state.pc.events();
  events.bind(Events::FunctionKey(2), [&state] { RepeatPosition(state); });
  events.bind(Events::FunctionKey(5), [&state] { AskFieldOrEvaluate(state); });
  events.bind(Events::FunctionKey(9), [&state] { KillMeasurement(state); });
}

void BlankReplyArea(PosimState& state) {
  core::ShowOnStatusLine(state.lib, 60, std::string(measurement::kStatusTextLength, ' '));
}

void ShowHeadings(PosimState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(4, 17);
  screen.print("DATA MEASURED");
  screen.locate(4, 57);
  screen.print("RESIDUALS [%]");
}

// Position i's reading in its cell: the planes in columns 4, 18 and 32, their five positions on
// rows 7 to 15.
void ShowReading(PosimState& state, int i) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(kFirstGridRow + 2 * ((i - 1) % 5), 4 + 14 * ((i - 1) / 5));
  screen.print(measurement::FormatEngineering(state.positionReadings[i - 1], 4));
}

// The prompt for the position `positionCounter`, and in bridge mode the wait for the space bar
// (other keys are taken and dropped; the soft keys act meanwhile).
void AskForPosition(PosimState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(kPromptRow, 29);
  screen.print("Next direction " +
               platform::PrintedNumber(static_cast<std::int32_t>(state.positionCounter)) + "    " +
               std::string(10, ' '));
  screen.newline();
  screen.newline();
  screen.print("Press <SPACE> bar to continue");
  screen.newline();
  if (state.manualEntryFlag != 0) return;
  while (state.pc.waitKey().ascii != ' ') {
  }
  BlankReplyArea(state);
}

// A typed value for the position. F2 " Corr " is held while it is typed: a press meanwhile is
// taken once the value is entered and goes back a position, dropping the value.
float TypePositionValue(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  const int row = screen.row();
  screen.print(std::string(50, ' '));
  screen.locate(row, 1);
  const platform::TrapId correction = Events::FunctionKey(2);
  const bool correctionOn = pc.events().state(correction) == TrapState::kOn;
  if (correctionOn) pc.events().setState(correction, TrapState::kStopped);
  const float value = platform::InputNumber(
      pc, "Position " + platform::FormatUsing("##", state.positionCounter) + "    ");
  screen.locate(row, 1);
  screen.print(std::string(50, ' '));
  if (correctionOn) {
    pc.events().setState(correction, TrapState::kOn);
    pc.service();
  }
  return value;
}

// Text of one residual in its field of the grid: a residual without a number (no mean
// susceptibility to take the per cent of) leaves its field blank; "Std. error :" says why.
std::string ResidualText(const anisotropy::CheckedValue& residual) {
  return residual.isNumber() ? platform::FormatUsing("#####.##", residual.number)
                             : std::string(8, ' ');
}

// Three statistics in "#####.#  #####.#  #####.#".
std::string Three(const std::array<anisotropy::CheckedValue, 3>& values) {
  return anisotropy::PageText(values[0], "#####.#") + "  " +
         anisotropy::PageText(values[1], "#####.#") + "  " +
         anisotropy::PageText(values[2], "#####.#");
}

void ShowEvaluation(PosimState& state, const PositionEvaluation& e) {
  platform::Screen& screen = state.pc.screen();
  for (int l = 1; l <= 5; ++l) {
    screen.locate(kFirstGridRow + 2 * (l - 1), kResidualColumn);
    for (int p = 1; p <= 3; ++p) screen.print(ResidualText(e.fit.residuals[5 * (p - 1) + l - 1]));
  }
  screen.locate(17, 53);
  screen.print("Std. error :" + anisotropy::PageText(e.fit.standardError, "#####.##"));
  screen.newline();
  const PositionStatistics::AnisotropyTests& t = e.statistics.anisotropyTests;
  screen.print("Anisotropy test   : " + Three({t.f, t.f12, t.f23}));
  screen.newline();
  screen.print("Confidence angles : " + Three(e.statistics.confidenceAngles));
  screen.newline();
}

}  // namespace

void RunFifteenPositionSeries(PosimState& state) {
  core::ClearSoftKeys(state.pc);
  BindSeriesKeys(state);
  SetKey(state, 9, " Kill ", true);
  core::CheckFieldCalibrated(state);
  state.previousField = state.currentField;
  BlankReplyArea(state);
  core::CheckHolderPlausible(state, state.holder);
  ShowHeadings(state);
  state.seriesComplete = false;
  state.positionCounter = 1;
  ContinueSeries(state);
}

void ContinueSeries(PosimState& state) {
  BindSeriesKeys(state);
  while (state.positionCounter <= kPositionCount) {
    AskForPosition(state);
    // A failed reading is measured again at once, whichever position it was.
    if (ReadPositionValue(state)) ++state.positionCounter;
  }
  platform::Screen& screen = state.pc.screen();
  screen.locate(kPromptRow, 1);
  screen.print(std::string(79, ' '));
  state.seriesComplete = true;
  SetKey(state, 5, " Eval ", true);
  EvaluatePositionTensor(state);
}

bool ReadPositionValue(PosimState& state) {
  platform::Screen& screen = state.pc.screen();
  screen.locate(kPromptRow, 1);
  screen.print(std::string(80, ' '));
  screen.newline();
  screen.newline();
  bool valid = true;
  if (state.manualEntryFlag != 0) {
    state.lastBulk.value = TypePositionValue(state);
    state.readingValidFlag = 1;
  } else {
    SetKey(state, 2, " ", false);
    screen.print("Zerroing in progress ...              ");
    screen.newline();
    const core::ExchangeResult result = SendCommandAndWait(state, measurement::Command::kBulk);
    // Only a block of this exchange is this position's reading: a zeroing error, a failed
    // block or a reply without a block leave nothing to take.
    valid = result.outcome == core::ExchangeResult::Outcome::kBulkBlock && result.blockReceived();
    state.readingValidFlag = valid ? result.range : 0;
  }
  const int i = state.positionCounter;
  if (valid) {
    state.positionReadings[i - 1] = state.lastBulk.value - state.holder;
    ShowReading(state, i);
  }
  SetKey(state, 2, " Corr ", true);
  return valid;
}

void EvaluatePositionTensor(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  core::ClearSoftKeys(pc);
  BindSeriesKeys(state);
  SetKey(state, 2, " Corr ", true);
  SetKey(state, 5, " Eval ", true);
  SetKey(state, 9, " Kill ", true);
  screen.clearWindow();
  screen.showKeyLine(true);
  ShowHeadings(state);
  for (int i = 1; i <= kPositionCount; ++i) ShowReading(state, i);
  state.evaluation = EvaluatePositions(state.positionReadings, state.nominalVolume,
                                       state.actualVolume, state.orientation(5));
  ShowEvaluation(state, state.evaluation);
  for (;;) pc.waitUntil(platform::kForever);
}

void RepeatPosition(PosimState& state) {
  if (!state.seriesComplete) {
    if (state.positionCounter > 1) --state.positionCounter;
    platform::Abandon(Continuation::kSeries);
  }
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  SetKey(state, 5, "     ", false);
  std::int16_t position = 0;
  do {
    screen.locate(kRepeatRow, 22);
    position = static_cast<std::int16_t>(
        platform::Input(pc, "Direction to be repeated ", {platform::InputItemKind::kInteger})[0]
            .number);
    screen.locate(kRepeatRow, 1);
    screen.print(std::string(80, ' '));
  } while (position < 1 || position > kPositionCount);
  state.positionCounter = position;
  // The position is measured at once; a failed reading is asked for again as in the series.
  while (!ReadPositionValue(state)) AskForPosition(state);
  SetKey(state, 5, " Eval ", true);
  platform::Abandon(Continuation::kPositionEvaluation);
}

}  // namespace posim
