// The result page's file, ROMIS.TMP or POSIM.TMP, through the specimen chain's outputs
// (anisotropy/result_page, data_files), headless: the page written (WriteResultPageFile) is
// its lines with CR LF and nothing else; read back by the viewer (ViewTextFile, left with Esc)
// it shows exactly those lines, tabs to every eighth column, cut or padded to 76; printed
// (PrintResultPage) each line goes out from column 4 with CR LF, then a form feed and CR LF;
// the .ASC copy (AscPageBytes) is the lines with CR LF and a form feed (POSIM's with CR LF
// after it). What the operator reads in the viewer is what the printer and the data file get.
// A page a Kill left half written on the disk is shown as it stands: every line that is there.
//
// The page's lines come from typed texts (printable bytes only), codes of the geological file
// (no control bytes) and numbers: never a line end or a Ctrl+Z, which the input's lines
// therefore lose.
//
// Input: byte 0: bit 0 POSIM (else ROMIS), bit 1 a page on the disk that is not the one in
// memory (the rest of the input is then the file as it stands, for the viewer alone); the rest
// the page's lines, one a line feed.

#include "anisotropy/result_page.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "anisotropy/anisotropy_program.h"
#include "anisotropy/data_files.h"
#include "anisotropy/specimen_chain.h"
#include "core/viewer.h"
#include "fuzz/fuzz_check.h"
#include "platform/tests/virtual_pc.h"
#include "posim/state.h"
#include "romis/state.h"

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A line as the viewer shows it: tabs to the next multiple of eight, 76 characters.
std::string Shown(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == '\t') {
      do out += ' ';
      while (out.size() % 8 != 0);
    } else {
      out += c;
    }
  }
  out.resize(76, ' ');
  return out;
}

// The lines of a text file as it stands: up to a Ctrl+Z, ended by CR LF, LF or CR.
std::vector<std::string> FileLines(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool posim = (data[0] & 1) != 0;
  const bool onDiskOnly = (data[0] & 2) != 0;
  const std::string_view rest = fuzz::Bytes(data + 1, size - 1);

  platform::testing::VirtualPc v;
  const anisotropy::AnisotropyProfile& profile =
      posim ? posim::PosimProfile() : romis::RomisProfile();
  anisotropy::AnisotropyProgram programCore(v.pc, profile);
  anisotropy::SpecimenChain chain;
  measurement::Vector orientation{6};
  measurement::FactorSelection factors;
  anisotropy::SpecimenChainContext context{programCore, chain, orientation, factors, [] {}, [] {}};
  const std::string pageFile(profile.specimenChain.pageFile);

  const auto view = [&] {
    v.keys.at(v.clock.now() + 5, platform::KeyEvent::Escape());
    core::Viewer viewer;
    viewer.fileName = pageFile;
    core::ViewTextFile(v.pc, viewer, profile.viewer);
    return viewer.lines;
  };

  if (onDiskOnly) {
    std::ofstream(v.dir.file(pageFile), std::ios::binary)
        .write(rest.data(), static_cast<std::streamsize>(rest.size()));
    const std::vector<std::string> shown = view();
    const std::vector<std::string> lines = FileLines(rest);
    FUZZ_CHECK(shown.size() == lines.size(), "the viewer holds " + std::to_string(shown.size()) +
                                                 " lines of " + std::to_string(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      FUZZ_CHECK(shown[i] == Shown(lines[i]),
                 "line " + std::to_string(i + 1) + " shows " + fuzz::Shown(shown[i]));
    }
    return 0;
  }

  std::vector<std::string> page;
  std::string line;
  for (char c : rest) {
    if (c == '\n') {
      page.push_back(line);
      line.clear();
    } else if (c != '\r' && c != '\x1a') {
      line += c;
    }
  }
  if (!line.empty()) page.push_back(line);
  chain.page = page;

  anisotropy::WriteResultPageFile(context);
  std::string expectedFile;
  for (const std::string& l : page) expectedFile += l + "\r\n";
  FUZZ_CHECK(FileBytes(v.dir.file(pageFile)) == expectedFile, "the page file is not the page");

  const std::vector<std::string> shown = view();
  FUZZ_CHECK(shown.size() == page.size(), "the viewer holds " + std::to_string(shown.size()) +
                                              " lines of a page of " + std::to_string(page.size()));
  for (std::size_t i = 0; i < page.size(); ++i) {
    FUZZ_CHECK(shown[i] == Shown(page[i]),
               "line " + std::to_string(i + 1) + " shows " + fuzz::Shown(shown[i]));
  }

  anisotropy::PrintResultPage(context);
  std::string printed;
  for (const std::string& l : page) printed += "   " + l + "\r\n";
  printed += "\f\r\n";
  FUZZ_CHECK(v.printer.bytes == printed,
             "the printer got " + fuzz::Shown(v.printer.bytes.substr(0, 200)));

  std::string asc = expectedFile + "\f";
  if (profile.specimenChain.ascFormFeedLineEnd) asc += "\r\n";
  FUZZ_CHECK(anisotropy::AscPageBytes(page, profile.specimenChain.ascFormFeedLineEnd) == asc,
             "the .ASC page is not the page");
  return 0;
}
