/*
 * Writes a numbered text file, schedules keys on a virtual PC and runs the viewer over it, then
 * reads the screen back to see which lines are shown. Most paging tests end when the keys run out,
 * with the text still on the screen. The tests of leaving check instead that the earlier screen
 * and key states come back. ViewerThumbRow and ViewerLine are tested directly, without a file.
 */
#include "core/viewer.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/runtime_error.h"
#include "platform/tests/virtual_pc.h"

namespace core {
namespace {

using platform::KeyEvent;
using platform::testing::VirtualPc;

class ViewerTest : public ::testing::Test {
 protected:
  void writeLines(int count, std::size_t length = 10) {
    std::ofstream out(v.dir.file("TEXT.TXT"), std::ios::binary);
    for (int i = 1; i <= count; ++i) {
      std::string line = "line " + std::to_string(i);
      // Pads with dots up to the length; the max keeps resize from cutting a line that is already
      // longer.
      line.resize(std::max(length, line.size()), '.');
      out << line << "\r\n";
    }
    viewer.fileName = "TEXT.TXT";
    viewer.savedCursor = {10, 7};
  }
  // The number on row `row` of the shown page ("line N" from column 3).
  int lineOnRow(int row) {
    std::string text = v.pc.screen().rowText(row).substr(2, 76);
    // 0 stands for a row without a numbered line, since the numbering starts at 1.
    if (text.rfind("line ", 0) != 0) return 0;
    // stoi stops at the first dot, so the padding doesn't disturb the number.
    return std::stoi(text.substr(5));
  }
  void keys(std::initializer_list<int> scans) {
    // The keys come one second apart, from 1 s on, in the order given.
    double t = 1;
    for (int s : scans) v.keys.at(t++, KeyEvent::Extended(s));
  }
  // Runs the viewer until the scheduled keys are used up (the viewer then waits for good).
  void view() {
    // Running out of keys throws WaitForever, which is caught here, so the screen stays as the
    // last key left it and can be read.
    try {
      ViewTextFile(v.pc, viewer);
    } catch (const platform::WaitForever&) {
    }
  }

  VirtualPc v;
  Viewer viewer;
};

TEST_F(ViewerTest, PagesThroughSixtyLines) {
  writeLines(60);
  keys({platform::scan::kPgDn});
  view();
  // PgDn moves 20 lines, so five lines of the earlier page stay in view: 1 to 25 becomes 21 to 45.
  EXPECT_EQ(lineOnRow(1), 21);
  EXPECT_EQ(lineOnRow(25), 45);
  EXPECT_EQ(v.pc.screen().activePage(), 2);
  EXPECT_EQ(v.pc.screen().palette(0), 7);  // dark text on a light screen
  EXPECT_EQ(v.pc.screen().cell(1, 79).character, 219);
  EXPECT_EQ(v.pc.screen().cell(1, 80).character, 24);   // lines above
  EXPECT_EQ(v.pc.screen().cell(25, 80).character, 25);  // lines below
}

TEST_F(ViewerTest, PgDnStopsAtTheLastLineAndPgUpGoesBack) {
  writeLines(60);
  keys({platform::scan::kPgDn, platform::scan::kPgDn});
  view();
  // A second full step would start at 41, but the last page of 60 lines starts at 60 - 25 + 1 =
  // 36.
  EXPECT_EQ(lineOnRow(1), 36);
  EXPECT_EQ(lineOnRow(25), 60);
  EXPECT_EQ(v.pc.screen().cell(25, 80).character, 178);  // nothing below
}

TEST_F(ViewerTest, PgUpAfterTheEnd) {
  writeLines(60);
  keys({platform::scan::kPgDn, platform::scan::kPgDn, platform::scan::kPgUp});
  view();
  // PgUp counts from the page really shown: 36 - 20 = 16.
  EXPECT_EQ(lineOnRow(1), 16);
  EXPECT_EQ(lineOnRow(25), 40);
}

TEST(ViewerThumbRow, TopMiddleAndBottom) {
  EXPECT_EQ(ViewerThumbRow(1, 73), 1);
  EXPECT_EQ(ViewerThumbRow(25, 73), 13);
  EXPECT_EQ(ViewerThumbRow(49, 73), 25);
  EXPECT_EQ(ViewerThumbRow(36, 60), 25);
  EXPECT_EQ(ViewerThumbRow(2, 26), 25);
  EXPECT_EQ(ViewerThumbRow(1, 25), 1);  // nothing to scroll
  EXPECT_EQ(ViewerThumbRow(1, 3), 1);
}

TEST_F(ViewerTest, ShortTextsDoNotScrollAndShowOnlyTheirLines) {
  writeLines(3);
  keys({platform::scan::kPgDn, platform::scan::kDown, platform::scan::kPgUp});
  view();
  EXPECT_EQ(lineOnRow(1), 1);
  EXPECT_EQ(lineOnRow(3), 3);
  EXPECT_EQ(v.pc.screen().rowText(4).substr(2, 76), std::string(76, ' '));
  EXPECT_EQ(v.pc.screen().cell(1, 80).character, 178);
  EXPECT_EQ(v.pc.screen().cell(25, 80).character, 178);
}

TEST_F(ViewerTest, LongTextsAreShownToTheirLastLineAndLinesAreCutTo76) {
  writeLines(150, 90);
  keys({platform::scan::kPgDn, platform::scan::kPgDn, platform::scan::kPgDn, platform::scan::kPgDn,
        platform::scan::kPgDn, platform::scan::kPgDn, platform::scan::kPgDn,
        platform::scan::kDown});
  view();
  EXPECT_EQ(lineOnRow(25), 150);
  EXPECT_EQ(lineOnRow(1), 126);
  EXPECT_EQ(v.pc.screen().cell(5, 79).character, 219);  // the 77th character is gone
}

TEST_F(ViewerTest, EscRestoresPageColoursCursorAndTheKeysAsTheyWere) {
  writeLines(30);
  // Three keys in three different states show that each gets its own state back, not one common to
  // all.
  auto& events = v.pc.events();
  events.bind(platform::Events::FunctionKey(1), [] {});
  events.setState(platform::Events::FunctionKey(1), platform::TrapState::kOn);
  events.setState(platform::Events::FunctionKey(2), platform::TrapState::kOff);
  events.setState(platform::Events::FunctionKey(3), platform::TrapState::kStopped);
  v.pc.screen().showKeyLine(true);
  v.keys.at(1, KeyEvent::Function(1));  // off while the text is shown: not a trap event
  v.keys.at(2, KeyEvent::Escape());
  // Called directly and not through view(): Esc has to make the viewer return, and a WaitForever
  // would fail the test.
  ViewTextFile(v.pc, viewer);
  EXPECT_EQ(v.pc.screen().activePage(), 1);
  EXPECT_EQ(v.pc.screen().shownPage(), 1);
  EXPECT_EQ(v.pc.screen().palette(0), 0);
  EXPECT_EQ(v.pc.screen().cursor(), (platform::CursorPosition{10, 7}));
  EXPECT_EQ(v.pc.screen().windowTop(), 3);
  EXPECT_EQ(v.pc.screen().windowBottom(), 24);
  EXPECT_TRUE(v.pc.screen().keyLineShown());
  EXPECT_EQ(events.state(platform::Events::FunctionKey(1)), platform::TrapState::kOn);
  EXPECT_EQ(events.state(platform::Events::FunctionKey(2)), platform::TrapState::kOff);
  EXPECT_EQ(events.state(platform::Events::FunctionKey(3)), platform::TrapState::kStopped);
  EXPECT_FALSE(events.latched(platform::Events::FunctionKey(1)));
}

TEST(ViewerLine, ATabMovesOnToTheNextStopOfEight) {
  struct Case {
    const char* line;
    const char* shown;  // the first characters of the 76 shown
  } cases[] = {
      {"a\tb", "a       b"},           {"\tx", "        x"},
      {"1234567\tx", "1234567 x"},     {"12345678\tx", "12345678        x"},
      {"a\t\tb", "a               b"},
  };
  // A tab always moves at least one column: after 8 characters it adds 8 spaces, after 7 only one.
  // With 75 characters before it, the stop lies past the end, so one space fits and the rest is
  // cut.
  for (const Case& c : cases) {
    const std::string shown = ViewerLine(c.line);
    EXPECT_EQ(shown.size(), 76u) << c.line;
    EXPECT_EQ(shown.substr(0, std::string(c.shown).size()), c.shown) << c.line;
    EXPECT_EQ(shown.find('\t'), std::string::npos) << c.line;
  }
  // Tabs near the end cannot push the line past its 76 characters.
  EXPECT_EQ(ViewerLine(std::string(75, 'x') + "\t\tyy"), std::string(75, 'x') + " ");
}

TEST_F(ViewerTest, AMissingFileRaisesTheFileErrorWithTheKeysRestored) {
  viewer.fileName = "NONE.HLP";
  v.pc.events().setState(platform::Events::FunctionKey(7), platform::TrapState::kOn);
  EXPECT_THROW(ViewTextFile(v.pc, viewer), platform::FileError);
  // The state must be restored on the way out through the exception too, not only after Esc.
  EXPECT_EQ(v.pc.events().state(platform::Events::FunctionKey(7)), platform::TrapState::kOn);
}

}  // namespace
}  // namespace core
