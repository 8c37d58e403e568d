#pragma once
// What the tests of the PAFA.SAV dialogs share: a PC on the virtual clock with the working window
// of the programs, PAFA.SAV open on channel 2, and ways to read the screen and the file back.

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>

#include "measurement_library/library.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/tests/virtual_pc.h"

namespace measurement::testing {

inline const std::string kMarker = "|     \r\n";

// An 80-column row with texts placed at columns, without its trailing blanks.
inline std::string RowWith(std::initializer_list<std::pair<int, std::string>> texts) {
  std::string row(80, ' ');
  for (const auto& [column, text] : texts) row.replace(column - 1, text.size(), text);
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

struct DialogPc {
  DialogPc() : lib(v.pc) { v.pc.screen().viewPrint(3, 24); }

  // PAFA.SAV with these bytes (none: a new, empty file), opened as the programs open it.
  void useFile(const std::string& bytes) {
    if (!bytes.empty()) std::ofstream(v.dir.file("PAFA.SAV"), std::ios::binary) << bytes;
    v.files.openRandom(kPafaChannel, "PAFA.SAV", kPafaRecordLength,
                       platform::RandomOpen::kCreateIfMissing);
  }
  std::string fileBytes() const {
    std::ifstream in(v.dir.file("PAFA.SAV"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void type(std::string_view text) { v.keys.thenText(text); }
  void press(const platform::KeyEvent& key) { v.keys.then(key); }

  // A row of the active page without its trailing blanks.
  std::string row(int r) {
    std::string text = v.pc.screen().rowText(r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  std::uint8_t attributeAt(int r, int column) { return v.pc.screen().cell(r, column).attribute; }
  platform::CursorPosition cursor() { return v.pc.screen().cursor(); }
  // Rows 1 to 25 filled with a character, to see what a call clears.
  void fillScreen(char c) {
    platform::Screen& s = v.pc.screen();
    for (int r = 1; r <= 25; ++r) {
      s.locate(r, 1);
      s.print(std::string(80, c));
    }
    s.locate(10, 10);
  }
  bool windowBlank() {
    for (int r = 3; r <= 24; ++r) {
      if (!row(r).empty()) return false;
    }
    return true;
  }
  int beeps() const {
    int n = 0;
    for (const auto& sound : v.speaker.sounds()) n += sound.beep ? 1 : 0;
    return n;
  }

  // Runs a dialog until the typed keys run out, so the screen can be read at that question.
  template <class Dialog>
  void runUntilTheKeysRunOut(Dialog dialog) {
    EXPECT_THROW(dialog(), platform::WaitForever);
  }

  platform::testing::VirtualPc v;
  Library lib;
};

}  // namespace measurement::testing
