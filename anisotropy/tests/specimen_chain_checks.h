#pragma once
// What the scenario tests of the specimen chain share between the rotator and manual-position
// programs: the files a run leaves read back, file images from outside (a .RAN header, a .GED
// header), the key scripts of the chain's questions, something done to the machine once the
// screen shows a text, a disk that is full, and the Kill that comes while the record is written.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "anisotropy/data_files.h"
#include "anisotropy/specimen_chain.h"
#include "anisotropy/specimen_records.h"
#include "anisotropy/tests/result_page_checks.h"
#include "platform/pc.h"
#include "platform/tests/test_files.h"

namespace anisotropy::testing {

// --- Files ---

using platform::testing::Exists;
using platform::testing::Lines;
using platform::testing::ReadFile;
using platform::testing::WriteFile;

inline RanHeaderRecord RanHeader(const std::string& ran) {
  const Decoded<RanHeaderRecord> h = DecodeRanHeader(ran.substr(0, 64));
  EXPECT_TRUE(h) << h.error;
  return h ? *h.value : RanHeaderRecord{};
}

inline RanSpecimenRecord RanRecord(const std::string& ran, int number) {
  const Decoded<RanSpecimenRecord> r =
      DecodeRanSpecimenRecord(ran.substr(static_cast<std::size_t>(number - 1) * 64, 64));
  EXPECT_TRUE(r) << r.error;
  return r ? *r.value : RanSpecimenRecord{};
}

// A .RAN header without locality, its next free record `next`, its parameters as stored.
inline std::string RanHeaderBytes(std::int16_t next, std::string_view parameters = " 6  0  6  0 ") {
  RanHeaderRecord h;
  h.nextFreeRecord = next;
  h.locality = DecodeLocalityBlock(std::string(46, ' '));
  for (std::size_t i = 0; i < 4; ++i)
    h.parameterTexts[i] = std::string(parameters.substr(3 * i, 3));
  return EncodeRanHeader(h);
}

// A .GED header without locality with the parameters as stored.
inline std::string GedHeader(std::string_view parameters = "  6  0  6  0") {
  return "    " + std::string(46, ' ') + std::string(parameters) + "  ";
}

// --- Key scripts of the chain's questions ---

inline std::string SelectFiles(const std::string& name) {
  return "wait \"Path ?\"\ntype \"\\r\"\nwait \"Name of file\"\ntype \"" + name + "\\r\"\n";
}
inline std::string Specimen(const std::string& name) {
  return "wait \"Specimen name\"\ntype \"" + name + "\\r\"\n";
}
inline std::string Source(char digit) {
  return std::string("wait \"Select :\"\nkey ") + digit + "\n";
}
// The page left with Esc, the two questions answered, the main screen with " Field" again.
inline std::string Output(bool toFile, bool toPrinter) {
  return std::string("wait \"ANISOTROPY\"\nkey Esc\nwait \"Output to file\"\nkey ") +
         (toFile ? "Y" : "N") + "\nwait \"Output to printer\"\nkey " + (toPrinter ? "Y" : "N") +
         "\nwait \"5 Field\"\n";
}
// Up to the file question, which is answered yes; the printer question is answered no.
inline constexpr const char* kToFileOnly =
    "wait \"ANISOTROPY\"\nkey Esc\nwait \"Output to file\"\nkey Y\n"
    "wait \"Output to printer\"\nkey N\n";
// The memo-book: the locality (when asked), the sampling angles, the tectonic systems.
inline std::string MemoBook(const std::vector<std::string>& locality, const std::string& angles,
                            const std::vector<std::string>& systems) {
  std::string s = "wait \"MANUAL INPUT FROM MEMO-BOOK\"\n";
  for (const std::string& answer : locality) s += "sleep 1\ntype \"" + answer + "\\r\"\n";
  s += "wait \"2 sampling angles\"\ntype \"" + angles + "\\r\"\nwait \"Number of tectonic\"\nkey " +
       std::to_string(systems.size()) + "\n";
  for (const std::string& system : systems) {
    s += "wait \"tectonic angles\"\nsleep 1\ntype \"" + system + "\\r\"\n";
  }
  return s;
}

// The pair refused at the write for its other orientation parameters (the warning with both
// sets, why nothing is written), and the answer to the question of other data files (given a
// moment after it shows: keys typed before the question are dropped).
inline std::string RefusedForOtherParameters(bool otherFiles) {
  return std::string(
             "wait \"in configuration file and in data file are different\"\n"
             "wait \"####  RESULT NOT WRITTEN TO THESE DATA FILES\"\n"
             "wait \"Select other data files [Y/N] ?\"\nsleep 1\nkey ") +
         (otherFiles ? "Y" : "N") + "\n";
}

// Orpar on the auxiliary screen (F10, F5): P1 to P4 become 3, 0, 6, 0; back with F10.
inline constexpr const char* kChangeP1To3 =
    "key F10\nwait \" AUX\"\nkey F5\nwait \"Any changes\"\nkey Y\n"
    "wait \"Set orientation parameters\"\ntype \"3\\r\"\nsleep 1\ntype \"0\\r\"\nsleep 1\n"
    "type \"6\\r\"\nsleep 1\ntype \"0\\r\"\nsleep 1\nkey N\nsleep 1\nkey F10\n";

// --- The machine meanwhile ---

// Does something to the machine once the shown page holds a text: a file changed or a channel
// taken while the program waits there, as another program or job would.
class WhenScreenShows : public platform::WakeSource {
 public:
  WhenScreenShows(platform::Pc& pc, std::string text, std::function<void()> action)
      : pc_(pc), text_(std::move(text)), action_(std::move(action)) {
    pc_.addSource(*this);
  }
  ~WhenScreenShows() override { pc_.removeSource(*this); }
  void pump() override {
    if (done_) return;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      if (pc_.screen().rowText(row).find(text_) != std::string::npos) {
        done_ = true;
        action_();
        return;
      }
    }
  }
  bool done() const { return done_; }

 private:
  platform::Pc& pc_;
  std::string text_;
  std::function<void()> action_;
  bool done_ = false;
};

// Files may grow only to `bytes` while the run lasts (a write beyond fails as on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit before_{};
  void (*previousHandler_)(int) = nullptr;
};

// A Kill pressed before the record of "K1" (a page of three lines) is written to the pair
// SITE.RAN and SITE.ASC in the program's directory is taken only once record, header and page
// are all on disk: the .RAN file its handler finds is checked here, its .ASC file returned.
// `readFile` reads a file of the program's directory.
inline std::string AscSeenByKillDuringTheWrite(
    platform::Pc& pc, SpecimenChainContext& context,
    const std::function<std::string(const std::string&)>& readFile) {
  platform::Files& files = pc.files();
  context.orientation = measurement::Vector::Of({6, 0, 6, 0, 1, 10});
  SpecimenChain& chain = context.chain;
  chain.dataPath = files.currentDirectory() + "\\";
  chain.baseName = "SITE";
  chain.specimenName = "K1";
  chain.page = {"K1", "", "01-15-2026"};
  chain.orientation.systems = {TectonicSystem::Cleared(), TectonicSystem::Cleared()};
  EXPECT_TRUE(ReopenDataFiles(context));

  std::string ran;
  std::string asc;
  bool killDuringTheWrite = false;
  bool writing = false;
  platform::Events& events = pc.events();
  events.bind(platform::Events::FunctionKey(9), [&] {
    killDuringTheWrite = writing;
    ran = readFile("SITE.RAN");
    asc = readFile("SITE.ASC");
  });
  events.setState(platform::Events::FunctionKey(9), platform::TrapState::kOn);
  pc.pressKey(platform::KeyEvent::Function(9));
  EXPECT_TRUE(events.latched(platform::Events::FunctionKey(9)));

  const RanSpecimenRecord record =
      *MakeRanSpecimenRecord("K1", 300, 1e-3f, {1, 1, 1, 0, 0, 0}, chain.orientation);
  writing = true;
  WriteResultToDataFiles(context, record);
  writing = false;
  EXPECT_FALSE(killDuringTheWrite);
  EXPECT_EQ(events.state(platform::Events::FunctionKey(9)), platform::TrapState::kOn);
  pc.service();
  EXPECT_EQ(ran.size(), 128u);
  if (ran.size() == 128) {
    EXPECT_EQ(RanHeader(ran).nextFreeRecord, 3);
  }
  return asc;
}

// --- A geological file from outside that cannot serve ---

struct GeologicalFileCase {
  const char* what;
  std::string bytes;  // SITE.GED
  const char* message;
};

// The file empty, with its header alone, cut, with the matching record damaged; `fixture` is a
// .GED file whose record A1 matches the specimen A12B.
inline std::vector<GeologicalFileCase> GeologicalFilesThatCannotServe(const std::string& fixture) {
  std::string badAngle = fixture;
  badAngle.replace(64 * 2 + 12, 4, "9E99");  // A1's azimuth beyond the single range
  return {
      {"empty", "", "File  SITE.GED  not found"},
      {"header only", GedHeader(), "Record  A12B  not found"},
      {"header cut", GedHeader().substr(0, 30), "####  MISSING OR DAMAGED FILE"},
      {"matching record damaged", badAngle, "####  MISSING OR DAMAGED FILE"},
  };
}

// The chain's keys from " Eval " on: the pair SITE, the specimen A12B looked up, the message,
// the memo-book instead, the output to file.
inline std::string GeologicalLookupFallingBack(const GeologicalFileCase& c) {
  return SelectFiles("SITE") + Specimen("A12B") + Source('1') + "wait \"" + c.message + "\"\n" +
         MemoBook({""}, "0,0", {}) + Output(true, false);
}

// The record written all the same; only the empty file deleted, a damaged one left as it came.
// `path` gives a file of the program's directory.
inline void ExpectAfterGeologicalFallback(
    const GeologicalFileCase& c, const std::function<std::string(const std::string&)>& path) {
  EXPECT_EQ(RanHeader(ReadFile(path("SITE.RAN"))).nextFreeRecord, 3) << c.what;
  EXPECT_EQ(Exists(path("SITE.GED")), !c.bytes.empty()) << c.what;
  if (!c.bytes.empty()) {
    EXPECT_EQ(ReadFile(path("SITE.GED")), c.bytes) << c.what;
  }
}

// The report of a write that failed on a full disk, its file named, taken with a key; the main
// screen with " Field" again.
inline std::string FullDiskReported(const std::string& file) {
  return "wait \"####  CANNOT WRITE FILE\"\nexpect \"" + file +
         "\"\nexpect \"Disk full\"\nwait \"Press any key\"\nsleep 3\nkey Space\n"
         "wait \"5 Field\"\n";
}

}  // namespace anisotropy::testing
