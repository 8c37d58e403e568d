// The listing of the two parameter files (anisotropy/screens ListParameterFiles: the AUX
// menu's "L" and the service screen's "  Lst "), headless, PAFA.SAV and the settings file in a
// scratch directory and open as the programs hold them. While it waits for its key, page 2 shows
// "PAFA.SAV", an empty line, the file's lines, two empty lines, the settings file's name, an
// empty line and its lines, each line 80 characters a row, scrolled in rows 3 to 24 as a model
// of the screen writes them (lines end at CR LF, LF or CR; a Ctrl+Z ends a file; a file that
// cannot be read lists nothing), with "Press any key to continue" over row 23. Afterwards page 1
// is back with its window and the cursor, both files are open again as the random files the
// programs read (records of 8 and 50 bytes) and hold the bytes they held.
//
// Input: byte 0: bit 0 POSIM.SAV (else ROMIS.SAV), bit 1 no PAFA.SAV, bit 2 no settings file;
// byte 1: PAFA.SAV's length in fours; the rest: PAFA.SAV, then the settings file.

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anisotropy/screens.h"
#include "core/program_core.h"
#include "core/screens.h"
#include "fuzz/fuzz_check.h"
#include "measurement_library/tzorf/pafa.h"
#include "platform/tests/virtual_pc.h"

namespace {

constexpr int kColumns = 80;
constexpr int kTop = 3;
constexpr int kBottom = 24;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a text file: up to a Ctrl+Z; a line ends at CR (and an LF after it), or at a lone
// LF; a last line without its end is a line.
std::vector<std::string> TextLines(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The page as printing the lines, each followed by a line end, from row 3 leaves it.
struct PageModel {
  std::array<std::string, 26> rows;  // 1 to 25
  int row = kTop;
  int column = 1;
  bool wrapPending = false;

  PageModel() {
    for (std::string& r : rows) r.assign(kColumns, ' ');
  }
  void lineEnd() {
    wrapPending = false;
    column = 1;
    if (row == kBottom) {
      for (int r = kTop; r < kBottom; ++r) rows[r] = rows[r + 1];
      rows[kBottom].assign(kColumns, ' ');
    } else {
      ++row;
    }
  }
  void line(std::string_view text) {
    for (char c : text) {
      if (wrapPending) lineEnd();
      rows[row][column - 1] = c;
      if (column == kColumns) {
        wrapPending = true;
      } else {
        ++column;
      }
    }
    lineEnd();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string settingsName = (data[0] & 1) ? "POSIM.SAV" : "ROMIS.SAV";
  const bool pafaThere = (data[0] & 2) == 0;
  const bool settingsThere = (data[0] & 4) == 0;
  const std::string_view rest = fuzz::Bytes(data + 2, size - 2);
  const std::size_t split = std::min<std::size_t>(4u * data[1], rest.size());
  const std::string pafa(rest.substr(0, split));
  const std::string settings(rest.substr(split));

  platform::testing::VirtualPc v;
  if (pafaThere) std::ofstream(v.dir.file("PAFA.SAV"), std::ios::binary) << pafa;
  if (settingsThere) std::ofstream(v.dir.file(settingsName), std::ios::binary) << settings;
  const core::ProgramProfile profile;
  core::ProgramCore programCore(v.pc, profile);
  programCore.lib.settingsFileName = settingsName;
  // Open as the programs hold them from their start.
  if (pafaThere) {
    v.files.openRandom(measurement::kPafaChannel, "PAFA.SAV", measurement::kPafaRecordLength,
                       platform::RandomOpen::kCreateIfMissing);
  }
  if (settingsThere) {
    v.files.openRandom(programCore.lib.settingsChannel, settingsName, 50,
                       platform::RandomOpen::kCreateIfMissing);
  }
  platform::Screen& screen = v.pc.screen();
  screen.viewPrint(kTop, kBottom);
  screen.showKeyLine(true);
  screen.locate(12, 5);
  v.keys.at(v.clock.now() + 10, platform::KeyEvent::Character(' '));

  anisotropy::ListParameterFiles(programCore);

  // Page 2 as the listing left it.
  PageModel model;
  model.line("PAFA.SAV");
  model.line("");
  if (pafaThere) {
    for (const std::string& l : TextLines(pafa)) model.line(l);
  }
  model.line("");
  model.line("");
  model.line(settingsName);
  model.line("");
  if (settingsThere) {
    for (const std::string& l : TextLines(settings)) model.line(l);
  }
  const std::string prompt = "Press any key to continue";
  model.rows[23].replace(0, prompt.size(), prompt);

  FUZZ_CHECK(screen.activePage() == 1 && screen.shownPage() == 1, "page 1 not back");
  FUZZ_CHECK(screen.cursor().row == 12 && screen.cursor().column == 5, "the cursor not back");
  FUZZ_CHECK(screen.windowTop() == kTop && screen.windowBottom() == kBottom, "the window");
  screen.setPages(2, 2);
  for (int r = 1; r <= 25; ++r) {
    std::string shown;
    for (int c = 1; c <= kColumns; ++c) shown += static_cast<char>(screen.cell(r, c).character);
    FUZZ_CHECK(shown == model.rows[r], "row " + std::to_string(r) + " shows " + fuzz::Shown(shown) +
                                           ", the listing is " + fuzz::Shown(model.rows[r]));
  }
  screen.setPages(1, 1);

  // Both files open again as random files, as they were.
  struct Opened {
    std::string name;
    int channel;
    int recordLength;
    bool there;
    const std::string& bytes;
  } opened[] = {
      {"PAFA.SAV", measurement::kPafaChannel, measurement::kPafaRecordLength, pafaThere, pafa},
      {settingsName, programCore.lib.settingsChannel, 50, settingsThere, settings},
  };
  for (const Opened& o : opened) {
    FUZZ_CHECK(v.files.isOpen(o.channel), o.name + " is not open again");
    if (!o.there) continue;
    FUZZ_CHECK(FileBytes(v.dir.file(o.name)) == o.bytes, o.name + " changed");
    if (o.bytes.size() >= static_cast<std::size_t>(o.recordLength)) {
      const std::optional<std::string> record = v.files.getRecord(o.channel, 1);
      FUZZ_CHECK(record && record->size() == static_cast<std::size_t>(o.recordLength) &&
                     *record == o.bytes.substr(0, static_cast<std::size_t>(o.recordLength)),
                 o.name + "'s first record");
    }
  }
  return 0;
}
