/*
 * Queues key presses on a virtual machine, asks a one-line question and then compares the returned
 * answer with the rows and the cursor left on the screen. The whole script has to be queued before
 * the call, since the call does not return until it reads Enter or a trap handler throws. Plain
 * questions come first, then typed items that may be asked again, then function-key handlers that
 * run while the question is still open. Prompt lengths and start rows are picked so that answers
 * wrap or scroll at known columns.
 */
#include "platform/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/control.h"
#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

using testing::VirtualPc;

// A VirtualPc with the working window of the programs and the cursor on row 5.
struct Question : VirtualPc {
  Question() {
    pc.screen().viewPrint(3, 24);
    pc.screen().locate(5, 1);
  }
  void type(std::string_view text) { keys.thenText(text); }
  void press(const KeyEvent& key) { keys.then(key); }
};

TEST(LineInput, EchoesBackspaceAndEnter) {
  Question q;
  // The x is taken back before the 3 arrives, so the answer goes 12x, 12, 123 and the 3 lands in
  // the column the x had.
  q.type("12x");
  q.press(KeyEvent::Backspace());
  q.type("3\r");
  std::string answer = LineInput(q.pc, "Name of file ");
  EXPECT_EQ(answer, "123");
  EXPECT_EQ(q.row(5), "Name of file 123");
  // Without keepRow, Enter ends the line: from row 5 to column 1 of row 6.
  EXPECT_EQ(q.pc.screen().cursor(), (CursorPosition{6, 1}));
  EXPECT_FALSE(q.pc.screen().cursorVisible());
}

TEST(LineInput, KeepRowLeavesTheCursorBehindTheAnswer) {
  Question q;
  q.type("S12\r");
  LineInputOptions keep;
  keep.keepRow = true;
  EXPECT_EQ(InputText(q.pc, "", keep), "S12");
  EXPECT_EQ(q.row(5), "? S12");
  // The question mark and its blank fill columns 1 and 2 and S12 fills 3 to 5, so the cursor waits
  // in column 6.
  EXPECT_EQ(q.pc.screen().cursor(), (CursorPosition{5, 6}));
}

TEST(LineInput, EscClearsWhatWasTyped) {
  Question q;
  q.type("123");
  q.press(KeyEvent::Escape());
  q.type("45\r");
  EXPECT_EQ(InputNumber(q.pc, "Field [A/m] "), 45);
  EXPECT_EQ(q.row(5), "Field [A/m] ? 45");

  // Over a wrapped row too, and with nothing typed it does nothing.
  q.pc.screen().locate(24, 1);
  q.press(KeyEvent::Escape());
  q.type("abcdef");
  q.press(KeyEvent::Escape());
  q.type("Z\r");
  // 77 dots leave columns 78 to 80 for a, b and c. The d wraps and scrolls the prompt up to row
  // 23, so Escape has to clear cells on two rows and put the cursor back at column 78 of row 23.
  const std::string prompt(77, '.');
  EXPECT_EQ(LineInput(q.pc, prompt), "Z");
  EXPECT_EQ(q.row(23), prompt + "Z");
  EXPECT_EQ(q.row(24), "");
}

TEST(LineInput, KeysThatTypeNothingAreIgnored) {
  Question q;
  q.type("a");
  q.press(KeyEvent::Extended(scan::kUp));
  q.press(KeyEvent::Function(3));  // its trap is off: an ordinary extended key
  q.press(KeyEvent::Ctrl('c'));
  q.press(KeyEvent::Backspace());
  q.press(KeyEvent::Backspace());  // nothing left to take back: the prompt stays
  q.type("b\r");
  // The first Backspace removes the a and the second finds an empty answer, so b is the whole
  // result. The arrow, F3 and Ctrl-C added nothing that a Backspace would have had to remove.
  EXPECT_EQ(LineInput(q.pc, "Path "), "b");
  EXPECT_EQ(q.row(5), "Path b");
}

TEST(LineInput, TakesAtMost255Characters) {
  Question q;
  // The last 45 of the 300 characters are dropped, yet the Enter behind them must still be
  // accepted or the question would never end.
  q.type(std::string(300, 'k') + "\r");
  EXPECT_EQ(LineInput(q.pc, ""), std::string(255, 'k'));
}

TEST(LineInput, BackspaceFollowsTheAnswerBackOverAWrappedRow) {
  Question q;
  q.pc.screen().locate(24, 1);  // the window's bottom row: the wrap scrolls
  q.type("abcd");
  // These take back d, c and b. The d stands in column 1 of row 24 and the c in column 80 of row
  // 23, so removing the c crosses from one row to the other.
  q.press(KeyEvent::Backspace());
  q.press(KeyEvent::Backspace());
  q.press(KeyEvent::Backspace());
  q.type("Z\r");
  std::string prompt(77, '.');
  EXPECT_EQ(LineInput(q.pc, prompt), "aZ");
  // "ab" went to columns 78-79, "c" to 80, "d" wrapped and scrolled the window one row up.
  EXPECT_EQ(q.row(23), prompt + "aZ");
  EXPECT_EQ(q.row(24), "");
}

TEST(Input, RedoFromStartAsksAgain) {
  Question q;
  // A refused line uses two rows, the echoed question and the message. Two refusals therefore put
  // the questions on rows 5, 7 and 9. Here abc is no number, and 1,2 gives two items where one is
  // asked for.
  q.type("abc\r");
  q.type("1,2\r");
  q.type("12.5\r");
  EXPECT_FLOAT_EQ(InputNumber(q.pc, "Field [A/m] "), 12.5f);
  EXPECT_EQ(q.row(5), "Field [A/m] ? abc");
  EXPECT_EQ(q.row(6), "Redo from start");
  EXPECT_EQ(q.row(7), "Field [A/m] ? 1,2");
  EXPECT_EQ(q.row(8), "Redo from start");
  EXPECT_EQ(q.row(9), "Field [A/m] ? 12.5");
  EXPECT_EQ(q.pc.screen().cursor(), (CursorPosition{10, 1}));
}

TEST(Input, RedoAfterAKeptRowStartsOnALineOfItsOwn) {
  Question q;
  q.type("x\r7\r");
  LineInputOptions keep;
  keep.keepRow = true;
  std::vector<InputItem> items = Input(q.pc, "Position  7    ", {InputItemKind::kInteger}, keep);
  EXPECT_EQ(items[0].number, 7);
  Screen& s = q.pc.screen();
  EXPECT_EQ(q.row(5), "Position  7    ? x");
  // With keepRow the cursor still stands behind the refused x, so a line end has to come before
  // the message or it would be printed on row 5.
  EXPECT_EQ(q.row(6), "Redo from start");
  EXPECT_EQ(q.row(7), "Position  7    ? 7");
  // The prompt is 15 characters and the question mark with its blank makes 17, so the 7 is in
  // column 18 and the cursor in 19.
  EXPECT_EQ(s.cursor(), (CursorPosition{7, 19}));
}

TEST(Input, SeveralItemsWithoutQuestionMark) {
  Question q;
  // The commas split one line into three items, and the blank before 90 does not spoil the number.
  // The requested kind decides whether the value is found in number or in text.
  q.type("3, 90,Rock\r");
  LineInputOptions noMark;
  noMark.questionMark = false;
  std::vector<InputItem> items = Input(
      q.pc, "P1,P2,name: ", {InputItemKind::kNumber, InputItemKind::kInteger, InputItemKind::kText},
      noMark);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].number, 3);
  EXPECT_EQ(items[1].number, 90);
  EXPECT_EQ(items[2].text, "Rock");
  EXPECT_EQ(q.row(5), "P1,P2,name: 3, 90,Rock");
}

TEST(LineInputTraps, KeysReachTrapsAndTheQuestionInTheOrderPressed) {
  Question q;
  std::vector<std::string> log;
  // The handler reads row 5 at the moment it runs, so the log shows how much had been echoed by
  // then. Handling all traps first, or all letters first, would give different texts.
  q.pc.events().bind(Events::FunctionKey(1), [&] { log.push_back("F1 sees [" + q.row(5) + "]"); });
  q.pc.events().setState(Events::FunctionKey(1), TrapState::kOn);
  q.type("a");
  q.press(KeyEvent::Function(1));
  q.type("b");
  q.press(KeyEvent::Function(1));
  q.type("c\r");
  EXPECT_EQ(LineInput(q.pc, "? "), "abc");
  EXPECT_EQ(log, (std::vector<std::string>{"F1 sees [? a]", "F1 sees [? ab]"}));
}

// F7 shows the help on page 2 the way the viewer does and returns into the question.
TEST(LineInputTraps, HelpKeyReturnsIntoTheQuestionWithTheTypedTextIntact) {
  Question q;
  Screen& s = q.pc.screen();
  bool cursorWasShown = false;
  q.pc.events().bind(Events::FunctionKey(7), [&] {
    cursorWasShown = s.cursorVisible();
    // The question goes on writing at the cursor, so the handler saves the position first and
    // restores it last, after page, colours, palette and window are back.
    const CursorPosition saved = s.cursor();
    s.showKeyLine(false);
    s.setPages(2, 2);
    s.viewPrint(1, 25);
    s.exchangePalette(0, 7);
    s.clearScreen();
    s.print("help text");
    // This wait runs inside the question's own wait. It takes the Escape from the queue, so the
    // question never sees it and NAME is not cleared.
    q.pc.waitUntil(kForever, [&] { return q.pc.keyboard().available(); });
    q.pc.keyboard().read();  // Esc
    s.setPages(1, 1);
    s.color(7, 0);
    s.resetPalette();
    s.viewPrint(3, 24);
    s.locate(saved.row, saved.column);
    s.showKeyLine(true);
  });
  q.pc.events().setState(Events::FunctionKey(7), TrapState::kOn);
  q.type("NAME");
  q.press(KeyEvent::Function(7));
  q.press(KeyEvent::Escape());
  // Back in the question, Backspace cuts NAME to NAM and E1 makes it NAME1, which shows that the
  // answer can still be edited after the help.
  q.press(KeyEvent::Backspace());
  q.type("E1\r");
  EXPECT_EQ(LineInput(q.pc, "Specimen ", {true}), "NAME1");
  EXPECT_TRUE(cursorWasShown);
  EXPECT_EQ(q.row(5), "Specimen ? NAME1");
  // Page 2 becomes the active page while page 1 stays shown, because rows are read back from the
  // active page.
  s.setPages(2, 1);
  EXPECT_EQ(q.row(1), "help text");  // the viewer's page kept its own text
}

TEST(LineInputTraps, AHandlerThatAbandonsEndsTheQuestion) {
  Question q;
  q.pc.events().bind(Events::FunctionKey(9), [] { Abandon(3); });
  q.pc.events().setState(Events::FunctionKey(9), TrapState::kOn);
  q.type("12");
  q.press(KeyEvent::Function(9));
  q.type("3\r");
  // The exception thrown in the handler has to pass out through LineInput, which must hide the
  // cursor on this way out too.
  try {
    LineInput(q.pc, "Value ");
    FAIL() << "the question should have been abandoned";
  } catch (const ContinueAt& c) {
    EXPECT_EQ(c.target, 3);
  }
  EXPECT_FALSE(q.pc.screen().cursorVisible());
  EXPECT_EQ(q.row(5), "Value 12");
  // What was typed after the key waits for whatever reads keys next.
  q.pc.waitFor(1.0);
  // The two waiting keys are the 3 and the Enter.
  EXPECT_EQ(q.pc.keyboard().waiting(), 2u);
}

}  // namespace
}  // namespace platform
