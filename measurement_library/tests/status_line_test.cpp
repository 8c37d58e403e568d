/*
 * Checks the switch that lets a caller write on the status line above the working window. Mode 1
 * remembers the cursor and extends the window up to row 1; the caller then places the cursor and
 * prints; mode 0 returns to the remembered cursor, the window from row 3 and white on black. Other
 * modes do nothing.
 */
#include "measurement_library/tzani12/status_line.h"

#include <gtest/gtest.h>

#include "platform/tests/virtual_pc.h"

namespace measurement {
namespace {

TEST(SelectStatusLine, FramesAWriteToRowOne) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  platform::Screen& s = v.pc.screen();
  s.viewPrint(3, 24);
  s.locate(12, 7);
  SelectStatusLine(lib, 1);
  EXPECT_EQ(s.cursor(), (platform::CursorPosition{12, 7}));  // not moved: the caller places it
  EXPECT_EQ(s.windowTop(), 1);
  EXPECT_EQ(s.windowBottom(), 24);
  s.locate(1, 60);
  s.print("** READY");
  SelectStatusLine(lib, 0);
  EXPECT_EQ(s.cell(1, 60), (platform::Cell{'*', 0x70}));  // black on white
  EXPECT_EQ(s.cursor(), (platform::CursorPosition{12, 7}));
  EXPECT_EQ(s.windowTop(), 3);
  EXPECT_EQ(s.windowBottom(), 24);
  s.print("x");
  EXPECT_EQ(s.cell(12, 7), (platform::Cell{'x', 0x07}));  // white on black again
}

// There is room for one position: the second switch on replaces (5, 5) by (1, 39), so switches
// cannot be nested.
TEST(SelectStatusLine, ASecondSwitchOnOverwritesTheRememberedCursor) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  platform::Screen& s = v.pc.screen();
  s.locate(5, 5);
  SelectStatusLine(lib, 1);
  s.locate(1, 39);
  SelectStatusLine(lib, 1);
  SelectStatusLine(lib, 0);
  EXPECT_EQ(s.cursor(), (platform::CursorPosition{1, 39}));
}

TEST(SelectStatusLine, OtherModesChangeNothing) {
  platform::testing::VirtualPc v;
  Library lib(v.pc);
  platform::Screen& s = v.pc.screen();
  // Window and colours differ from those either switch leaves behind, so a mode mistaken for on or
  // off would show.
  s.viewPrint(20, 24);
  s.color(12, 1);
  s.locate(21, 3);
  const std::uint64_t before = s.version();
  for (std::int16_t mode : {2, -1, 16}) SelectStatusLine(lib, mode);
  EXPECT_EQ(s.version(), before);
  EXPECT_EQ(s.windowTop(), 20);
  EXPECT_EQ(s.foreground(), 12);
  EXPECT_EQ(s.background(), 1);
  EXPECT_EQ(s.cursor(), (platform::CursorPosition{21, 3}));
}

}  // namespace
}  // namespace measurement
