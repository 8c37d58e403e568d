/*
 * Leads the operator from the start of an evaluation to a named specimen with its sampling angles
 * and tectonic systems stored in the chain. RunSpecimenEntry reloads the settings, secures a
 * data-file pair and a name, and passes on to IdentifySpecimen, which fills the orientation from
 * the chosen source. A geological file that is missing, damaged or without the specimen falls back
 * to the memo-book questions, so both roads meet again before the angles are reduced. Flags in the
 * chain remember the file pair and the source between specimens and across a Kill. The report
 * functions at the end only show messages; EndOnParameterMismatch also ends the program.
 */
#include "anisotropy/specimen_entry.h"

#include <cctype>
#include <string>
#include <vector>

#include "anisotropy/anisotropy_program.h"
#include "anisotropy/data_files.h"
#include "core/console.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "measurement_library/tzorf/factor_dialog.h"
#include "measurement_library/tzorf/orientation_dialog.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"

namespace anisotropy {

using platform::Events;
using platform::InputItemKind;
using platform::TrapState;

namespace {

// Waits for one of the keys `first` to `last` (digits); every other key is ignored.
char WaitForDigit(platform::Pc& pc, char first, char last) {
  // The digit comes back as a character, so callers subtract '0' to get the number. Extended keys
  // are ruled out before the range test because they carry no character.
  for (;;) {
    const platform::KeyEvent key = pc.waitKey();
    if (!key.extended() && key.ascii >= first && key.ascii <= last)
      return static_cast<char>(key.ascii);
  }
}

// Runs on each pass of the entry loop. All soft keys are cleared first, and each key gets its
// handler before its trap is switched on, so a key press cannot meet a trap without one.
void BindEntryKeys(AnisotropyProgram& core) {
  platform::Pc& pc = core.pc;
  Events& events = pc.events();
  core::ClearSoftKeys(pc);
  // Both handlers live as long as the run: they take the core, never the chain's context.
  events.bind(Events::FunctionKey(7), [&core] { core::ShowHelp(core); });
  pc.screen().setKeyLabel(7, " Help ");
  events.setState(Events::FunctionKey(7), TrapState::kOn);
  events.bind(Events::FunctionKey(9), [&core] { KillSpecimenEntry(core); });
  pc.screen().setKeyLabel(9, " Kill ");
  events.setState(Events::FunctionKey(9), TrapState::kOn);
  pc.screen().showKeyLine(true);
}

void ClearBothSystems(SpecimenOrientation& o) {
  o.systems = {TectonicSystem::Cleared(), TectonicSystem::Cleared()};
}

// Sources 1 and 2 end here: the angles reduced by P4.
void Reduce(SpecimenChainContext& context) {
  ReduceTectonicAngles(context.chain.orientation, context.orientation(4));
}

// Returns with the orientation filled, either from the matching record or, after a failure, from
// InputMemoBookData. The one exception is a parameter mismatch, which ends the program. The angles
// are left unreduced on both roads, since the caller reduces them once afterwards.
void LookUpGeologicalFile(SpecimenChainContext& context) {
  AnisotropyProgram& core = context.core;
  SpecimenChain& chain = context.chain;
  platform::Files& files = core.pc.files();
  const std::string path = chain.geologicalFile();
  const auto notFound = [&] {
    core::PrintLines(core.pc, {"File  " + chain.baseName + ".GED" + "  not found"});
    InputMemoBookData(context);
  };
  const auto damaged = [&] {
    files.close(kGeologicalChannel);
    ReportDamagedFile(core, path);
    InputMemoBookData(context);
  };

  // A lookup that reads the records leaves the channel open, so the one before this may still hold
  // it.
  files.close(kGeologicalChannel);
  std::int64_t length = 0;
  try {
    // Only read: it comes from outside, and a lab may well keep it read-only. A missing one is
    // not found, as when the opening created it empty and it was deleted again.
    files.openRandom(kGeologicalChannel, path, kSpecimenFileRecordLength,
                     platform::RandomOpen::kReadOnly);
    length = files.length(kGeologicalChannel);
  } catch (const platform::FileError&) {
    // Stays false when the check itself fails, so an unreachable path is reported as not found and
    // only a file known to be there as damaged.
    bool exists = false;
    try {
      exists = files.exists(path);
    } catch (const platform::FileError&) {
    }
    if (exists) {
      damaged();
    } else {
      notFound();
    }
    return;
  }
  // An empty file is treated like a missing one. The channel is closed before the deletion,
  // because an open file may refuse it.
  if (length == 0) {
    files.close(kGeologicalChannel);
    try {
      files.kill(path);
    } catch (const platform::FileError&) {
      // left on a disk that refuses: it is empty either way
    }
    notFound();
    return;
  }

  // Records 2 to n; a tail shorter than a record (an editor's end-of-file byte) is no record.
  Decoded<GeologicalHeaderRecord> header;
  std::vector<std::string> records;
  try {
    const std::optional<std::string> first = files.getRecord(kGeologicalChannel, 1);
    // A file with some content but less than one full record has no usable header, which makes it
    // damaged and not merely empty.
    if (length < kSpecimenFileRecordLength || !first) {
      damaged();
      return;
    }
    header = DecodeGeologicalHeader(*first);
    // Integer division drops an incomplete tail: three full records and one extra byte give 3, so
    // records 2 and 3 are read. The header is not kept in `records`, so index 0 there is record 2
    // of the file.
    const std::int64_t count = length / kSpecimenFileRecordLength;
    for (std::int64_t n = 2; n <= count; ++n) {
      std::optional<std::string> record =
          files.getRecord(kGeologicalChannel, static_cast<std::int32_t>(n));
      if (!record) break;
      records.push_back(std::move(*record));
    }
  } catch (const platform::FileError&) {
    damaged();
    return;
  }
  if (!header) {
    damaged();
    return;
  }
  // The locality is taken over before the specimen is looked for, so it stays in the header even
  // when the record is missing and the memo-book questions follow.
  chain.ranHeader.locality = header.value->locality;
  const std::array<float, 4> loaded = FirstFourParameters(context.orientation);
  // The four values must match exactly. On a difference the call does not return, so the code
  // below can rely on the file and the loaded parameters agreeing.
  if (header.value->parameters != loaded) {
    EndOnParameterMismatch(
        core, "Orientation parameters in geological file and configuration file are different",
        path + " :", header.value->parameters, core.dataPath + "\\PAFA.SAV :", loaded);
  }

  const std::optional<std::size_t> match = FindGeologicalRecord(records, chain.specimenName);
  if (!match) {
    core::PrintLines(core.pc, {"Record  " + chain.specimenName + "  not found"});
    InputMemoBookData(context);
    return;
  }
  const Decoded<GeologicalRecord> record = DecodeGeologicalRecord(records[*match]);
  // An undecodable record is reported as damage to the whole file, and the operator types the data
  // instead. Nothing has been written to the orientation yet, so no half-read record remains.
  if (!record) {
    damaged();
    return;
  }
  core::PrintLines(core.pc, {"Geological record " + GeologicalKey(records[*match]) + " found"});
  SpecimenOrientation& o = chain.orientation;
  o.azimuth = o.printedAzimuth = record.value->azimuth;
  o.dip = o.printedDip = record.value->dip;
  o.systemCount = 0;
  for (std::size_t t = 0; t < 2; ++t) {
    const TectonicSystem& s = record.value->systems[t];
    o.systems[t] = s;
    // The count is the position of the last system whose code is not "00", not the number of such
    // systems. "00" followed by "B1" gives 2, "B1" followed by "00" gives 1, and two "00" codes
    // leave 0.
    if (s.firstCode != '0' || s.secondCode != '0') o.systemCount = static_cast<std::int16_t>(t + 1);
  }
}

// Whether the .RAN file of the pair holds nothing yet (a pair that cannot be opened now counts
// as empty: its append will ask for the path).
bool RanFileEmpty(SpecimenChainContext& context) {
  // The left side of the test must come first: without reopened files there is no length to read.
  const ReopenedDataFiles reopened = ReopenDataFiles(context);
  return !reopened || *reopened.ranLength == 0;
}

void AskLocality(SpecimenChainContext& context) {
  platform::Pc& pc = context.core.pc;
  LocalityBlock& block = context.chain.ranHeader.locality;
  core::PrintLines(pc, {"Name of locality (max. 16 chars)    <CR> = no locality data"});
  const std::string name = platform::LineInput(pc, "", {true});
  if (name.empty()) {
    // Decoding a block of blanks resets all the locality's fields together, so nothing from an
    // earlier locality survives an empty answer.
    block = DecodeLocalityBlock(std::string(kLocalityBlockLength, ' '));
    return;
  }
  block.name = platform::FitToWidth(name, 16);
  const std::pair<std::string_view, std::string*> questions[] = {
      {"Locality geographical longitude (decadical expression)", &block.longitude},
      {"Locality geographical latitude (decadical expression)", &block.latitude},
      {"Rock type (max. 4 chars)", &block.rockType},
      {"Stratigraphy (max. 4 chars)", &block.stratigraphy},
      {"Lithostratigraphy (max. 4 chars)", &block.lithostratigraphy},
      {"Regional geological position (max. 4 chars)", &block.regionalPosition}};
  for (const auto& [question, field] : questions) {
    core::PrintLines(pc, {question});
    // The width is taken from the text the field holds now, before the answer replaces it. The
    // block must therefore arrive with its fields at full width; a field holding an empty string
    // would get width 0.
    const std::size_t width = field->size();
    *field = platform::FitToWidth(platform::LineInput(pc, "", {true}), width);
  }
}

}  // namespace

// The vector is indexed from 1 and the array from 0, so element 0 is P1 and element 3 is P4. Both
// sides of a comparison with file parameters have to keep this order.
std::array<float, 4> FirstFourParameters(const measurement::Vector& orientation) {
  return {orientation(1), orientation(2), orientation(3), orientation(4)};
}

void RunSpecimenEntry(SpecimenChainContext& context) {
  AnisotropyProgram& core = context.core;
  SpecimenChain& chain = context.chain;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();

  // The keys of the screen that started the chain go off first: the reloads below may ask
  // their dialogs, and a measurement key must not start inside them.
  core::ClearSoftKeys(pc);
  // These reloads come before the name is asked, so the identification compares files with the
  // parameters now stored and reduces angles by the current P4.
  context.loadSettings();
  measurement::EditOrientationParameters(core.lib, context.orientation,
                                         measurement::kOrientationLoadMode);
  measurement::SelectAnisotropyFactors(core.lib, context.factors, measurement::kFactorLoadMode);
  core::ShowOnStatusLine(core.lib, 31, "    ");

  for (;;) {
    screen.clearWindow();
    BindEntryKeys(core);
    // The flag is set only after SelectDataFiles has returned. A Kill during the selection
    // therefore leaves it false, and the restarted entry asks for the files again, beginning with
    // an empty path.
    if (!chain.dataFilesSelected) {
      core::ShowOnStatusLine(core.lib, 1, std::string(30, ' '));
      chain.dataPath.clear();
      SelectDataFiles(context);
      chain.dataFilesSelected = true;
    }
    screen.newline();
    std::string name;
    // Only an empty answer repeats the question. The name is put in upper case here, and the
    // geological file is searched for it in that form.
    while (name.empty()) {
      name = UpperCase(platform::LineInput(pc, "Specimen name      / # enter new file / ", {true}));
    }
    // Both flags fall together, because a new file pair needs a new choice of source. The next
    // pass clears the window, binds the keys again and selects the files.
    if (name == "#") {
      chain.dataFilesSelected = false;
      chain.orientationSourceChosen = false;
      continue;
    }
    chain.specimenName = name;
    break;
  }
  IdentifySpecimen(context);
}

void IdentifySpecimen(SpecimenChainContext& context) {
  AnisotropyProgram& core = context.core;
  SpecimenChain& chain = context.chain;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();

  screen.newline();
  if (!chain.orientationSourceChosen) {
    core::PrintLines(
        pc, {"Select : ", "Using geological file        [1] ", "Manual input from memo-book  [2] ",
             "Non-oriented specimen        [3] "});
    // The four menu lines leave the cursor just below them, so going up four rows reaches "Select
    // : ", whose nine characters put the answer at column 10. With the menu starting on row 10,
    // the cursor goes from row 14 to row 10, and the four line feeds below bring it back to 14.
    // Counting from the current row keeps this right after scrolling.
    screen.locate(screen.row() - 4, 10);
    const char digit = WaitForDigit(pc, '1', '3');
    // Set after the key has arrived, so a Kill at the menu leaves the question open for the
    // restart.
    chain.orientationSourceChosen = true;
    // The menu digits are the enumeration's values: '2' becomes 2, kMemoBook. Renumbering one
    // means renumbering the other.
    chain.orientationSource = static_cast<OrientationSource>(digit - '0');
    screen.print(std::string(1, digit));
    for (int i = 0; i < 4; ++i) screen.newline();
  }
  SpecimenOrientation& o = chain.orientation;
  o.oriented = true;
  switch (chain.orientationSource) {
    case OrientationSource::kGeologicalFile:
      // A fallback to the memo-book inside this call does not change the stored source, so the
      // next specimen is looked up in the geological file again. The reduction that follows serves
      // both outcomes, and a second one inside the lookup would reduce the angles twice.
      LookUpGeologicalFile(context);
      Reduce(context);
      break;
    case OrientationSource::kMemoBook:
      InputMemoBookData(context);
      Reduce(context);
      break;
    default:
      core::PrintLines(pc, {"Non-oriented specimen"});
      o.oriented = false;
      o.azimuth = o.dip = o.printedAzimuth = o.printedDip = 0;
      ClearBothSystems(o);
      break;
  }
}

// Serves as source 2 and as the fallback of the geological lookup. It stores the angles as typed;
// the reduction belongs to IdentifySpecimen, after either call.
void InputMemoBookData(SpecimenChainContext& context) {
  platform::Pc& pc = context.core.pc;
  platform::Screen& screen = pc.screen();
  SpecimenOrientation& o = context.chain.orientation;

  core::PrintLines(pc, {"MANUAL INPUT FROM MEMO-BOOK", ""});
  if (RanFileEmpty(context)) AskLocality(context);

  screen.newline();
  const std::vector<platform::InputItem> angles =
      platform::Input(pc, "2 sampling angles ", {InputItemKind::kNumber, InputItemKind::kNumber});
  o.azimuth = o.printedAzimuth = static_cast<float>(angles[0].number);
  o.dip = o.printedDip = static_cast<float>(angles[1].number);

  screen.newline();
  screen.print("Number of tectonic systems  (0 TO 2) : ");
  const char digit = WaitForDigit(pc, '0', '2');
  screen.print(std::string(1, digit));
  screen.newline();
  screen.newline();
  o.systemCount = static_cast<std::int16_t>(digit - '0');

  // Both systems are cleared whatever the count, so with one system entered the second does not
  // keep the values of the specimen before.
  ClearBothSystems(o);
  for (int i = 1; i <= o.systemCount; ++i) {
    screen.print(platform::PrintedNumber(static_cast<std::int32_t>(i)) + ": ");
    std::vector<platform::InputItem> items;
    // One unsuitable angle rejects the whole line, and the code and all four angles are asked
    // again.
    for (;;) {
      items = platform::Input(pc, "Code, 4 tectonic angles ",
                              {InputItemKind::kText, InputItemKind::kNumber, InputItemKind::kNumber,
                               InputItemKind::kNumber, InputItemKind::kNumber});
      // The .RAN record keeps the angles as 16-bit integers: a value beyond them is no angle.
      bool storable = true;
      // Item 0 is the code, so the angles are items 1 to 4 here and go to positions 0 to 3 of the
      // system below.
      for (std::size_t k = 1; k <= 4; ++k) {
        storable = storable && StorableAngle(static_cast<float>(items[k].number));
      }
      if (storable) break;
      core::PrintLines(pc, {"Redo from start"});
    }
    TectonicSystem& s = o.systems[static_cast<std::size_t>(i - 1)];
    const std::string code = UpperCase(items[0].text);
    // The code is reduced to its first and last characters: "b1" gives 'B' and '1', a single "f"
    // gives 'F' twice, "ABC" gives 'A' and 'C', and an empty answer gives two blanks.
    s.firstCode = code.empty() ? ' ' : code.front();
    s.secondCode = code.empty() ? ' ' : code.back();
    for (std::size_t k = 0; k < 4; ++k) s.angles[k] = static_cast<float>(items[k + 1].number);
    // The copy has to be made here, while the angle is still as typed, because the caller's
    // reduction comes next.
    s.unreducedFirstAngle = s.angles[0];
  }
}

// Runs as the F9 handler, possibly in the middle of a question. It touches nothing in the chain,
// so a selected file pair and a chosen source still hold when the entry starts again.
void KillSpecimenEntry(AnisotropyProgram& core) {
  platform::Abandon(core.anisotropyProfile.specimenChain.entry);
}

void ReportIllegalPathname(core::ProgramCore& core) {
  core.pc.speaker().beep();
  core.pc.screen().clearWindow();
  // The 26 blanks lengthen the 16-character message to 42, so it overwrites columns 2 to 43 and no
  // longer text shows through behind it.
  core::ShowOnStatusLine(core.lib, 2, "Illegal pathname" + std::string(26, ' '), 16, 7);
}

void ReportUnwritableFile(core::ProgramCore& core, std::string_view name,
                          const platform::FileError& error) {
  core.pc.speaker().beep();
  core.pc.screen().clearWindow();
  core::PrintLines(core.pc, {"####  CANNOT WRITE FILE  " + std::string(name),
                             core::FileErrorText(error.code()), ""});
}

void ReportUnopenableFile(core::ProgramCore& core, std::string_view name,
                          const platform::FileError& error) {
  // Only a refused permission names the file and the reason; every other error code is treated as
  // a wrong path.
  if (error.code() == platform::ErrorCode::kPermissionDenied) {
    ReportUnwritableFile(core, name, error);
  } else {
    ReportIllegalPathname(core);
  }
}

// The window is not cleared, so the message stays in view above the memo-book questions that
// follow a damaged geological file.
void ReportDamagedFile(core::ProgramCore& core, std::string_view name) {
  core.pc.speaker().beep();
  core::PrintLines(core.pc, {"####  MISSING OR DAMAGED FILE  " + std::string(name)});
}

void ShowParameterMismatch(core::ProgramCore& core, std::string_view statement,
                           std::string_view firstName, const std::array<float, 4>& first,
                           std::string_view secondName, const std::array<float, 4>& second) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.clearWindow();
  core::PrintLines(pc, {"W A R N I N G  ! ", statement, ""});
  core::SoundAlarm(pc);
  // Prints one labelled set. The tab to column 40 lines up the two rows of numbers however long
  // the file names are, so P1 to P4 can be compared column by column.
  const auto values = [&](std::string_view name, const std::array<float, 4>& p) {
    screen.print(name);
    screen.tab(40);
    screen.print(platform::FormatUsing(" ###", p[0], p[1], p[2], p[3]));
    screen.newline();
    screen.newline();
  };
  values(firstName, first);
  values(secondName, second);
}

void EndOnParameterMismatch(core::ProgramCore& core, std::string_view statement,
                            std::string_view firstName, const std::array<float, 4>& first,
                            std::string_view secondName, const std::array<float, 4>& second) {
  platform::Pc& pc = core.pc;
  // Only the key that ends the program is taken: Kill would lead round to the same files.
  core::EnterFatalEnd(core);
  ShowParameterMismatch(core, statement, firstName, first, secondName, second);
  core::PrintLines(pc, {"Press any key to abort program"});
  core::WaitAnyKey(pc, core.profile.console);
  core::EndProgram(core);
}

}  // namespace anisotropy
