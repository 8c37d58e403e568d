/*
 * Exercises the 25 by 80 text screen: printing and scrolling inside a window, zones and tabs,
 * colours, clearing, two pages, the palette and the key line. Most tests place the cursor, print,
 * and read cells back from the active page, while image() gives what a viewer sees, composed from
 * the shown page, the palette and the key line. A full row leaves a wrap pending, and much of the
 * printing behaviour depends on how the next operation settles it. The last test runs a whole
 * machine to check when a display is given the screen.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

// Drops trailing blanks so that expectations stay short. For a blank row find_last_not_of returns
// npos, and npos + 1 wraps to 0, which gives the empty string.
std::string Row(const Screen& s, int row) {
  std::string text = s.rowText(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Rows 3 to 24 as the working window, as the programs keep it.
Screen WorkingWindow() {
  Screen s;
  s.viewPrint(3, 24);
  return s;
}

TEST(ScreenPrint, WrapsAtColumnEightyOnlyWhenTheNextCharacterComes) {
  Screen s = WorkingWindow();
  s.locate(24, 75);
  s.print("ABCDEF");  // F lands in column 80 of the window's bottom row
  EXPECT_EQ(s.cursor(), (CursorPosition{24, 80}));
  EXPECT_TRUE(s.wrapPending());
  EXPECT_EQ(Row(s, 24), std::string(74, ' ') + "ABCDEF");  // nothing scrolled
  // The G settles the pending wrap: the window scrolls, ABCDEF moves to row 23 and G takes column
  // 1 of row 24.
  s.print("G");
  EXPECT_EQ(Row(s, 23), std::string(74, ' ') + "ABCDEF");
  EXPECT_EQ(Row(s, 24), "G");
  EXPECT_EQ(s.cursor(), (CursorPosition{24, 2}));
}

TEST(ScreenPrint, ALineEndAfterAFullRowMovesOnOnce) {
  Screen s = WorkingWindow();
  s.locate(10, 1);
  s.print(std::string(80, 'x'));
  // The 80 characters left a wrap pending. The line end uses it up, so the cursor goes to row 11
  // and not to row 12.
  s.newline();
  EXPECT_EQ(s.cursor(), (CursorPosition{11, 1}));
  s.locate(12, 80);
  s.print("y");
  s.locate(12, 5);  // LOCATE forgets the pending wrap
  s.print("z");
  EXPECT_EQ(s.cursor(), (CursorPosition{12, 6}));
}

TEST(ScreenPrint, ScrollingMovesOnlyTheWindowsRows) {
  Screen s = WorkingWindow();
  s.locate(1, 1);
  s.print("status");
  s.locate(2, 1);
  s.print("row two");
  s.locate(25, 1);
  s.print("key row");
  s.locate(3, 1);
  for (int i = 1; i <= 30; ++i) {
    s.print("Line " + std::to_string(i));
    if (i < 30) s.newline();
  }
  EXPECT_EQ(Row(s, 1), "status");
  EXPECT_EQ(Row(s, 2), "row two");
  EXPECT_EQ(Row(s, 3), "Line 9");
  EXPECT_EQ(Row(s, 24), "Line 30");
  EXPECT_EQ(Row(s, 25), "key row");
}

TEST(ScreenPrint, TheRowScrolledInTakesTheCurrentColours) {
  Screen s = WorkingWindow();
  s.color(7, 1);
  s.locate(24, 1);
  s.newline();
  // Background 1 in the high digit and foreground 7 in the low one give 0x17.
  EXPECT_EQ(s.cell(24, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(s.cell(23, 1), (Cell{' ', 0x07}));  // what was on row 24 before
}

TEST(ScreenPrint, LineEndsOutsideTheWindowNeverScroll) {
  Screen s = WorkingWindow();
  s.locate(3, 1);
  s.print("top of window");
  s.locate(1, 1);
  s.newline();
  EXPECT_EQ(s.cursor(), (CursorPosition{2, 1}));
  s.newline();
  EXPECT_EQ(s.cursor(), (CursorPosition{3, 1}));  // into the window, still no scroll
  s.locate(25, 1);
  // The last 5 dashes start again at column 1 of the same row and overwrite dashes, so the row
  // still reads as 80 of them.
  s.print(std::string(85, '-'));  // wraps on row 25: stays on row 25
  s.newline();
  EXPECT_EQ(s.cursor(), (CursorPosition{25, 1}));
  EXPECT_EQ(Row(s, 3), "top of window");
  EXPECT_EQ(Row(s, 25), std::string(80, '-'));
}

TEST(ScreenPrint, WithTheKeyLineShownRowTwentyFiveNeverScrolls) {
  Screen s;
  s.viewPrint(1, 25);
  s.showKeyLine(true);
  s.locate(25, 1);
  s.print("under the keys");
  s.locate(24, 1);
  s.print("last line");
  s.newline();  // row 25 belongs to the key line: rows 1-24 scroll
  EXPECT_EQ(Row(s, 23), "last line");
  EXPECT_EQ(Row(s, 25), "under the keys");
  EXPECT_EQ(s.cursor(), (CursorPosition{24, 1}));
  s.showKeyLine(false);
  s.locate(25, 1);
  s.newline();  // now the window reaches row 25 and scrolls it
  EXPECT_EQ(Row(s, 24), "under the keys");
}

TEST(ScreenPrint, CarriageReturnAndLineFeedEndTheLineOnce) {
  Screen s = WorkingWindow();
  s.locate(3, 1);
  // The pair counts as one line end, and a lone carriage return or a lone line feed as one each,
  // so the four letters land on four successive rows.
  s.print("a\r\nb\rc\nd");
  EXPECT_EQ(Row(s, 3), "a");
  EXPECT_EQ(Row(s, 4), "b");
  EXPECT_EQ(Row(s, 5), "c");
  EXPECT_EQ(Row(s, 6), "d");
}

TEST(ScreenPrint, ControlCodesOtherThanLineEndsAreGlyphs) {
  Screen s = WorkingWindow();
  s.locate(5, 1);
  s.print(std::string{'\x18', '\x19', '\xDB', '\x07'});
  EXPECT_EQ(s.rowText(5).substr(0, 4), std::string("\x18\x19\xDB\x07"));
}

// A start column on row 10 and the cursor expected after one move to the next zone.
struct ZoneCase {
  int from;
  CursorPosition to;
};

TEST(ScreenPrint, CommaGoesToTheNextFourteenColumnZone) {
  // Zones begin at columns 1, 15, 29, 43, 57 and 71. From column 14 the next is 15, and from 15
  // itself it is 29. From 71 on the next would begin at 85, past the row, so the line ends
  // instead.
  const std::vector<ZoneCase> cases = {
      {1, {10, 15}},  {2, {10, 15}},  {14, {10, 15}}, {15, {10, 29}}, {16, {10, 29}},
      {56, {10, 57}}, {57, {10, 71}}, {70, {10, 71}}, {71, {11, 1}},  {80, {11, 1}},
  };
  for (const ZoneCase& c : cases) {
    Screen s = WorkingWindow();
    s.locate(10, 1);
    // A row full of marks makes the blanked columns visible. From column 2 to 15, for example,
    // columns 2 to 14 must turn into 13 blanks.
    s.print(std::string(80, '#'));
    s.locate(10, c.from);
    s.nextZone();
    EXPECT_EQ(s.cursor(), c.to) << "from column " << c.from;
    if (c.to.row == 10) {  // the columns passed over are blanked
      EXPECT_EQ(s.rowText(10).substr(c.from - 1, c.to.column - c.from),
                std::string(c.to.column - c.from, ' '))
          << "from column " << c.from;
    }
  }
}

TEST(ScreenPrint, CommaAfterAFullRowEndsTheLine) {
  Screen s = WorkingWindow();
  s.locate(10, 1);
  s.print(std::string(80, '#'));
  // The cursor still reports column 80, but the pending wrap already counts as the end of the row.
  // The result is column 1 of row 11, not a zone further along it.
  s.nextZone();
  EXPECT_EQ(s.cursor(), (CursorPosition{11, 1}));
}

TEST(ScreenPrint, ReplyThenZoneThenBlanksClearsTheRestOfTheRow) {
  // "Zeroing in progress ... " overwritten by a reply, the next zone and 50 blanks.
  Screen s = WorkingWindow();
  s.locate(8, 1);
  s.print("Zeroing in progress ... ");
  s.locate(8, 1);
  s.print("** END OF ZEROING");
  s.nextZone();
  // The reply is 17 characters long, so the cursor is in column 18 and the next zone begins at 29.
  // Blanking 18 to 28 removes the rest of the old 24-character message, and the 50 blanks then
  // cover 29 to 78.
  EXPECT_EQ(s.column(), 29);
  s.print(std::string(50, ' '));
  EXPECT_EQ(s.rowText(8), "** END OF ZEROING" + std::string(63, ' '));
}

// A start column on row 10, the column asked for, and the cursor expected.
struct TabCase {
  int from;
  int target;
  CursorPosition to;
};

TEST(ScreenPrint, TabMovesOnOrToTheNextLine) {
  // A target equal to the current column stays put, and one already passed is reached on the next
  // row. Target 0 counts as column 1, and 85 is reduced by the row width to 5.
  const std::vector<TabCase> cases = {
      {1, 10, {10, 10}}, {10, 10, {10, 10}}, {20, 10, {11, 10}},
      {5, 0, {11, 1}},   {1, 85, {10, 5}},   {1, 80, {10, 80}},
  };
  for (const TabCase& c : cases) {
    Screen s = WorkingWindow();
    s.locate(10, c.from);
    s.tab(c.target);
    EXPECT_EQ(s.cursor(), c.to) << "TAB(" << c.target << ") from column " << c.from;
  }
}

TEST(ScreenPrint, TabAfterAFullRowStartsTheNextLine) {
  Screen s = WorkingWindow();
  s.locate(10, 1);
  s.print(std::string(80, '#'));
  s.tab(80);
  // The cursor already reads column 80, which equals the target, yet the row is finished. The
  // pending wrap moves it on first, so the tab is made on row 11.
  EXPECT_EQ(s.cursor(), (CursorPosition{11, 80}));
}

TEST(ScreenColours, AttributesFollowForegroundBackgroundAndBlink) {
  struct Case {
    int fg, bg;
    std::uint8_t attribute;
  };
  // The low digit is the foreground modulo 16, and foregrounds from 16 up set the blink bit 0x80.
  // The background keeps three bits. So 23 on 0 gives 0x87, 16 on 7 gives 0xF0, and 7 on 9 gives
  // 0x17 because 9 becomes 1.
  const std::vector<Case> cases = {
      {7, 0, 0x07},  {0, 7, 0x70},  {15, 0, 0x0F}, {23, 0, 0x87},
      {16, 7, 0xF0}, {31, 0, 0x8F}, {12, 0, 0x0C}, {7, 9, 0x17},
  };
  for (const Case& c : cases) {
    Screen s;
    s.color(c.fg, c.bg);
    s.locate(5, 5);
    s.print("x");
    EXPECT_EQ(s.cell(5, 5).attribute, c.attribute) << c.fg << " on " << c.bg;
  }
}

TEST(ScreenColours, ColourWithoutBackgroundKeepsTheBackground) {
  Screen s;
  s.color(0, 7);
  // Foreground 16 is black with blink. The getter returns the number as it was given, not the
  // colour bits of the attribute.
  s.color(16);
  EXPECT_EQ(s.background(), 7);
  EXPECT_EQ(s.foreground(), 16);
}

TEST(ScreenErrors, OutOfRangeArgumentsAreIllegalFunctionCalls) {
  Screen s;
  // True when the call throws a RuntimeError with exactly this code. A normal return or another
  // code gives false, and an exception of another type passes through and fails the test.
  auto illegal = [](auto&& call) {
    try {
      call();
    } catch (const RuntimeError& e) {
      return e.code() == ErrorCode::kIllegalFunctionCall;
    }
    return false;
  };
  // The arguments lie just outside their ranges, as with row 26 of 25 or key 11 of 10, so that a
  // limit off by one would show. The window from 5 to 3 has both rows in range but in the wrong
  // order.
  EXPECT_TRUE(illegal([&] { s.locate(26, 1); }));
  EXPECT_TRUE(illegal([&] { s.locate(1, 81); }));
  EXPECT_TRUE(illegal([&] { s.locate(0, 1); }));
  EXPECT_TRUE(illegal([&] { s.viewPrint(5, 3); }));
  EXPECT_TRUE(illegal([&] { s.viewPrint(0, 24); }));
  EXPECT_TRUE(illegal([&] { s.viewPrint(1, 26); }));
  EXPECT_TRUE(illegal([&] { s.color(32, 0); }));
  EXPECT_TRUE(illegal([&] { s.color(7, 16); }));
  EXPECT_TRUE(illegal([&] { s.setPages(3, 1); }));
  EXPECT_TRUE(illegal([&] { s.setPalette(16, 0); }));
  EXPECT_TRUE(illegal([&] { s.setKeyLabel(11, "x"); }));
}

TEST(ScreenClear, ClearWindowBlanksOnlyItsRowsInTheCurrentBackground) {
  Screen s;
  s.locate(1, 1);
  s.print("status");
  s.locate(25, 1);
  s.print("bottom");
  s.viewPrint(3, 24);
  s.locate(10, 1);
  s.print("work");
  s.color(0, 7);
  s.clearWindow();
  EXPECT_EQ(Row(s, 1), "status");
  EXPECT_EQ(Row(s, 25), "bottom");
  EXPECT_EQ(Row(s, 10), "");
  // Corner cells of the window take the colours set before the clear, 0 on 7 or 0x70, while row 2
  // just above it keeps 0x07.
  EXPECT_EQ(s.cell(3, 1), (Cell{' ', 0x70}));
  EXPECT_EQ(s.cell(24, 80), (Cell{' ', 0x70}));
  EXPECT_EQ(s.cell(2, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(s.cursor(), (CursorPosition{3, 1}));
}

TEST(ScreenClear, ClearScreenBlanksAllRowsAndHomesToTheWindow) {
  Screen s;
  s.locate(1, 1);
  s.print("status");
  s.locate(25, 1);
  s.print("bottom");
  s.viewPrint(3, 24);
  s.color(23, 0);  // blinking: cleared cells do not keep the blink
  s.clearScreen();
  EXPECT_EQ(Row(s, 1), "");
  EXPECT_EQ(Row(s, 25), "");
  EXPECT_EQ(s.cell(25, 80), (Cell{' ', 0x07}));
  EXPECT_EQ(s.cursor(), (CursorPosition{3, 1}));
}

TEST(ScreenPages, WritingPageTwoLeavesTheShownPageOne) {
  Screen s;
  s.locate(5, 10);
  s.print("page one");
  const CursorPosition pageOneCursor = s.cursor();
  // The first argument is the page that is written and read back, the second the page that is
  // shown. Here the two differ, so image() and Row() look at different pages.
  s.setPages(2, 1);
  EXPECT_EQ(s.cursor(), (CursorPosition{1, 1}));  // each page has its own cursor
  s.locate(5, 1);
  s.print("page two");
  ScreenImage shown = s.image();
  EXPECT_EQ(ScreenText(shown).substr(0, 4), "\n\n\n\n");  // rows 1-4 of page one are empty
  EXPECT_EQ(shown.at(5, 10).character, 'p');
  EXPECT_EQ(shown.at(5, 1).character, ' ');
  EXPECT_EQ(Row(s, 5), "page two");  // read back from the active page
  s.setPages(2, 2);
  EXPECT_EQ(s.image().at(5, 1).character, 'p');
  s.setPages(1, 1);
  EXPECT_EQ(s.cursor(), pageOneCursor);
  EXPECT_EQ(Row(s, 5), "         page one");
}

TEST(ScreenPages, TheCursorShowsOnlyOnTheActivePageWhenShown) {
  Screen s;
  s.setCursorVisible(true);
  s.locate(4, 7);
  EXPECT_TRUE(s.image().cursorShown);
  EXPECT_EQ(s.image().cursor, (CursorPosition{4, 7}));
  // The cursor belongs to page 1, which is active, while page 2 is shown, so no cursor appears
  // although it is switched on.
  s.setPages(1, 2);
  EXPECT_FALSE(s.image().cursorShown);
  s.setPages(1, 1);
  s.setCursorVisible(false);
  EXPECT_FALSE(s.image().cursorShown);
}

TEST(ScreenPalette, ExchangeAndRestore) {
  Screen s;
  s.exchangePalette(0, 7);
  EXPECT_EQ(s.palette(0), 7);
  EXPECT_EQ(s.palette(7), 0);
  EXPECT_EQ(s.image().palette[0], 7);
  // Setting an entry changes that entry alone. Entry 7 keeps the 0 it got from the exchange until
  // the whole palette is reset.
  s.setPalette(0, 0);  // "palette entry 0 := colour 0", as the main screen does
  EXPECT_EQ(s.palette(0), 0);
  EXPECT_EQ(s.palette(7), 0);
  s.resetPalette();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.palette(i), i);
}

TEST(SoftKeyLine, TenEntriesOfNumberLabelAndBlank) {
  Screen s;
  const char* labels[] = {" *Ax1",  "  Ax2",  "  Ax3", " TSus3", " Field",
                          "ActVol", " Help ", " ",     " Kill ", " Aux long label"};
  // Labels are padded or cut to six characters, so the last one appears as " Aux l" and the single
  // blank of key 8 becomes six.
  for (int k = 1; k <= 10; ++k) s.setKeyLabel(k, labels[k - 1]);
  s.showKeyLine(true);
  ScreenImage image = s.image();
  std::string row25;
  for (int c = 1; c <= 80; ++c) row25.push_back(static_cast<char>(image.at(25, c).character));
  EXPECT_EQ(row25,
            "1 *Ax1  2  Ax2  3  Ax3  4 TSus3 5 Field 6ActVol 7 Help  8       9 Kill  0 Aux l ");
  // Each entry takes eight columns: the number, six label cells in reverse colours and a blank.
  // Key 10 is numbered 0, which keeps ten entries within 80 columns.
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(image.at(25, k * 8 + 1).attribute, 0x07) << "number of key " << k + 1;
    for (int i = 2; i <= 7; ++i) EXPECT_EQ(image.at(25, k * 8 + i).attribute, 0x70);
    EXPECT_EQ(image.at(25, k * 8 + 8).attribute, 0x07);
  }
}

TEST(SoftKeyLine, IsAnOverlayOverTheShownPage) {
  Screen s;
  s.viewPrint(1, 25);
  s.locate(25, 1);
  s.print("page text");
  s.showKeyLine(true);
  EXPECT_EQ(s.image().at(25, 1).character, '1');
  EXPECT_EQ(s.cell(25, 1).character, 'p');  // read back gives the page's own cell
  s.showKeyLine(false);
  EXPECT_EQ(s.image().at(25, 1).character, 'p');
}

TEST(ScreenDump, TextAndAttributeLayers) {
  Screen s;
  s.color(0, 7);
  s.locate(1, 39);
  s.print("MAIN  ");
  s.color(23, 0);
  s.locate(3, 2);
  s.print(std::string{'\xDB', 'x', '\x18'});
  s.color(7, 0);
  ScreenImage image = s.image();
  // The two blanks after MAIN are trimmed from the text but still show up as 70 in the attribute
  // layer. Codes 0xDB and 0x18 come out as the Unicode full block and up arrow.
  std::string expected = std::string(38, ' ') + "MAIN\n\n \u2588x\u2191\n";
  for (int r = 4; r <= 25; ++r) expected += "\n";
  EXPECT_EQ(ScreenText(image), expected);

  std::string attributes = ScreenAttributes(image);
  std::string row1;
  for (int c = 1; c <= 80; ++c) row1 += (c >= 39 && c <= 44) ? "70" : "07";
  std::string row3 = "07" + std::string("878787");
  for (int c = 5; c <= 80; ++c) row3 += "07";
  // An attribute row is two hex digits for each of 80 cells plus a line end, 161 characters, so
  // row 3 starts at offset 2 * 161.
  EXPECT_EQ(attributes.substr(0, 161), row1 + "\n");
  EXPECT_EQ(attributes.substr(2 * 161, 161), row3 + "\n");
  EXPECT_EQ(attributes.size(), 25u * 161);
}

// A display that notes when it was shown which text on row 3.
class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(const Clock& clock) : clock_(clock) {}
  void pump() override {}
  void present(const Screen& screen) override {
    // Being presented the same version again is not recorded, so each entry stands for a change of
    // the screen.
    if (screen.version() == seen_) return;
    seen_ = screen.version();
    shown.emplace_back(clock_.now(), screen.rowText(3).substr(0, 7));
  }
  std::vector<std::pair<Instant, std::string>> shown;

 private:
  const Clock& clock_;
  // All bits set, so that the first version presented counts as new.
  std::uint64_t seen_ = ~std::uint64_t{0};
};

TEST(ScreenPresenting, WhatAHandlerWroteIsShownBeforeTheWaitBlocks) {
  testing::VirtualPc v;
  RecordingDisplay display(v.clock);
  v.pc.addDisplay(display);
  v.pc.events().bind(Events::FunctionKey(7), [&] {
    v.pc.screen().locate(3, 1);
    v.pc.screen().print("from F7");
  });
  v.pc.events().setState(Events::FunctionKey(7), TrapState::kOn);
  v.keys.at(1.0, KeyEvent::Function(7));
  v.keys.at(2.0, KeyEvent::Character('x'));
  v.pc.waitKey();
  // Shown at 1 s, when the handler had run, not only at 2 s when the wait ended.
  ASSERT_FALSE(display.shown.empty());
  // Had the screen been presented first when the wait ended, the last entry would carry 2.0
  // instead of 1.0.
  EXPECT_EQ(display.shown.back(), (std::pair<Instant, std::string>{1.0, "from F7"}));
  // The machine was handed the display by reference and outlives it here, so the display is taken
  // off before it is destroyed.
  v.pc.removeDisplay(display);
}

}  // namespace
}  // namespace platform
