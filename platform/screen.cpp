/*
 * Keeps the two text pages in memory and turns printing, cursor moves and colour choices into cell
 * changes. Printed text passes through print() to put() and lineEnd(), which alone decide on
 * wrapping and scrolling. The cursor and the pending wrap belong to a page, while the window,
 * colours, palette and key labels are shared by both. Changes that can alter the picture end in
 * changed(), and image() then builds a separate snapshot with the key line laid over it.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/runtime_error.h"

namespace platform {

namespace {

void Require(bool ok, const char* what) {
  if (!ok) throw RuntimeError(ErrorCode::kIllegalFunctionCall, what);
}

constexpr std::uint8_t kNormal = 0x07;
constexpr std::uint8_t kReverse = 0x70;

}  // namespace

std::uint8_t MakeAttribute(int foreground, int background) {
  int fg = foreground & 0x0F;
  // Colour 20 on background 1 gives blink 0x80, background 0x10 and foreground 4, together 0x94.
  int blink = (foreground & 0x10) ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background & 0x07) << 4) | fg);
}

bool ScreenImage::hasBlinkingCharacters() const {
  return std::any_of(cells.begin(), cells.end(),
                     [](const Cell& c) { return BlinksIn(c.attribute); });
}

Screen::Screen() {
  resetPalette();
  // resetPalette() has already counted a change; a new screen starts at version 0 all the same.
  version_ = 0;
}

Cell& Screen::at(int row, int column) {
  // No range check here: callers pass rows and columns already within the screen. Row 25, column
  // 80 is index 24 * 80 + 79 = 1999, the last cell.
  return pages_[active_ - 1][(row - 1) * kScreenColumns + (column - 1)];
}

void Screen::setPages(int active, int shown) {
  Require(active >= 1 && active <= kScreenPages && shown >= 1 && shown <= kScreenPages,
          "no such screen page");
  active_ = active;
  shown_ = shown;
  changed();
}

void Screen::locate(int row, int column) {
  Require(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns,
          "cursor position off the screen");
  cursorRef() = {row, column};
  wrapPending_[active_ - 1] = false;
  changed();
}

void Screen::setCursorVisible(bool visible) {
  if (cursorVisible_ == visible) return;
  cursorVisible_ = visible;
  changed();
}

void Screen::viewPrint(int top, int bottom) {
  // Together the three tests bound both values: top cannot exceed 25 and bottom cannot be below 1.
  Require(top >= 1 && bottom <= kScreenRows && top <= bottom, "window rows off the screen");
  top_ = top;
  bottom_ = bottom;
  changed();
}

void Screen::color(int foreground, int background) {
  Require(foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15,
          "no such colour");
  // No changed() here, because new colours touch no existing cell; they count from the next
  // character or blank written.
  foreground_ = foreground;
  background_ = background;
}

void Screen::color(int foreground) {
  color(foreground, background_);
}

std::uint8_t Screen::attribute() const {
  return MakeAttribute(foreground_, background_);
}

// Cleared and scrolled-in cells take the current colours without the blink, which would
// make nothing visible blink anyway.
std::uint8_t Screen::blankAttribute() const {
  return attribute() & 0x7F;
}

int Screen::effectiveBottom() const {
  // bottom_ itself is left alone, so a window set to end at row 25 gets that row back when the key
  // line is hidden.
  return keyLineShown_ ? std::min(bottom_, kScreenRows - 1) : bottom_;
}

void Screen::blankRows(int first, int last) {
  const Cell blank{' ', blankAttribute()};
  for (int r = first; r <= last; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) at(r, c) = blank;
  }
}

void Screen::scrollWindowUp() {
  const int bottom = effectiveBottom();
  Page& page = pages_[active_ - 1];
  auto rowStart = [&](int r) { return page.begin() + (r - 1) * kScreenColumns; };
  // The destination starts before the source, which std::copy needs for overlapping ranges. In a
  // one-row window the copy is empty and only the blanking remains. lineEnd() calls this only with
  // the cursor inside the window, so top_ is never below the effective bottom here.
  std::copy(rowStart(top_ + 1), rowStart(bottom + 1), rowStart(top_));
  blankRows(bottom, bottom);
}

void Screen::lineEnd() {
  CursorPosition& cur = cursorRef();
  wrapPending_[active_ - 1] = false;
  cur.column = 1;
  const int bottom = effectiveBottom();
  // The effective bottom decides what is inside: with the key line shown, a cursor on row 25
  // counts as outside even if the window was set to end there, so it stays put and nothing
  // scrolls.
  if (cur.row >= top_ && cur.row <= bottom) {
    if (cur.row == bottom) {
      scrollWindowUp();
    } else {
      ++cur.row;
    }
  } else if (cur.row < kScreenRows) {
    ++cur.row;
  }
}

void Screen::put(std::uint8_t character) {
  // The postponed wrap is carried out only now that another character needs a place. It may
  // scroll, so it has to come before the cell is chosen.
  if (wrapPending_[active_ - 1]) lineEnd();
  CursorPosition& cur = cursorRef();
  at(cur.row, cur.column) = Cell{character, attribute()};
  if (cur.column == kScreenColumns) {
    wrapPending_[active_ - 1] = true;
  } else {
    ++cur.column;
  }
}

void Screen::print(std::string_view text) {
  if (text.empty()) return;
  // Remembers a CR only within this call. "A\r\nB" ends one line, "A\n\nB" ends two.
  bool afterCr = false;
  for (char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte == '\r') {
      lineEnd();
    } else if (byte == '\n') {
      if (!afterCr) lineEnd();
    } else {
      put(byte);
    }
    afterCr = byte == '\r';
  }
  changed();
}

void Screen::newline() {
  lineEnd();
  changed();
}

void Screen::nextZone() {
  // With the wrap pending the cursor stands, in effect, in column 81.
  const int position = wrapPending() ? kScreenColumns : column() - 1;  // 0-based
  // Column 15 is position 14, so next is 28 and blanks run up to column 29. From column 71,
  // position 70 gives 84, past the row, and the line ends instead.
  const int next = (position / kPrintZoneWidth + 1) * kPrintZoneWidth;
  if (next >= kScreenColumns) {
    lineEnd();
  } else {
    while (column() - 1 < next) put(' ');
  }
  changed();
}

void Screen::tab(int target) {
  if (target < 1) target = 1;
  // Maps 81 to 1, 160 to 80 and 200 to 40; subtracting 1 first keeps multiples of 80 from becoming
  // 0.
  if (target > kScreenColumns) target = (target - 1) % kScreenColumns + 1;
  // A full row counts as column 81, so any target, even 80, first moves to the next line. The loop
  // below stops in front of the target column, so it never sets off a wrap itself.
  const int current = wrapPending() ? kScreenColumns + 1 : column();
  if (target < current) lineEnd();
  while (column() < target) put(' ');
  changed();
}

void Screen::clearWindow() {
  blankRows(top_, effectiveBottom());
  cursorRef() = {top_, 1};
  wrapPending_[active_ - 1] = false;
  changed();
}

void Screen::clearScreen() {
  // Goes past the window and also blanks the page's own row 25 beneath the key line.
  blankRows(1, kScreenRows);
  cursorRef() = {top_, 1};
  wrapPending_[active_ - 1] = false;
  changed();
}

Cell Screen::cell(int row, int column) const {
  Require(row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns,
          "cell off the screen");
  return pages_[active_ - 1][(row - 1) * kScreenColumns + (column - 1)];
}

std::string Screen::rowText(int row) const {
  std::string text;
  for (int c = 1; c <= kScreenColumns; ++c)
    text.push_back(static_cast<char>(cell(row, c).character));
  return text;
}

void Screen::setPalette(int attribute, int colour) {
  Require(attribute >= 0 && attribute <= 15 && colour >= 0 && colour <= 15, "no such colour");
  palette_[attribute] = static_cast<std::uint8_t>(colour);
  changed();
}

void Screen::exchangePalette(int attributeA, int attributeB) {
  Require(attributeA >= 0 && attributeA <= 15 && attributeB >= 0 && attributeB <= 15,
          "no such colour");
  std::swap(palette_[attributeA], palette_[attributeB]);
  changed();
}

void Screen::resetPalette() {
  for (int i = 0; i < 16; ++i) palette_[i] = static_cast<std::uint8_t>(i);
  changed();
}

int Screen::palette(int attribute) const {
  Require(attribute >= 0 && attribute <= 15, "no such colour");
  return palette_[attribute];
}

void Screen::setKeyLabel(int key, std::string_view label) {
  Require(key >= 1 && key <= kSoftKeys, "no such soft key");
  // The whole label is kept and returned by keyLabel(); the cut to six characters happens only
  // when the line is drawn.
  labels_[key - 1] = std::string(label);
  changed();
}

const std::string& Screen::keyLabel(int key) const {
  Require(key >= 1 && key <= kSoftKeys, "no such soft key");
  return labels_[key - 1];
}

void Screen::showKeyLine(bool shown) {
  if (keyLineShown_ == shown) return;
  keyLineShown_ = shown;
  changed();
}

std::array<Cell, kScreenColumns> SoftKeyLine(const std::array<std::string, kSoftKeys>& labels) {
  std::array<Cell, kScreenColumns> line{};
  for (int k = 0; k < kSoftKeys; ++k) {
    // Each key takes 8 cells: digit, six label cells, blank. The tenth key starts at index 72 and
    // shows (9 + 1) % 10 = 0.
    Cell* entry = &line[k * 8];
    entry[0] = Cell{static_cast<std::uint8_t>('0' + (k + 1) % 10), kNormal};
    for (int i = 0; i < kSoftKeyLabelWidth; ++i) {
      const std::string& label = labels[k];
      std::uint8_t ch =
          i < static_cast<int>(label.size()) ? static_cast<std::uint8_t>(label[i]) : ' ';
      entry[1 + i] = Cell{ch, kReverse};
    }
    entry[7] = Cell{' ', kNormal};
  }
  return line;
}

ScreenImage Screen::image() const {
  ScreenImage image;
  image.cells = pages_[shown_ - 1];
  if (keyLineShown_) {
    auto line = SoftKeyLine(labels_);
    // Written into the copy only, so the page keeps its own last row.
    std::copy(line.begin(), line.end(), image.cells.end() - kScreenColumns);
  }
  image.palette = palette_;
  image.cursorShown = cursorVisible_ && active_ == shown_;
  image.cursor = cursors_[shown_ - 1];
  return image;
}

std::string ScreenText(const ScreenImage& image) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    std::string row;
    for (int c = 1; c <= kScreenColumns; ++c)
      row.push_back(static_cast<char>(image.at(r, c).character));
    // Byte 0 shows as a blank; trailing blanks of either kind are dropped.
    std::size_t end = row.find_last_not_of(std::string_view(" \0", 2));
    // A row of nothing but blanks finds no end and becomes empty, yet still gives a line, so the
    // dump keeps 25 lines. Trimming comes before the conversion, while one byte is still one
    // column.
    row.erase(end == std::string::npos ? 0 : end + 1);
    out += Cp437ToUtf8(row);
    out.push_back('\n');
  }
  return out;
}

std::string ScreenAttributes(const ScreenImage& image) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", image.at(r, c).attribute);
      out += hex;
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace platform
