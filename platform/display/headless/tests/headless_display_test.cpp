/*
 * Checks the windowless display and the machine around it from the outside: sample screens are
 * drawn through the Pc, then read back as text, as attributes and as pixels. Pictures are compared
 * cell by cell, at chosen pixels and after a trip through a PNG file. The last two tests run
 * scripted keys, a serial device and the printer on the virtual clock, so waits and times come out
 * the same on each run. Tests that need the system's console font are skipped when it is not
 * installed.
 */
#include "platform/display/headless/headless_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/display/headless/headless_machine.h"
#include "platform/display/tests/picture_checks.h"
#include "platform/display/tests/sample_screens.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"

namespace platform {
namespace {

bool FontInstalled() {
  return std::filesystem::exists(kConsoleFontPath);
}

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test body
// itself.
#define REQUIRE_FONT()  \
  if (!FontInstalled()) \
  GTEST_SKIP() << kConsoleFontPath << " is missing: install console-setup-linux"

Rgb PixelAt(const RgbImage& image, int x, int y) {
  // Three bytes per pixel, row after row: in a picture 640 wide, pixel (0, 14) starts at byte
  // 26880.
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return Rgb{image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{0xAA, 0xAA, 0xAA};

TEST(HeadlessDisplay, MainScreenAsText) {
  HeadlessMachine machine;
  testing::DrawMainScreen(machine.pc().screen());
  // Status line: "MAIN  " at column 39, the field at 45, the reply at 60.
  std::string expected = std::string(38, ' ') + "MAIN  " + "  300 A/m    " + "  " + "** READY\n\n";
  for (int line = 9; line <= 30; ++line) {
    std::string row = "Line " + std::to_string(line);
    if (line == 18) row += std::string(29 - 7, ' ') + "HOLDER = -2.345E-05";
    if (line == 20) {
      row += "  Run this routine only in case the QMB-4S is at least 1 hour on !";
    }
    if (line == 22) row += std::string(29 - 7, ' ') + "u";
    expected += row + "\n";
  }
  expected += "1 *Ax1  2  Ax2  3  Ax3  4 TSus3 5 Field 6ActVol 7 Help  8       9 Kill  0 Aux\n";
  EXPECT_EQ(machine.display().text(), expected);
}

TEST(HeadlessDisplay, AttributeLayerShowsTheBlinkingValue) {
  HeadlessMachine machine;
  testing::DrawMainScreen(machine.pc().screen());
  std::string attributes = machine.display().attributes();
  // A row is 80 cells of two hex digits and a line end, 161 characters, so row 12 starts at 11 *
  // 161.
  const std::string row12 = attributes.substr(11 * 161, 160);
  EXPECT_EQ(row12.substr(29 * 2, 9 * 2), "070707070707070707");  // "HOLDER = "
  // 87 is the 07 of the text beside it with the top bit, the blink bit, set.
  EXPECT_EQ(row12.substr(38 * 2, 10 * 2), "87878787878787878787");
  EXPECT_EQ(attributes.substr(0, 2), "70");             // the status line
  EXPECT_EQ(attributes.substr(24 * 161 + 2, 2), "70");  // a soft-key label
}

// Every cell of both sample screens in both blink phases, drawn with the numbered font (each
// cell's pixels spell its byte) and, as the display shows it, with the system's console font.
TEST(HeadlessDisplay, PicturesShowEveryCellOfTheScreen) {
  HeadlessMachine machine;
  Screen& s = machine.pc().screen();
  const Font numbered = testing::NumberedFont();
  for (const auto draw : {testing::DrawMainScreen, testing::DrawViewerPage}) {
    draw(s);
    // Taken after each draw, since both sample screens go onto the same Screen in turn.
    const MonitorImage monitor = machine.pc().monitor();
    for (BlinkPhase phase : {BlinkPhase{true, true}, BlinkPhase{false, true}}) {
      SCOPED_TRACE(phase.characters ? "characters on" : "characters off");
      testing::ExpectCellsShowTheScreen(RenderMonitor(monitor, numbered, phase), monitor, phase,
                                        numbered);
      // A condition here instead of REQUIRE_FONT, so that the numbered-font checks still run
      // without the console font.
      if (FontInstalled()) {
        testing::ExpectCellsShowTheScreen(machine.display().frame(phase), monitor, phase,
                                          Font::Load());
      }
    }
  }
}

TEST(HeadlessDisplay, PixelsAWitnessCanCheck) {
  REQUIRE_FONT();
  HeadlessMachine machine;
  Screen& s = machine.pc().screen();
  testing::DrawMainScreen(s);
  RgbImage on = machine.display().picture();
  RgbImage off = machine.display().picture({false, true});
  EXPECT_EQ(PixelAt(on, 0, 0), kGrey);        // the status line's blank: black on white
  EXPECT_EQ(PixelAt(on, 0, 14), kBlack);      // row 2
  EXPECT_EQ(PixelAt(on, 8, 24 * 14), kGrey);  // label of F1 in reverse video
  // The blinking value (row 12, columns 39-48) is lit only in the "on" phase.
  auto litIn = [](const RgbImage& image) {
    // Counts pixels other than black in the value's ten cells, 80 x 14 pixels. The bound of 50
    // leaves room for different glyph shapes, while the "off" phase must leave none.
    int lit = 0;
    for (int y = 11 * 14; y < 12 * 14; ++y) {
      for (int x = 38 * 8; x < 48 * 8; ++x) lit += !(PixelAt(image, x, y) == kBlack);
    }
    return lit;
  };
  EXPECT_GT(litIn(on), 50);
  EXPECT_EQ(litIn(off), 0);

  testing::DrawViewerPage(s);
  RgbImage viewer = machine.display().picture();
  EXPECT_EQ(PixelAt(viewer, 0, 0), kGrey);  // colour 0 shown as light grey
  // Column 79 is the full block in colour 7, shown black, on every row.
  for (int row = 0; row < 25; ++row) {
    // x = 627 lies inside column 79, which covers 624 to 631. Checking all 14 lines of each row
    // shows the bar has no gaps between rows.
    for (int y = row * 14; y < row * 14 + 14; ++y) {
      EXPECT_EQ(PixelAt(viewer, 78 * 8 + 3, y), kBlack) << "row " << row + 1;
    }
  }
}

TEST(HeadlessDisplay, PngRoundTrip) {
  REQUIRE_FONT();
  HeadlessMachine machine;
  testing::DrawMainScreen(machine.pc().screen());
  const std::string path = (std::filesystem::temp_directory_path() / "qmb-roundtrip.png").string();
  machine.display().writePng(path);
  // The picture is rendered a second time for the comparison, so this needs both a lossless file
  // and a repeatable rendering.
  EXPECT_EQ(ReadPng(path), machine.display().picture());
  std::filesystem::remove(path);
}

TEST(HeadlessMachine, ScriptedKeysReachTrapsAndTheQuestion) {
  HeadlessMachine machine;
  Pc& pc = machine.pc();
  std::vector<std::string> order;
  pc.events().bind(Events::FunctionKey(7), [&] { order.push_back("help"); });
  pc.events().setState(Events::FunctionKey(7), TrapState::kOn);
  // The function key falls in the middle of the number. The result 300 shows that the digits typed
  // before the trap survive it, and "help" ahead of "answer" shows that the handler ran while the
  // question was still open.
  machine.keys().thenText("30");
  machine.keys().then(KeyEvent::Function(7));
  machine.keys().thenText("0\r");
  pc.screen().locate(5, 1);
  EXPECT_EQ(InputNumber(pc, "Field "), 300.0f);
  order.push_back("answer");
  EXPECT_EQ(order, (std::vector<std::string>{"help", "answer"}));
  EXPECT_NEAR(machine.clock().now(), 0.5, 1e-9);  // five keys, 0.1 s apart
}

TEST(HeadlessMachine, PrinterAndSerialLineAsTheCallerSays) {
  // Sends each byte back 0.01 s after it arrived. Bytes are queued in order of arrival, so the
  // front is the earliest due, and takeDue can stop at the first one that is not due yet.
  struct Echo : SerialDevice {
    void receive(std::string_view bytes, Instant at) override {
      for (char c : bytes) due.push_back({at + 0.01, static_cast<std::uint8_t>(c)});
    }
    std::optional<Instant> nextByteDue() const override {
      if (due.empty()) return std::nullopt;
      return due.front().first;
    }
    std::vector<Byte> takeDue(Instant now) override {
      std::vector<Byte> out;
      while (!due.empty() && IsDue(due.front().first, now)) {
        out.push_back(Byte{due.front().second});
        due.erase(due.begin());
      }
      return out;
    }
    std::vector<std::pair<Instant, std::uint8_t>> due;
  } echo;
  HeadlessMachine::Options options;
  options.startSecondsSinceMidnight = 23 * 3600.0;
  options.year = 2025;
  options.month = 12;
  options.day = 31;
  // The opener is given echo by reference; echo is declared before the machine and so outlives it.
  options.openSerial = SimulatedSerial(echo);
  HeadlessMachine machine(options);
  EXPECT_EQ(machine.clock().dateText(), "12-31-2025");
  EXPECT_EQ(machine.clock().timeText(), "23:00:00");
  SerialPort& line = machine.pc().openSerial(1);
  line.write("e");
  // The echoed byte is due well within the 1 s limit; the condition ends the wait once it has
  // arrived.
  machine.pc().waitFor(1.0, [&] { return line.waiting() > 0; });
  EXPECT_EQ(line.read(1), "e");
  machine.pc().printer().print("page");
  machine.pc().printer().newline();
  // No printer file was named, so the bytes are kept in memory, with the new line as CR LF.
  EXPECT_EQ(machine.printed(), "page\r\n");

  // Default options carry no serial opener, so the same call that worked above must throw here.
  HeadlessMachine noLine;
  EXPECT_THROW(noLine.pc().openSerial(1), FileError);
}

}  // namespace
}  // namespace platform
