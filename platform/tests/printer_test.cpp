#include "platform/printer.h"

#include <gtest/gtest.h>

#include "platform/tests/virtual_pc.h"

namespace platform {
namespace {

TEST(Printer, LinesEndInCrLfAndTabCountsColumnsFromOne) {
  testing::StringPrinter p;
  p.print("ab");
  p.tab(5);
  p.print("c");
  p.newline();
  p.tab(3);
  p.print("xyz");
  p.tab(2);  // already passed: next line
  p.print("d");
  p.formFeed();
  EXPECT_EQ(p.bytes, "ab  c\r\n  xyz\r\n d\f");
  EXPECT_EQ(p.column(), 1);
}

}  // namespace
}  // namespace platform
