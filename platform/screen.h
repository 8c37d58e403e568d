#pragma once
// The text screen: two pages of 80 x 25 cells, each a CP437 byte and an attribute, written at the
// cursor of the active page while another page may be the one shown. It is a model only; the
// displays (platform/display/) draw what `image()` gives them.
//
// Rows and columns count from 1, pages are 1 and 2. Attribute byte: foreground in bits 0-3,
// background in bits 4-6, blink in bit 7; a foreground colour of 16-31 is colour - 16, blinking.
// The palette maps each of the 16 attribute colours to the colour the monitor shows.
//
// PRINT, as the programs rely on it:
// - Text goes to the cursor in the current colours. CR ends the line (CR LF counts once, as does
//   a lone LF); every other byte is drawn as its glyph (219 is the full block, 24 the up arrow).
// - A character written in column 80 leaves the cursor there with the wrap pending: the next
//   character goes to column 1 of the next row, a line end moves on only once, LOCATE cancels
//   it. So a row, even the window's last one, can be filled to column 80 without scrolling.
// - A line end on the window's bottom row scrolls the window's rows (and only those) up by one;
//   the new bottom row is blank in the current colours. Outside the window nothing scrolls: a
//   line end above it moves down one row, below it down one row as well, and on row 25 the
//   cursor stays on row 25.
// - `nextZone` (the comma) writes blanks up to the next 14-column zone (zones begin at columns
//   1, 15, 29, 43, 57, 71), always moving at least one column; from the last zone it ends the
//   line. `tab` writes blanks up to a column; a column already passed ends the line first.
//
// The soft-key line: ten labels, drawn over row 25 of the shown page while it is shown, as the
// key number ("1".."9", "0") in normal video, the label's first six characters (padded with
// blanks) in reverse video and one blank: 10 x 8 = 80 columns. It is an overlay: the page's own
// row 25 stays underneath and reappears when the line is hidden. While it is shown, row 25 is
// not part of the window even when the window was set to end there, so nothing scrolls under it;
// printing on row 25 then writes the page's own cells, unseen until the line is hidden.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenPages = 2;
inline constexpr int kPrintZoneWidth = 14;
inline constexpr int kSoftKeys = 10;
inline constexpr int kSoftKeyLabelWidth = 6;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct CursorPosition {
  int row = 1;
  int column = 1;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

// The attribute of foreground 0-31 (16-31 blinking) on background 0-7.
std::uint8_t MakeAttribute(int foreground, int background);
inline int ForegroundOf(std::uint8_t attribute) {
  return attribute & 0x0F;
}
inline int BackgroundOf(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
inline bool BlinksIn(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}

// What the monitor shows: the shown page with the soft-key line laid over it, the palette and
// the cursor. Displays take a copy of it whenever the screen has changed.
struct ScreenImage {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  std::array<std::uint8_t, 16> palette{};
  // Shown only while it is switched on and the active page is the one shown.
  bool cursorShown = false;
  CursorPosition cursor;

  const Cell& at(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
  // Whether a character on it blinks (with the cursor, the only reasons for a display to wake
  // up on its own).
  bool hasBlinkingCharacters() const;
};

class Screen {
 public:
  Screen();

  // SCREEN ,,active,shown: the page written to and the page shown, 1 or 2 each.
  void setPages(int active, int shown);
  int activePage() const { return active_; }
  int shownPage() const { return shown_; }

  // LOCATE row, column on the active page. Each page keeps its own cursor, as the PC did.
  void locate(int row, int column);
  CursorPosition cursor() const { return cursors_[active_ - 1]; }
  int row() const { return cursor().row; }
  int column() const { return cursor().column; }
  // True after a character went into column 80 and before anything else moved the cursor.
  bool wrapPending() const { return wrapPending_[active_ - 1]; }
  // The blinking cursor the line input shows while it waits for keys.
  void setCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }

  // VIEW PRINT top TO bottom: the rows that scroll. The cursor does not move.
  void viewPrint(int top, int bottom);
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }

  // COLOR foreground (0-31), background (0-15; 8-15 show as 0-7, the PC's blink mode).
  void color(int foreground, int background);
  void color(int foreground);
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  // PRINT text; (CP437 bytes, no line end). See the file comment for wrapping and scrolling.
  void print(std::string_view text);
  // The line end of a PRINT without `;`.
  void newline();
  // The comma of PRINT: blanks up to the next print zone.
  void nextZone();
  // TAB(column): blanks up to `column`; a column already passed ends the line first. Columns
  // above 80 count modulo 80 and columns below 1 as 1, as TAB did.
  void tab(int column);

  // CLS 2: the window's rows blank in the current colours, the cursor to its top row, column 1.
  void clearWindow();
  // CLS: all 25 rows of the active page; the cursor to the window's top row, column 1.
  void clearScreen();

  // SCREEN(row, column): a cell of the active page (the soft-key line is not part of it).
  Cell cell(int row, int column) const;
  // The 80 characters of a row of the active page.
  std::string rowText(int row) const;

  // PALETTE attribute, colour (both 0-15), the exchange of two entries, and back to normal.
  void setPalette(int attribute, int colour);
  void exchangePalette(int attributeA, int attributeB);
  void resetPalette();
  int palette(int attribute) const;

  // The soft-key labels (keys 1-10) and whether their line is shown on row 25.
  void setKeyLabel(int key, std::string_view label);
  const std::string& keyLabel(int key) const;
  void showKeyLine(bool shown);
  bool keyLineShown() const { return keyLineShown_; }

  ScreenImage image() const;
  // Grows with every change; a display compares it with the last image it took.
  std::uint64_t version() const { return version_; }

 private:
  using Page = std::array<Cell, kScreenRows * kScreenColumns>;

  Cell& at(int row, int column);
  void put(std::uint8_t character);
  void lineEnd();
  void scrollWindowUp();
  void blankRows(int first, int last);
  int effectiveBottom() const;
  std::uint8_t attribute() const;
  std::uint8_t blankAttribute() const;
  CursorPosition& cursorRef() { return cursors_[active_ - 1]; }
  void changed() { ++version_; }

  std::array<Page, kScreenPages> pages_{};
  std::array<CursorPosition, kScreenPages> cursors_{};
  std::array<bool, kScreenPages> wrapPending_{};
  int active_ = 1;
  int shown_ = 1;
  bool cursorVisible_ = false;
  int top_ = 1;
  int bottom_ = 24;
  int foreground_ = 7;
  int background_ = 0;
  std::array<std::uint8_t, 16> palette_{};
  std::array<std::string, kSoftKeys> labels_{};
  bool keyLineShown_ = false;
  std::uint64_t version_ = 0;
};

// What shows the screen to someone: the window, or the headless display of tests and scripted
// sessions. The waits pump it like any other source (it hands in key presses) and, at the end
// of every service pass, once handlers have run and before anything blocks, present it the
// screen; it copies what it needs when `version()` has moved on.
class Display : public WakeSource {
 public:
  virtual void present(const Screen& screen) = 0;
};

// The soft-key line as it is drawn on row 25.
std::array<Cell, kScreenColumns> SoftKeyLine(const std::array<std::string, kSoftKeys>& labels);

// A text dump of an image: 25 lines of UTF-8, one per row, without trailing blanks.
std::string ScreenText(const ScreenImage& image);
// The attribute layer of the same: 25 lines of 80 attribute bytes in two hexadecimal digits
// each: "07" white on black, "70" black on white, "8F" blinking bright white on black.
std::string ScreenAttributes(const ScreenImage& image);

}  // namespace platform
