/*
 * Runs the dialog in which the run's temperatures, axis limits, heating and field are changed.
 * EditRunParameters loops: Draw shows the values and sets the input row, a key picks a question,
 * and the question's method passes the answer to one of the checking functions at the end. These
 * return the accepted value or nothing; on nothing the caller puts a fallback into state.run and
 * asks again. runScreenActive chooses between a full text screen and the two rows above the graph,
 * and pointCount tells whether the run has begun, after which the field is no longer offered.
 */
#include "therv_cryval/run_parameters.h"

#include <cmath>

#include "core/console.h"
#include "core/field.h"
#include "platform/basic_text.h"
#include "platform/events.h"
#include "platform/line_input.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/field.h"
#include "therv_cryval/settings.h"

namespace therv_cryval {

using platform::Events;
using platform::TrapState;

namespace {

// The texts of each program's screen.
struct ScreenTexts {
  std::string_view programLine;
  std::string_view purposeLine;
  // Labels that Ask receives need exactly five characters of key column in front, because Ask cuts
  // them off with substr(5): " F1  MAX. temperature" is asked as "MAX. temperature" behind five
  // blanks.
  std::string_view tmaxLabel;  // THERV's is completed with the Tmax limit
  std::string_view tminLabel;
  std::string_view axisMinimumLabel;
  std::string_view axisMaximumLabel;
  std::string_view fieldLineEnd;
  // F6 is named only here, since the field can be entered only while pointCount is 0.
  std::string_view keysBeforeRun;
  std::string_view keysDuringRun;
};

constexpr ScreenTexts kThervTexts = {
    " *** Program  THERV  ***",
    " Measurement of temperature dependence of susceptibility",
    " F1  MAX. temperature [50 to",
    " F1  min. temperature [40 to 100 deg Celsius]       :",
    " F2  y axis min. susceptibility [SI]                :",
    " F2  y axis MAX. susceptibility [SI]                :",
    " A/m]                           :",
    "F1:temp  F2:susc  F3:heat  F4:ling  F5:CONT  F6:field",
    "F1:temp  F2:susc  F3:heat  F4:ling  F5:CONT",
};
constexpr ScreenTexts kCryvalTexts = {
    " *** Program  CRYVAL  ***",
    " Measurement of low temperature dependence of susceptibility",
    " F1  MAX. temperature [ -10 C to ambient temp.] :",
    " F1  min. temperature is not selectable         :",
    " F2  y axis min. susceptibility [SI]            :",
    " F2  y axis MAX. susceptibility [SI]            :",
    " A/m]                       :",
    "F1:temp  F2:susc                    F5:CONT  F6:field",
    "F1:temp  F2:susc                    F5:CONT",
};
constexpr std::string_view kRateLabel = " F3  Heating rate [1=slow 2=medium 3=fast 4=extra]  :";
constexpr std::string_view kLingerLabel = " F4  Linger at tempmax [0 to 20 minutes]            :";
// Starts with five blanks in place of a key, so that Rate can cut it like the other labels.
constexpr std::string_view kChangePointLabel = "     temperature point of changing heating rate ";
constexpr std::string_view kContinueLabel = " F5  CONTINUE ";
constexpr std::string_view kFieldLabel = " F6  Field ";

const ScreenTexts& TextsOf(const TemperatureState& state) {
  return state.own.instrument == Instrument::kFurnace ? kThervTexts : kCryvalTexts;
}

std::string Number(float value) {
  return platform::PrintedNumber(value);
}
std::string Number(std::int16_t value) {
  return platform::PrintedNumber(static_cast<std::int32_t>(value));
}

std::string TmaxLabel(const TemperatureState& state) {
  const ScreenTexts& texts = TextsOf(state);
  if (state.own.instrument == Instrument::kCryostat) return std::string(texts.tmaxLabel);
  return std::string(texts.tmaxLabel) + platform::NumberString(state.run.tmaxLimit) +
         " deg Celsius]       :";
}

// Rounds to the nearest whole number, so range checks made afterwards see the rounded value. The
// limits are tested before the cast because converting a float outside the int16 range is
// undefined; infinities and NaN give nothing.
std::optional<std::int16_t> Whole(float value) {
  if (!std::isfinite(value)) return std::nullopt;
  const float rounded = std::nearbyint(value);
  if (rounded < -32768.0f || rounded > 32767.0f) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

// Takes an answer of 0 as "leave it as it is", so it suits only values for which 0 is not a legal
// choice. The kept value still goes through the caller's range check and can be refused there.
std::optional<std::int16_t> Kept(float answer, std::int16_t current) {
  if (answer == 0) return current;
  return Whole(answer);
}

// A key of the screen: F1 to F6, or the character with the same code (";" to "@").
int KeyCode(const platform::KeyEvent& key) {
  // Function keys and characters end up on one scale: F5 by its scan code and "?" by its character
  // code both give 63, which EditRunParameters turns into case 5.
  return key.extended() ? key.scan : key.ascii;
}
constexpr int kF1 = 59;

// The screen's own state while it runs.
struct Screen {
  TemperatureState& state;
  // Row of the next question. Draw sets it, and a method that asks two questions moves it down by
  // one in between, so Draw must run before each new choice.
  int inputRow = 1;

  platform::Screen& screen() { return state.pc.screen(); }

  // The question's text after PrepareInputRow: five blanks, the label without its key, the
  // current value, in `colour` (15 when colours are off); the answer is typed in colour 7.
  void Ask(std::string_view label, int colour, const std::string& current) {
    PrepareInputRow(state, inputRow);
    screen().color(state.colourSwitch != 0 ? colour : 15);
    screen().print("     " + std::string(label.substr(5)) + current);
    screen().color(7);
  }
  // The answer comes back unrounded; the rounding happens in Whole, by way of Kept.
  float AskWhole(std::string_view label, int colour, const std::string& current,
                 std::string_view prompt = " ") {
    Ask(label, colour, current);
    return platform::InputNumber(state.pc, prompt, {false});
  }
  // Used where 0 is a legal value: as text, an empty answer (keep the current value) can be told
  // from a typed "0".
  std::string AskText(std::string_view label, int colour, const std::string& current) {
    Ask(label, colour, current);
    return platform::InputText(state.pc, " ", {false});
  }

  void Draw();
  void Temperatures();
  void AxisLimits();
  void Rate();
  void Linger();
};

void Screen::Draw() {
  platform::Screen& s = screen();
  const ScreenTexts& texts = TextsOf(state);
  const bool furnace = state.own.instrument == Instrument::kFurnace;
  s.newline();
  // With their traps off, the function keys are read by waitKey instead of starting the run
  // screen's handlers. They are not switched on again here: the run binds its own keys at the next
  // point or when its screen is rebuilt.
  for (int n = 1; n <= 10; ++n) {
    state.pc.events().setState(Events::FunctionKey(n), TrapState::kOff);
    s.setKeyLabel(n, "");
  }
  // Row 25 carries the screen's own key hints (on the run screen in place of the key line).
  s.showKeyLine(false);
  const std::string_view keys = state.pointCount == 0 ? texts.keysBeforeRun : texts.keysDuringRun;
  // Above the graph only row 25 and the two text rows are touched, so the curve stays visible and
  // the list of values is left out.
  if (state.runScreenActive == 1) {
    s.viewPrint(25, 25);
    s.clearWindow();
    s.print(keys);
    s.viewPrint(1, 2);
    inputRow = 1;
    s.clearWindow();
    s.locate(1, 1);
    return;
  }
  s.viewPrint(1, 25);
  s.clearScreen();
  s.viewPrint(1, 23);
  s.locate(1, 1);
  core::PrintLines(
      state.pc,
      {texts.programLine, "", texts.purposeLine, " in variable fields using QMB-4S and HX-3.", "",
       "", state.pointCount == 0 ? "--> Select Key F1...F6  " : "--> Select Key F1...F5  ", ""});
  const auto line = [&](const std::string& text) {
    s.print(text);
    s.newline();
  };
  line(TmaxLabel(state) + Number(state.run.tmax));
  line(std::string(texts.tminLabel) + Number(state.run.tmin));
  line(std::string(texts.axisMinimumLabel) + Number(state.run.axisMinimum));
  line(std::string(texts.axisMaximumLabel) + Number(state.run.axisMaximum));
  if (furnace) {
    std::string rate = std::string(kRateLabel) + Number(state.run.heatingRate);
    if (state.run.heatingRate == 4) rate += platform::FormatUsing("/ ###", state.run.changePoint);
    line(rate);
    line(std::string(kLingerLabel) + Number(state.run.lingerTime));
  }
  line(std::string(kContinueLabel));
  if (state.pointCount == 0) {
    line(std::string(kFieldLabel) + "[" + FieldLimitsText(" to ") +
         std::string(texts.fieldLineEnd) + Number(state.currentField));
  }
  // The list's length depends on the program and on pointCount, so the input row follows from the
  // cursor. After the last newline the cursor is one row below the list: on row 18 the list ends
  // at 17 and the input row becomes 20, with two rows free between.
  inputRow = s.row() - 1 + 3;
  s.viewPrint(25, 25);
  s.clearWindow();
  s.print(keys);
  // From here on only the input area scrolls, and the list above it stays in place.
  s.viewPrint(inputRow, 23);
  s.locate(inputRow, 1);
  s.newline();
}

void Screen::Temperatures() {
  const bool furnace = state.own.instrument == Instrument::kFurnace;
  // CRYVAL has one temperature to ask for, and this branch returns before the settings are
  // written. The answer is read as text because 0 degrees is a legal maximum.
  if (!furnace) {
    for (;;) {
      const std::string answer = AskText(TmaxLabel(state), 12, Number(state.run.tmax));
      if (std::optional<std::int16_t> tmax = CryvalTmax(answer, state.run.tmax)) {
        state.run.tmax = *tmax;
        break;
      }
      ShowIllegalValue(state);
      state.run.tmax = 0;
    }
    ++inputRow;
    return;
  }
  for (;;) {
    const float answer = AskWhole(TmaxLabel(state), 12, Number(state.run.tmax));
    if (std::optional<std::int16_t> tmax = ThervTmax(answer, state.run.tmax, state.run.tmaxLimit)) {
      state.run.tmax = *tmax;
      break;
    }
    ShowIllegalValue(state);
    state.run.tmax = static_cast<std::int16_t>(std::nearbyint(state.run.tmaxLimit));
  }
  ++inputRow;
  // Asked after Tmax because it is checked against the new Tmax. The fallback of 40 can always be
  // kept, as an accepted Tmax is at least 50.
  for (;;) {
    const float answer = AskWhole(TextsOf(state).tminLabel, 11, Number(state.run.tmin), "  ");
    if (std::optional<std::int16_t> tmin = ThervTmin(answer, state.run.tmin, state.run.tmax)) {
      state.run.tmin = *tmin;
      break;
    }
    ShowIllegalValue(state);
    state.run.tmin = 40;
  }
  WriteRunSetting(state, &TemperatureSettings::tempMax, state.run.tmax);
  WriteRunSetting(state, &TemperatureSettings::tempMin, state.run.tmin);
  // The change point depends on both limits, so it is worked out anew even if they were only
  // confirmed; one entered earlier under F3 is replaced.
  state.run.changePoint = DefaultChangePoint(state.run.tmin, state.run.tmax);
}

void Screen::AxisLimits() {
  const ScreenTexts& texts = TextsOf(state);
  const auto value = [](const std::string& answer, float current) {
    return answer.empty() ? current : static_cast<float>(platform::Val(answer));
  };
  // Both limits are stored before they are checked as a pair. A refused pair becomes 0 and 0, the
  // automatic axis, and the row goes back up so that the minimum is asked in its old place.
  for (;;) {
    const std::string low = AskText(texts.axisMinimumLabel, 15, Number(state.run.axisMinimum));
    state.run.axisMinimum = value(low, state.run.axisMinimum);
    ++inputRow;
    const std::string high = AskText(texts.axisMaximumLabel, 15, Number(state.run.axisMaximum));
    state.run.axisMaximum = value(high, state.run.axisMaximum);
    if (AxisLimitsAccepted(state.run.axisMinimum, state.run.axisMaximum)) break;
    state.run.axisMinimum = 0;
    state.run.axisMaximum = 0;
    screen().clearWindow();
    screen().print(" #### Invalid y axis parameters");
    --inputRow;
    for (int n = 0; n < 3; ++n) state.pc.speaker().beep();
    core::Pause(state.pc, 2);
    screen().clearWindow();
  }
  // The curve already drawn is on the old scale. MeasureTemperaturePoint finds this flag and
  // redraws the graph in that pass instead of measuring.
  if (state.runScreenActive == 1 && state.pointCount > 1) state.replotPending = 1;
}

void Screen::Rate() {
  for (;;) {
    const float answer = AskWhole(kRateLabel, 15, Number(state.run.heatingRate));
    if (std::optional<std::int16_t> rate = HeatingRate(answer, state.run.heatingRate)) {
      state.run.heatingRate = *rate;
      break;
    }
    ShowIllegalValue(state);
    state.run.heatingRate = 3;
  }
  // Rates 1 to 3 are saved and need nothing more. Rate 4 is not written to the settings here and
  // goes on to the temperature at which the rate changes.
  if (state.run.heatingRate != 4) {
    WriteRunSetting(state, &TemperatureSettings::heatRate, state.run.heatingRate);
    return;
  }
  // At -1 the question is skipped and the change point keeps its value.
  if (state.heating.changePointPassed == -1) return;
  for (;;) {
    PrepareInputRow(state, inputRow);
    platform::Screen& s = screen();
    s.color(state.colourSwitch != 0 ? 14 : 15);
    // The subtraction yields an int, which would be ambiguous between the float and int16
    // overloads of Number, hence the cast. A Tmax of 700 shows "max." 680, the same bound that
    // ChangePoint applies.
    s.print("     " + std::string(kChangePointLabel.substr(5)) + "( max." +
            Number(static_cast<std::int16_t>(state.run.tmax - 20)) + ")");
    s.color(15);
    s.print(Number(state.run.changePoint));
    s.color(7);
    const float answer = platform::InputNumber(state.pc, "  ", {false});
    if (std::optional<std::int16_t> point =
            ChangePoint(answer, state.run.changePoint, state.run.tmin, state.run.tmax)) {
      state.run.changePoint = *point;
      return;
    }
    ShowIllegalValue(state);
    state.run.changePoint = DefaultChangePoint(state.run.tmin, state.run.tmax);
  }
}

void Screen::Linger() {
  for (;;) {
    const std::string answer = AskText(kLingerLabel, 15, Number(state.run.lingerTime));
    if (std::optional<std::int16_t> linger = LingerTime(answer, state.run.lingerTime)) {
      state.run.lingerTime = *linger;
      break;
    }
    ShowIllegalValue(state);
    state.run.lingerTime = 0;
  }
  WriteRunSetting(state, &TemperatureSettings::linger, state.run.lingerTime);
}

}  // namespace

// The check follows rounding: 49.6 becomes 50 and passes, 49.4 becomes 49 and is refused.
std::optional<std::int16_t> ThervTmax(float answer, std::int16_t current, float tmaxLimit) {
  const std::optional<std::int16_t> tmax = Kept(answer, current);
  if (!tmax || *tmax > tmaxLimit || *tmax < 50) return std::nullopt;
  return tmax;
}

// A kept value can fail too: with Tmin at 60 and Tmax just lowered to 50, an answer of 0 is
// refused.
std::optional<std::int16_t> ThervTmin(float answer, std::int16_t current, std::int16_t tmax) {
  const std::optional<std::int16_t> tmin = Kept(answer, current);
  if (!tmin || *tmin < 40 || *tmin > 100 || *tmin >= tmax) return std::nullopt;
  return tmin;
}

std::optional<std::int16_t> HeatingRate(float answer, std::int16_t current) {
  const std::optional<std::int16_t> rate = Kept(answer, current);
  if (!rate || *rate < 1 || *rate > 4) return std::nullopt;
  return rate;
}

// With Tmin 40 and Tmax 700, the values 41 to 680 are accepted.
std::optional<std::int16_t> ChangePoint(float answer, std::int16_t current, std::int16_t tmin,
                                        std::int16_t tmax) {
  const std::optional<std::int16_t> point = Kept(answer, current);
  if (!point || *point <= tmin || *point > tmax - 20) return std::nullopt;
  return point;
}

// With a current value of 5, an empty answer gives 5, "0" gives 0, "20.4" rounds to 20, and "21"
// gives nothing.
std::optional<std::int16_t> LingerTime(const std::string& answer, std::int16_t current) {
  const std::optional<std::int16_t> linger = answer.empty()
                                                 ? std::optional<std::int16_t>(current)
                                                 : Whole(static_cast<float>(platform::Val(answer)));
  if (!linger || *linger < 0 || *linger > 20) return std::nullopt;
  return linger;
}

// An empty answer keeps the current value, yet that value must also lie within -10 to 40.
std::optional<std::int16_t> CryvalTmax(const std::string& answer, std::int16_t current) {
  const std::optional<std::int16_t> tmax = answer.empty()
                                               ? std::optional<std::int16_t>(current)
                                               : Whole(static_cast<float>(platform::Val(answer)));
  if (!tmax || *tmax < -10 || *tmax > 40) return std::nullopt;
  return tmax;
}

// A single 0 is an ordinary limit, so 0 with 1E-3 passes; two equal limits other than 0 are
// refused.
bool AxisLimitsAccepted(float minimum, float maximum) {
  // Both 0 is the automatic axis; otherwise the top must lie above the bottom (a pair that only
  // adds up to 0, such as 1E-3 and -1E-3, would draw the graph upside down).
  return (minimum == 0 && maximum == 0) || maximum > minimum;
}

std::string FieldLimitsText(std::string_view between) {
  const std::string low = platform::NumberString(core::kMinimumField);
  const std::string high = platform::NumberString(core::kMaximumField);
  // Keeps the last character of the lower limit and the last three of the upper one, which drops
  // any leading blank. This holds only for a one-digit minimum and a three-digit maximum: 1000
  // would be shown as "000".
  return low.substr(low.size() - 1) + std::string(between) + high.substr(high.size() - 3);
}

void PrepareInputRow(TemperatureState& state, int inputRow) {
  platform::Screen& screen = state.pc.screen();
  // Row 25 is emptied first, as its key hints do not apply while a question is open.
  screen.viewPrint(25, 25);
  screen.clearWindow();
  if (state.runScreenActive == 1) {
    screen.viewPrint(1, 2);
  } else {
    // The window begins at the input row itself, so a second question one row lower leaves the
    // first answer outside the window, where scrolling cannot move it.
    screen.viewPrint(inputRow, 23);
  }
  screen.locate(inputRow, 1);
  screen.print(std::string(78, ' '));
  screen.locate(inputRow, 1);
}

// Only reports; the caller sets the fallback value. The pause leaves the message readable before
// the question is put again.
void ShowIllegalValue(TemperatureState& state) {
  platform::Screen& screen = state.pc.screen();
  FailureColour(state);
  screen.print(" #### Illegal value ");
  screen.color(7);
  state.pc.speaker().beep();
  state.pc.speaker().beep();
  core::Pause(state.pc, 2);
}

void EditRunParameters(TemperatureState& state) {
  Screen screen{state};
  const bool furnace = state.own.instrument == Instrument::kFurnace;
  for (;;) {
    screen.Draw();
    const int code = KeyCode(state.pc.waitKey());
    bool answered = true;
    switch (code - kF1 + 1) {
      case 1:
        screen.Temperatures();
        break;
      case 2:
        screen.AxisLimits();
        break;
      case 3:
        if (furnace) {
          screen.Rate();
        } else {
          answered = false;
        }
        break;
      case 4:
        if (furnace) {
          screen.Linger();
        } else {
          answered = false;
        }
        break;
      case 5:
        // Widens the window from the input area back to the text rows, so the caller can print
        // above the input row again.
        if (state.runScreenActive == 0) state.pc.screen().viewPrint(1, 23);
        return;
      case 6:
        if (state.pointCount == 0) EnterField(state, screen.inputRow);
        break;
      default:
        answered = false;
        break;
    }
    // Over the graph the dialog closes after one answered question, so the held run goes on soon.
    // A key without a function here, such as F3 in CRYVAL, draws the rows again and waits; on the
    // full screen only F5 leaves the loop.
    if (answered && state.runScreenActive == 1) return;
  }
}

}  // namespace therv_cryval
