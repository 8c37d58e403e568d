/*
 * Selects and writes the pair of files that collect specimen results: a .RAN file of fixed-length
 * records and a .ASC file of text pages. Record 1 of the .RAN file is a header with the
 * orientation parameters and the number of the next free record; specimens follow from record 2.
 * `SelectDataFiles` asks for path and name, opens both files and compares the header with the
 * parameters in use. `WriteResultToDataFiles` reopens them, reads the header afresh, stores the
 * record and appends the page, going back to the selection when the files cannot be opened or the
 * header is bad.
 */
#include "rotator/core/data_files.h"

#include <array>
#include <cctype>

#include "platform/basic_text.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"
#include "rotator/core/console.h"
#include "rotator/core/program_ends.h"
#include "rotator/core/specimen_entry.h"

namespace core {

using platform::Events;
using platform::TrapState;

namespace {

constexpr std::string_view kDataFileStatement =
    "Orientation parameters in configuration file and in data file are different";

// The vector counts from 1, the array of texts from 0.
std::array<std::string, 4> ParameterTexts(const measurement::Vector& orientation) {
  return {ParameterText(orientation(1)), ParameterText(orientation(2)),
          ParameterText(orientation(3)), ParameterText(orientation(4))};
}

// Does not return, so callers go on only with a file whose parameters agree with those in use.
[[noreturn]] void EndOnDataFileMismatch(SpecimenChainContext& context,
                                        const std::array<float, 4>& file) {
  EndOnParameterMismatch(context.core, kDataFileStatement, context.core.dataPath + "\\PAFA.SAV :",
                         FirstFourParameters(context.orientation), context.chain.ranFile() + " :",
                         file);
}

// Record 1 of an open .RAN file of `length` bytes, decoded and checked; the reason when it
// cannot take a record.
Decoded<RanHeaderRecord> ReadRanHeader(platform::Files& files, std::int64_t length) {
  // A read error, a missing record, an undecodable header and one that does not suit the file
  // length all come back as a failed result, so callers have a single case to handle.
  std::optional<std::string> bytes;
  try {
    bytes = files.getRecord(kRanChannel, 1);
  } catch (const platform::FileError& e) {
    return Decoded<RanHeaderRecord>::Failed(e.what());
  }
  if (!bytes) return Decoded<RanHeaderRecord>::Failed("no header");
  Decoded<RanHeaderRecord> header = DecodeRanHeader(*bytes);
  if (!header) return header;
  const std::string problem = CheckRanHeader(*header.value, length);
  if (!problem.empty()) return Decoded<RanHeaderRecord>::Failed(problem);
  return header;
}

// The soft keys and the program-wide keys held (their presses kept for afterwards) while the
// data files are written; their states before.
struct HeldKeys {
  std::array<TrapState, 11> softKeys{};
  TrapState ctrlQ = TrapState::kOff;
  TrapState service = TrapState::kOff;
};

// Only a trap that is on is stopped. One that is off stays off, because stopping it would make it
// start remembering presses. The earlier state is returned for `ReleaseKeys`.
TrapState Hold(Events& events, platform::TrapId trap) {
  const TrapState before = events.state(trap);
  if (before == TrapState::kOn) events.setState(trap, TrapState::kStopped);
  return before;
}

HeldKeys HoldKeys(ProgramCore& core) {
  Events& events = core.pc.events();
  HeldKeys held;
  for (int n = 1; n <= 11; ++n) held.softKeys[n - 1] = Hold(events, Events::FunctionKey(n));
  // A negative index marks a program-wide key that this program does not have; its trap is left
  // alone here and on release.
  if (core.ctrlQ.index >= 0) held.ctrlQ = Hold(events, core.ctrlQ);
  if (core.service.index >= 0) held.service = Hold(events, core.service);
  return held;
}

// Must follow every `HoldKeys`, on the error paths too, or the keys would stay stopped.
void ReleaseKeys(ProgramCore& core, const HeldKeys& held) {
  Events& events = core.pc.events();
  for (int n = 1; n <= 11; ++n) events.setState(Events::FunctionKey(n), held.softKeys[n - 1]);
  if (core.ctrlQ.index >= 0) events.setState(core.ctrlQ, held.ctrlQ);
  if (core.service.index >= 0) events.setState(core.service, held.service);
}

}  // namespace

// Returns the column after the text. On an 80-column screen, text from column 2 has room for 79
// characters; when it fills them the result is 81, which tells the caller that nothing more fits.
// `column` may be at most one past the last column, or the room would go negative.
int ShowCutOnStatusLine(measurement::Library& lib, int column, const std::string& text) {
  const std::size_t room = static_cast<std::size_t>(platform::kScreenColumns - column + 1);
  const std::string shown = text.substr(0, room);
  ShowOnStatusLine(lib, column, shown);
  return column + static_cast<int>(shown.size());
}

// The hint goes out first, at column 38, and the cursor then returns to column 1 of the same row,
// so the operator types to the left of the hint.
std::string AskWithHint(platform::Pc& pc, std::string_view hint, std::string_view prompt) {
  platform::Screen& screen = pc.screen();
  const int row = screen.row();
  screen.locate(row, 38);
  screen.print(hint);
  screen.locate(row, 1);
  return platform::LineInput(pc, prompt, {true});
}

std::string AskDataPath(platform::Pc& pc) {
  std::string path =
      UpperCase(AskWithHint(pc, "drive:\\dir1\\dir2\\...\\     <CR> ... current", "Path "));
  if (path.empty()) path = UpperCase(pc.files().currentDirectory());
  // The path must end in a backslash because the file name is joined straight to it: "a:\data"
  // becomes "A:\DATA\", while a root directory already has its own.
  if (path.back() != '\\') path += '\\';
  return path;
}

// Returns only with both files open and a usable or empty .RAN file; an unopenable or damaged file
// starts the questions again from the path. Different orientation parameters do not ask again but
// end the run.
void SelectDataFiles(SpecimenChainContext& context) {
  ProgramCore& core = context.core;
  SpecimenChain& chain = context.chain;
  platform::Pc& pc = core.pc;
  platform::Files& files = pc.files();

  for (;;) {
    chain.dataPath = AskDataPath(pc);
    ShowOnStatusLine(core.lib, 1, std::string(30, ' '));
    const int nameColumn = ShowCutOnStatusLine(core.lib, 2, chain.dataPath);

    pc.screen().newline();
    // An empty name would make files called only ".RAN" and ".ASC", hidden on this system.
    std::string name;
    while (name.empty()) {
      name = UpperCase(AskWithHint(pc, "without extension, 8 chars max.", "Name of file "));
    }
    chain.baseName = name;
    if (nameColumn <= platform::kScreenColumns) {
      ShowCutOnStatusLine(core.lib, nameColumn, chain.baseName + ".RAN|ASC");
    }

    // The channels may still hold files from an earlier choice or a failed attempt, and they must
    // be free before the new names are opened.
    for (int channel : {kRanChannel, kAscChannel, kPageChannel}) files.close(channel);
    std::int64_t length = 0;
    try {
      files.openRandom(kRanChannel, chain.ranFile(), kSpecimenFileRecordLength,
                       platform::RandomOpen::kCreateIfMissing);
      files.openAppend(kAscChannel, chain.ascFile());
      length = files.length(kRanChannel);
    } catch (const platform::FileError& e) {
      // The .RAN file opens first: with it open, the .ASC file is the one refused.
      ReportUnopenableFile(core, files.isOpen(kRanChannel) ? chain.ascFile() : chain.ranFile(), e);
      continue;
    }
    pc.screen().newline();

    // Opening creates a missing file, so length 0 stands for a new file as well as for an existing
    // empty one.
    if (length > 0) {
      const Decoded<RanHeaderRecord> header = ReadRanHeader(files, length);
      if (!header) {
        files.close(kRanChannel);
        files.close(kAscChannel);
        ReportDamagedFile(core, chain.ranFile());
        pc.screen().newline();
        continue;
      }
      chain.ranHeader = *header.value;
      chain.nextFreeRecord = header.value->nextFreeRecord;
      const std::array<float, 4> file = header.value->parameters();
      if (file != FirstFourParameters(context.orientation)) EndOnDataFileMismatch(context, file);
      // The header takes record 1, so a next free record of 5 means records 2, 3 and 4 are used: 5
      // - 2 = 3.
      PrintLines(pc, {"Each of associated files contains " +
                      platform::PrintedNumber(static_cast<std::int32_t>(chain.nextFreeRecord - 2)) +
                      " record(s)"});
    } else {
      PrintLines(pc, {"Both associated files are empty"});
      chain.ranHeader.parameterTexts = ParameterTexts(context.orientation);
      // A new file's header starts clean: no locality of a file read earlier in the run, no
      // spare bytes of another header. The identification gives it its locality.
      chain.ranHeader.locality = DecodeLocalityBlock(std::string(kLocalityBlockLength, ' '));
      chain.ranHeader.spare = std::string(4, '\0');
    }
    return;
  }
}

// Gives the .RAN file's length, 0 for a new or empty file, or nothing when either file cannot be
// opened. One of the two may then still be open; `SelectDataFiles` closes both before it tries
// again.
std::optional<std::int64_t> ReopenDataFiles(SpecimenChainContext& context) {
  platform::Files& files = context.core.pc.files();
  try {
    files.close(kRanChannel);
    files.close(kAscChannel);
    files.openRandom(kRanChannel, context.chain.ranFile(), kSpecimenFileRecordLength,
                     platform::RandomOpen::kCreateIfMissing);
    files.openAppend(kAscChannel, context.chain.ascFile());
    return files.length(kRanChannel);
  } catch (const platform::FileError&) {
    return std::nullopt;
  }
}

// Without both the normed tensor and the mean absolute principal value there is nothing to store,
// and no record is returned.
std::optional<RanSpecimenRecord> ResultRecord(const SpecimenChainContext& context) {
  const SpecimenChain& chain = context.chain;
  if (!chain.normedTensor || !chain.meanAbsolutePrincipalValue) return std::nullopt;
  const ProgramCore& core = context.core;
  const float field = core.table[static_cast<std::size_t>(core.fieldStep)].field;
  return MakeRanSpecimenRecord(chain.specimenName, field, *chain.meanAbsolutePrincipalValue,
                               *chain.normedTensor, chain.orientation);
}

// Each line ends with CR LF and the page with a form feed, so a page of the one line "A" gives A,
// CR, LF, FF. The profile decides whether another CR LF follows.
std::string AscPageBytes(const std::vector<std::string>& page, bool formFeedLineEnd) {
  std::string bytes;
  for (const std::string& line : page) {
    bytes += line;
    bytes += "\r\n";
  }
  bytes += '\f';
  if (formFeedLineEnd) bytes += "\r\n";
  return bytes;
}

// Every detour through `SelectDataFiles` starts the loop over, so the same record and page go into
// the newly chosen files, after the same header checks.
void WriteResultToDataFiles(SpecimenChainContext& context, const RanSpecimenRecord& record) {
  ProgramCore& core = context.core;
  SpecimenChain& chain = context.chain;
  platform::Files& files = core.pc.files();

  for (;;) {
    const std::optional<std::int64_t> length = ReopenDataFiles(context);
    if (!length) {
      ReportIllegalPathname(core);
      SelectDataFiles(context);
      continue;
    }
    const bool empty = *length == 0;
    RanHeaderRecord header = chain.ranHeader;
    if (empty) {
      // Nothing in the file yet disagrees with the parameters the page was made with.
      header.parameterTexts = ParameterTexts(context.orientation);
      header.nextFreeRecord = 2;
    } else {
      // The header is read from the file again instead of being taken from `chain`, so the record
      // number fits what the file says now.
      const Decoded<RanHeaderRecord> read = ReadRanHeader(files, *length);
      if (!read) {
        ReportDamagedFile(core, chain.ranFile());
        core.pc.screen().newline();
        SelectDataFiles(context);
        continue;
      }
      header = *read.value;
      const std::array<float, 4> file = header.parameters();
      if (file != FirstFourParameters(context.orientation)) EndOnDataFileMismatch(context, file);
    }

    const std::int16_t number = header.nextFreeRecord;
    RanHeaderRecord after = header;
    after.nextFreeRecord = static_cast<std::int16_t>(number + 1);
    // All bytes are prepared before the keys are held, so only the file writes happen while key
    // presses wait.
    const std::string recordBytes = EncodeRanSpecimenRecord(record);
    const std::string afterBytes = EncodeRanHeader(after);
    const std::string page =
        AscPageBytes(chain.page, core.profile.specimenChain.ascFormFeedLineEnd);

    const HeldKeys held = HoldKeys(core);
    try {
      // The order keeps the file readable at each step. An empty file first gets a header that
      // counts no specimens, then comes the record, and last the header that counts it. If the
      // record fails, the old header still names its place as free: with 5 free, record 5 is
      // written before the header says 6.
      if (empty) files.putRecord(kRanChannel, 1, EncodeRanHeader(header));
      files.putRecord(kRanChannel, number, recordBytes);
      files.putRecord(kRanChannel, 1, afterBytes);
    } catch (const platform::FileError& e) {
      ReleaseKeys(core, held);
      ReportWriteError(core, chain.ranFile(), e);
    }
    try {
      files.write(kAscChannel, page);
    } catch (const platform::FileError& e) {
      // The record counts only with its page: the header goes back to what it said, so the
      // next specimen takes the record's place.
      try {
        // A second failure here is dropped, so that the report below still gives the .ASC file and
        // its own error.
        files.putRecord(kRanChannel, 1, EncodeRanHeader(header));
      } catch (const platform::FileError&) {
      }
      ReleaseKeys(core, held);
      ReportWriteError(core, chain.ascFile(), e);
    }
    // The state in memory moves on only after record, header and page are written, so it does not
    // count a specimen whose page is missing.
    chain.ranHeader = after;
    chain.nextFreeRecord = after.nextFreeRecord;
    ReleaseKeys(core, held);
    return;
  }
}

}  // namespace core
