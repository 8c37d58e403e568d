#include "anisotropy/data_files.h"

#include <array>
#include <cctype>

#include "anisotropy/anisotropy_program.h"
#include "anisotropy/specimen_entry.h"
#include "core/console.h"
#include "core/program_ends.h"
#include "platform/basic_text.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"

namespace anisotropy {

using platform::Events;
using platform::TrapState;

namespace {

constexpr std::string_view kDataFileStatement =
    "Orientation parameters in configuration file and in data file are different";

std::array<std::string, 4> ParameterTexts(const measurement::Vector& orientation) {
  return {ParameterText(orientation(1)), ParameterText(orientation(2)),
          ParameterText(orientation(3)), ParameterText(orientation(4))};
}

[[noreturn]] void EndOnDataFileMismatch(SpecimenChainContext& context,
                                        const std::array<float, 4>& file) {
  EndOnParameterMismatch(context.core, kDataFileStatement, context.core.dataPath + "\\PAFA.SAV :",
                         FirstFourParameters(context.orientation), context.chain.ranFile() + " :",
                         file);
}

// Record 1 of an open .RAN file of `length` bytes, decoded and checked: the header when the
// file can take a record, the bytes the file holds there, and whether it is a whole file that
// holds all it can (otherwise a header that cannot serve is damaged).
struct RanHeaderRead {
  std::optional<RanHeaderRecord> header;
  std::string bytes;
  bool full = false;
};

RanHeaderRead ReadRanHeader(platform::Files& files, std::int64_t length) {
  RanHeaderRead read;
  std::optional<std::string> bytes;
  try {
    bytes = files.getRecord(kRanChannel, 1);
  } catch (const platform::FileError&) {
    return read;
  }
  if (!bytes) return read;
  read.bytes = *bytes;
  const Decoded<RanHeaderRecord> header = DecodeRanHeader(*bytes);
  if (!header) return read;
  if (CheckRanHeader(*header.value, length).empty()) {
    read.header = *header.value;
  } else {
    read.full = RanFileFull(*header.value, length);
  }
  return read;
}

// A .RAN file that cannot take a record: a beep and why, on lines of their own.
void ReportUnusableRanFile(core::ProgramCore& core, std::string_view name, bool full) {
  if (!full) {
    ReportDamagedFile(core, name);
    return;
  }
  core.pc.speaker().beep();
  core::PrintLines(core.pc, {"####  DATA FILE FULL  " + std::string(name),
                             "The file holds all the records it can take."});
}

// The pair's orientation parameters are not the page's: the warning says why, and the operator
// chooses other data files for the result (true), or keeps the page in the page file alone.
bool AskOtherDataFiles(SpecimenChainContext& context, const std::array<float, 4>& file) {
  AnisotropyProgram& core = context.core;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  ShowParameterMismatch(core, kDataFileStatement,
                        core.dataPath + "\\PAFA.SAV :", FirstFourParameters(context.orientation),
                        context.chain.ranFile() + " :", file);
  core::PrintLines(pc, {"####  RESULT NOT WRITTEN TO THESE DATA FILES", ""});
  screen.print("Select other data files [Y/N] ?    N = keep the page in " +
               std::string(core.anisotropyProfile.specimenChain.pageFile) + " only   ");
  // As at the file question: only N declines, so a stray key never drops the result.
  const platform::KeyEvent key = core::WaitAnyKey(pc, core.profile.console);
  const bool other = key.extended() || std::toupper(static_cast<unsigned char>(key.ascii)) != 'N';
  screen.print(other ? "Y" : "N");
  screen.newline();
  // The data-file dialogue starts on a clean window, as at the specimen entry.
  if (other) screen.clearWindow();
  return other;
}

// The soft keys and the program-wide keys held (their presses kept for afterwards) while the
// data files are written; their states before.
struct HeldKeys {
  std::array<TrapState, 11> softKeys{};
  TrapState ctrlQ = TrapState::kOff;
  TrapState service = TrapState::kOff;
};

TrapState Hold(Events& events, platform::TrapId trap) {
  const TrapState before = events.state(trap);
  if (before == TrapState::kOn) events.setState(trap, TrapState::kStopped);
  return before;
}

HeldKeys HoldKeys(core::ProgramCore& core) {
  Events& events = core.pc.events();
  HeldKeys held;
  for (int n = 1; n <= 11; ++n) held.softKeys[n - 1] = Hold(events, Events::FunctionKey(n));
  if (core.ctrlQ.index >= 0) held.ctrlQ = Hold(events, core.ctrlQ);
  if (core.service.index >= 0) held.service = Hold(events, core.service);
  return held;
}

void ReleaseKeys(core::ProgramCore& core, const HeldKeys& held) {
  Events& events = core.pc.events();
  for (int n = 1; n <= 11; ++n) events.setState(Events::FunctionKey(n), held.softKeys[n - 1]);
  if (core.ctrlQ.index >= 0) events.setState(core.ctrlQ, held.ctrlQ);
  if (core.service.index >= 0) events.setState(core.service, held.service);
}

}  // namespace

int ShowCutOnStatusLine(measurement::Library& lib, int column, const std::string& text) {
  const std::size_t room = static_cast<std::size_t>(platform::kScreenColumns - column + 1);
  const std::string shown = text.substr(0, room);
  core::ShowOnStatusLine(lib, column, shown);
  return column + static_cast<int>(shown.size());
}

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
  if (path.back() != '\\') path += '\\';
  return path;
}

void SelectDataFiles(SpecimenChainContext& context, DataFilesFor purpose) {
  AnisotropyProgram& core = context.core;
  SpecimenChain& chain = context.chain;
  platform::Pc& pc = core.pc;
  platform::Files& files = pc.files();

  for (;;) {
    chain.dataPath = AskDataPath(pc);
    core::ShowOnStatusLine(core.lib, 1, std::string(30, ' '));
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

    if (length > 0) {
      const RanHeaderRead read = ReadRanHeader(files, length);
      if (!read.header) {
        files.close(kRanChannel);
        files.close(kAscChannel);
        ReportUnusableRanFile(core, chain.ranFile(), read.full);
        pc.screen().newline();
        continue;
      }
      const RanHeaderRecord& header = *read.header;
      // A held result keeps the locality its identification gave until it is written.
      const LocalityBlock locality = chain.ranHeader.locality;
      chain.ranHeader = header;
      if (purpose == DataFilesFor::kHeldResult) chain.ranHeader.locality = locality;
      chain.nextFreeRecord = header.nextFreeRecord;
      const std::array<float, 4> file = header.parameters();
      if (file != FirstFourParameters(context.orientation) &&
          purpose == DataFilesFor::kNextSpecimen) {
        EndOnDataFileMismatch(context, file);
      }
      core::PrintLines(
          pc, {"Each of associated files contains " +
               platform::PrintedNumber(static_cast<std::int32_t>(chain.nextFreeRecord - 2)) +
               " record(s)"});
    } else {
      core::PrintLines(pc, {"Both associated files are empty"});
      chain.ranHeader.parameterTexts = ParameterTexts(context.orientation);
      // A new file's header starts clean: no locality of a file read earlier in the run, no
      // spare bytes of another header. The identification gives it its locality; a result
      // already identified brings the one it was given.
      if (purpose == DataFilesFor::kNextSpecimen) {
        chain.ranHeader.locality = DecodeLocalityBlock(std::string(kLocalityBlockLength, ' '));
      }
      chain.ranHeader.spare = std::string(4, '\0');
    }
    return;
  }
}

ReopenedDataFiles ReopenDataFiles(SpecimenChainContext& context) {
  platform::Files& files = context.core.pc.files();
  ReopenedDataFiles reopened;
  try {
    files.close(kRanChannel);
    files.close(kAscChannel);
    files.openRandom(kRanChannel, context.chain.ranFile(), kSpecimenFileRecordLength,
                     platform::RandomOpen::kCreateIfMissing);
    files.openAppend(kAscChannel, context.chain.ascFile());
    reopened.ranLength = files.length(kRanChannel);
  } catch (const platform::FileError& e) {
    // The .RAN file opens first: with it open, the .ASC file is the one refused.
    reopened.refusedFile =
        files.isOpen(kRanChannel) ? context.chain.ascFile() : context.chain.ranFile();
    reopened.error = e;
  }
  return reopened;
}

std::optional<RanSpecimenRecord> ResultRecord(const SpecimenChainContext& context) {
  const SpecimenChain& chain = context.chain;
  if (!chain.normedTensor || !chain.meanAbsolutePrincipalValue) return std::nullopt;
  const AnisotropyProgram& core = context.core;
  const float field = core.table[static_cast<std::size_t>(core.fieldStep)].field;
  return MakeRanSpecimenRecord(chain.specimenName, field, *chain.meanAbsolutePrincipalValue,
                               *chain.normedTensor, chain.orientation);
}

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

void WriteResultToDataFiles(SpecimenChainContext& context, const RanSpecimenRecord& record) {
  AnisotropyProgram& core = context.core;
  SpecimenChain& chain = context.chain;
  platform::Files& files = core.pc.files();

  for (;;) {
    const ReopenedDataFiles reopened = ReopenDataFiles(context);
    if (!reopened) {
      ReportUnopenableFile(core, reopened.refusedFile, *reopened.error);
      SelectDataFiles(context, DataFilesFor::kHeldResult);
      continue;
    }
    const std::optional<std::int64_t>& length = reopened.ranLength;
    const bool empty = *length == 0;
    RanHeaderRecord header = chain.ranHeader;
    std::string headerBytes;
    if (empty) {
      // Nothing in the file yet disagrees with the parameters the page was made with.
      header.parameterTexts = ParameterTexts(context.orientation);
      header.nextFreeRecord = 2;
    } else {
      const RanHeaderRead read = ReadRanHeader(files, *length);
      if (!read.header) {
        ReportUnusableRanFile(core, chain.ranFile(), read.full);
        core.pc.screen().newline();
        SelectDataFiles(context, DataFilesFor::kHeldResult);
        continue;
      }
      header = *read.header;
      headerBytes = read.bytes;
      const std::array<float, 4> file = header.parameters();
      if (file != FirstFourParameters(context.orientation)) {
        // Records of two conventions never share a header; the result is kept all the same.
        if (!AskOtherDataFiles(context, file)) return;
        SelectDataFiles(context, DataFilesFor::kHeldResult);
        continue;
      }
    }

    const std::int16_t number = header.nextFreeRecord;
    RanHeaderRecord after = header;
    after.nextFreeRecord = static_cast<std::int16_t>(number + 1);
    const std::string recordBytes = EncodeRanSpecimenRecord(record);
    const std::string afterBytes = EncodeRanHeader(after);
    const std::string page =
        AscPageBytes(chain.page, core.anisotropyProfile.specimenChain.ascFormFeedLineEnd);

    const HeldKeys held = HoldKeys(core);
    // What the record's place held (records past the count may be there), to put back.
    std::optional<std::string> replaced;
    // The record counts only with its page: a write that fails leaves the .RAN file as it was,
    // its header, the record's place and its length, so the pair is exactly as before.
    const auto putBack = [&] {
      // Each on its own: a disk that refuses one of them keeps what it took, the others still
      // go back. The report of the failed write follows either way.
      const auto attempt = [](const auto& step) {
        try {
          step();
        } catch (const platform::FileError&) {
        }
      };
      if (replaced) attempt([&] { files.putRecord(kRanChannel, number, *replaced); });
      if (!empty) attempt([&] { files.putRecord(kRanChannel, 1, headerBytes); });
      attempt([&] { files.cutBack(kRanChannel, *length); });
    };
    try {
      replaced = files.getRecord(kRanChannel, number);
      if (empty) files.putRecord(kRanChannel, 1, EncodeRanHeader(header));
      files.putRecord(kRanChannel, number, recordBytes);
      files.putRecord(kRanChannel, 1, afterBytes);
    } catch (const platform::FileError& e) {
      putBack();
      ReleaseKeys(core, held);
      core::ReportWriteError(core, chain.ranFile(), e);
    }
    try {
      files.write(kAscChannel, page);
    } catch (const platform::FileError& e) {
      putBack();
      ReleaseKeys(core, held);
      core::ReportWriteError(core, chain.ascFile(), e);
    }
    chain.ranHeader = after;
    chain.nextFreeRecord = after.nextFreeRecord;
    ReleaseKeys(core, held);
    return;
  }
}

}  // namespace anisotropy
