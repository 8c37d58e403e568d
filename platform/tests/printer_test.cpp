/*
 * Checks the exact bytes printers produce, first collected in a string and then appended to a
 * file.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>

#include <fstream>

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
  // After ab the column is 3, so tab(5) adds two blanks. After xyz it is 6, so tab(2) ends the
  // line and adds one.
  EXPECT_EQ(p.bytes, "ab  c\r\n  xyz\r\n d\f");
  EXPECT_EQ(p.column(), 1);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

TEST(FilePrinter, AppendsEveryPageToItsFile) {
  testing::TempDir dir;
  FilePrinter printer(dir.file("lpt1.out"));
  printer.print("page one");
  printer.formFeed();
  printer.print("two");
  printer.newline();
  FilePrinter again(dir.file("lpt1.out"));
  again.print("three");
  // Both printers are still open here, so their bytes must already have reached the file.
  std::ifstream in(dir.file("lpt1.out"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "page one\ftwo\r\nthree");
}

}  // namespace
}  // namespace platform
