// The full-screen text viewer (the help file, the result page): any file's bytes, then scrolled
// with keys the input chooses. The viewer holds exactly the file's lines (CR LF, LF or CR end a
// line, Ctrl+Z ends the text), tabs expanded to every eighth column, each cut or padded to 76
// characters, and the screen shows 25 of them in a row from the one the keys scrolled to, with
// the scroll marks that say whether more lies above and below.
//
// Input: byte 0 gives the number of keys (0 to 15), each of the next bytes one key (Up, Down,
// PgUp, PgDn); the rest is the file.

#include <algorithm>
#include <fstream>
#include <vector>

#include "core/viewer.h"
#include "fuzz/fuzz_check.h"
#include "platform/clock.h"
#include "platform/tests/virtual_pc.h"

namespace {

constexpr int kWidth = 76;
constexpr int kRows = 25;

// The file's lines as its format defines them.
std::vector<std::string> LinesOf(std::string_view text) {
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", i), text.size());
    lines.emplace_back(text.substr(i, end - i));
    i = end;
    if (i < text.size() && text[i] == '\r') {
      ++i;
      if (i < text.size() && text[i] == '\n') ++i;
    } else if (i < text.size()) {
      ++i;  // a lone LF
    }
  }
  // A tab moves on to the next column that is a multiple of 8.
  for (std::string& line : lines) {
    std::string shown;
    for (char c : line) {
      if (c == '\t') {
        do shown += ' ';
        while (shown.size() % 8 != 0);
      } else {
        shown += c;
      }
    }
    shown.resize(kWidth, ' ');
    line = shown;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input = fuzz::Bytes(data, size);
  const int keyCount = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % 16;
  input.remove_prefix(std::min<std::size_t>(1, input.size()));
  const std::string_view keyBytes = input.substr(0, keyCount);
  input.remove_prefix(keyBytes.size());

  platform::testing::VirtualPc v;
  {
    std::ofstream(v.dir.file("TEXT.TXT"), std::ios::binary)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const std::vector<std::string> lines = LinesOf(input);
  const int count = static_cast<int>(lines.size());
  const int lastTop = std::max(1, count - (kRows - 1));

  // Where the keys leave the first line shown: one line or twenty, never past either end.
  const int scans[] = {platform::scan::kUp, platform::scan::kDown, platform::scan::kPgUp,
                       platform::scan::kPgDn};
  const int steps[] = {-1, 1, -20, 20};
  int top = 1;
  double at = 1;
  for (char k : keyBytes) {
    const int which = static_cast<unsigned char>(k) % 4;
    v.keys.at(at++, platform::KeyEvent::Extended(scans[which]));
    top = std::clamp(top + steps[which], 1, lastTop);
  }

  core::Viewer viewer;
  viewer.fileName = "TEXT.TXT";
  viewer.savedCursor = {10, 7};
  try {
    core::ViewTextFile(v.pc, viewer);
    FUZZ_CHECK(false, "the viewer left without Esc");
  } catch (const platform::WaitForever&) {
    // The keys are used up and the viewer waits for the next one.
  }

  FUZZ_CHECK(viewer.lines == lines, std::to_string(viewer.lines.size()) +
                                        " lines held, the file has " + std::to_string(count));
  const platform::Screen& screen = v.pc.screen();
  for (int row = 1; row <= kRows; ++row) {
    const std::string text = screen.rowText(row);
    const int line = top + row - 1;
    const std::string expected = line <= count ? lines[line - 1] : std::string(kWidth, ' ');
    FUZZ_CHECK(text.substr(2, kWidth) == expected, "row " + std::to_string(row) + " shows " +
                                                       fuzz::Shown(text) + ", not line " +
                                                       std::to_string(line));
    FUZZ_CHECK(screen.cell(row, 79).character == 0xDB, "row " + std::to_string(row));
  }
  // Column 80: the marks in rows 1 and 25, the thumb drawn last over whatever stood in its row.
  const int thumb = core::ViewerThumbRow(top, count);
  FUZZ_CHECK(thumb >= 1 && thumb <= kRows, "thumb on row " + std::to_string(thumb));
  for (int row = 1; row <= kRows; ++row) {
    int expected = ' ';
    if (row == thumb) {
      expected = 0xB2;
    } else if (row == 1) {
      expected = top > 1 ? 0x18 : 0xB2;
    } else if (row == kRows) {
      expected = count > top + kRows - 1 ? 0x19 : 0xB2;
    }
    FUZZ_CHECK(screen.cell(row, 80).character == expected,
               "column 80 of row " + std::to_string(row) + " (top " + std::to_string(top) + ")");
  }
  return 0;
}
