#include "measurement_library/tzorf/factor_dialog.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "measurement_library/tzorf/factors.h"
#include "measurement_library/tzorf/yes_no_key.h"
#include "platform/basic_text.h"
#include "platform/line_input.h"

namespace measurement {

namespace {

// "? ", two digits, the comma and an eight-character name.
constexpr int kEntryWidth = 2 + 2 + 1 + 8;
constexpr int kScreenWidth = 80;

constexpr int kLegendColumn = 65;
constexpr int kFirstColumnEntries = 21;  // entries 1..21 at column 1, the rest at column 30
constexpr int kSecondColumn = 30;
constexpr int kSecondColumnFirstRow = 4;
constexpr int kCountRow = 22;
constexpr int kEntryHintColumn = 35;

constexpr int kBright = 15;
constexpr int kNormal = 7;

using Formulas = std::array<std::string, kAnisotropyFactorCount + 1>;

std::string NumberInBrackets(int number) {
  return "[" + platform::FormatUsing("##", number) + "]";
}

// Rows 1 to 5 at column 65, above the window as well: the dialogs run on a page of their own.
void ShowLegend(platform::Screen& screen) {
  for (std::size_t i = 0; i < kAnisotropyFactorLegend.size(); ++i) {
    screen.locate(static_cast<int>(i) + 1, kLegendColumn);
    screen.print(kAnisotropyFactorLegend[i]);
    screen.newline();
  }
}

void ShowSelection(platform::Screen& screen, const FactorSelection& selection) {
  screen.clearWindow();
  ShowLegend(screen);
  screen.locate(6, 1);
  screen.print("Current anisotropy factors:");
  screen.newline();
  screen.newline();
  for (int i = 0; i < selection.count; ++i) {
    const int number = selection.numbers[i];
    screen.print(NumberInBrackets(number) + platform::FitToWidth(selection.names[i], 8) + " = " +
                 std::string(AnisotropyFactorText(number)));
    screen.newline();
  }
}

// Entries 1 to 21 run down from the window's top at column 1, 22 to 39 from row 4 at column 30.
// Entry 39, the way back, is numbered 0; it is bright whenever a slot of the selection is empty.
void ListCatalogue(platform::Screen& screen, const Formulas& formulas,
                   const FactorSelection& selection) {
  for (int entry = 1; entry <= kAnisotropyFactorCount + 1; ++entry) {
    const int number = entry == kAnisotropyFactorCount + 1 ? 0 : entry;
    if (entry > kFirstColumnEntries) {
      screen.locate(kSecondColumnFirstRow + entry - kFirstColumnEntries - 1, kSecondColumn);
    }
    const bool current = std::find(selection.numbers.begin(), selection.numbers.end(), number) !=
                         selection.numbers.end();
    screen.color(current ? kBright : kNormal, 0);
    screen.print(NumberInBrackets(number) + " " + formulas[entry - 1]);
    screen.newline();
  }
  screen.color(kNormal, 0);
}

void BlankFrom(platform::Screen& screen, ScreenPlace place, int count) {
  screen.locate(place.row, place.column);
  screen.print(std::string(static_cast<std::size_t>(std::max(count, 0)), ' '));
}

// One pass of the edit: the catalogue, the count and the entries. A 0 entry starts the list
// again; a count of 0 leaves without saving. The entries go straight into `selection`, so a list
// started again shows those entered before the 0 in bright white.
void EditFactorSelection(Library& lib, FactorSelection& selection, const Formulas& formulas) {
  platform::Pc& pc = lib.pc;
  platform::Screen& screen = pc.screen();
  // The catalogue's layout (second column from row 4, the count on row 22, the entries on row
  // 23, the legend on rows 1-5) fits only a list that starts on row 1: from the working
  // window's row 3 its long formulas run under the second column and the count's prompt
  // overwrites entry 20. The edit therefore takes rows 1 to 24 and gives the window back.
  const int windowTop = screen.windowTop();
  const int windowBottom = screen.windowBottom();
  screen.viewPrint(1, 24);
  for (;;) {
    screen.clearWindow();
    ListCatalogue(screen, formulas, selection);
    ShowLegend(screen);
    screen.newline();

    screen.locate(kCountRow, 1);
    const int count = static_cast<int>(
        platform::Input(pc, "Number of factors ", {platform::InputItemKind::kInteger})[0].number);
    if (count == 0) {
      screen.viewPrint(windowTop, windowBottom);
      return;
    }
    selection.count = static_cast<std::int16_t>(std::min(count, kMaxSelectedFactors));
    screen.locate(kCountRow, kEntryHintColumn);
    screen.print("Enter:  Factor # , Name");
    screen.newline();
    selection.numbers.fill(0);
    selection.names.fill("0");

    bool startAgain = false;
    ScreenPlace place = kFirstFactorEntryPlace;
    for (int i = 0; i < selection.count;) {
      screen.locate(place.row, place.column);
      // The cursor stays behind the answer: Enter on the last entry row would scroll the
      // catalogue up.
      platform::LineInputOptions options;
      options.keepRow = true;
      options.maxLength = FactorEntryRoom(place);
      const std::vector<platform::InputItem> items = platform::Input(
          pc, "", {platform::InputItemKind::kInteger, platform::InputItemKind::kText}, options);
      const int number = static_cast<int>(items[0].number);
      if (number == 0) {
        pc.speaker().beep();
        startAgain = true;
        break;
      }
      if (number < 1 || number > kAnisotropyFactorCount) {
        pc.speaker().beep();
        BlankFrom(screen, place, kScreenWidth - 1 - place.column);
        continue;
      }
      selection.numbers[i] = static_cast<std::int16_t>(number);
      selection.names[i] = items[1].text;
      ++i;
      const ScreenPlace next = NextFactorEntryPlace(place, items[1].text.size());
      if (next.row < place.row) {
        for (int row = kFirstFactorEntryPlace.row; row <= kLastFactorEntryRow; ++row) {
          BlankFrom(screen, {row, 1}, kScreenWidth);
        }
      }
      place = next;
    }
    if (startAgain) continue;
    SaveFactorSelection(lib, selection);
    screen.viewPrint(windowTop, windowBottom);
    return;
  }
}

}  // namespace

void SelectAnisotropyFactors(Library& lib, FactorSelection& selection, std::int16_t mode) {
  platform::Screen& screen = lib.pc.screen();
  const Formulas formulas = AnisotropyFactorFormulas();
  screen.clearWindow();
  if (mode == kFactorLoadMode && PafaRecordHoldsMarker(lib, kPafaSelectionMarkerRecord)) {
    selection = LoadFactorSelection(lib);
    screen.locate(3, 1);
    return;
  }
  for (;;) {
    if (PafaRecordHoldsMarker(lib, kPafaSelectionMarkerRecord)) {
      selection = LoadFactorSelection(lib);
      ShowSelection(screen, selection);
      screen.newline();
      screen.print("Any changes [Y/N] ? ");
      if (!ReadYesNoKey(lib.pc)) {
        // Said after every "N", whether or not anything was saved in this dialog.
        screen.newline();
        screen.print("Factors saved");
        screen.newline();
        screen.clearWindow();
        screen.locate(3, 1);
        return;
      }
    }
    EditFactorSelection(lib, selection, formulas);
  }
}

ScreenPlace NextFactorEntryPlace(ScreenPlace place, std::size_t nameLength) {
  std::size_t column = static_cast<std::size_t>(place.column) + nameLength + 7;
  if (column + kEntryWidth - 1 <= kScreenWidth) return {place.row, static_cast<int>(column)};
  if (place.row < kLastFactorEntryRow) return {place.row + 1, 1};
  return kFirstFactorEntryPlace;
}

std::size_t FactorEntryRoom(ScreenPlace place) {
  // Behind "? " up to and including column 80.
  return static_cast<std::size_t>(std::max(kScreenWidth - (place.column + 2) + 1, 0));
}

}  // namespace measurement
