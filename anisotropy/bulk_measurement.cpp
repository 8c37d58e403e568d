#include "anisotropy/bulk_measurement.h"

#include <cmath>

#include "anisotropy/anisotropy_program.h"
#include "anisotropy/bulk_records.h"
#include "anisotropy/calibration_steps.h"
#include "anisotropy/data_files.h"
#include "anisotropy/specimen_entry.h"
#include "anisotropy/specimen_records.h"
#include "core/console.h"
#include "core/field_control.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"

namespace anisotropy {

namespace {

constexpr std::string_view kCurveHead = "  H[A/m]       Bulk(H)  ";

// Closes a channel when the dialogue that opened it is left, also by an abandon: the Kill's
// reload of the calibration table opens the same channel next.
class ClosedOnLeaving {
 public:
  ClosedOnLeaving(platform::Files& files, int channel) : files_(files), channel_(channel) {}
  ~ClosedOnLeaving() {
    try {
      files_.close(channel_);
    } catch (const platform::FileError&) {
      // Nothing was written since the last whole entry; a close that fails loses nothing.
    }
  }
  ClosedOnLeaving(const ClosedOnLeaving&) = delete;
  ClosedOnLeaving& operator=(const ClosedOnLeaving&) = delete;

 private:
  platform::Files& files_;
  int channel_;
};

float BulkOf(const BulkContext& context, float reading) {
  return SpecimenBulk(reading, context.holder, context.orientation(6), context.actualVolume);
}

// BULK.TMP replaced by `table`; a write that fails leaves the last whole table and is reported.
void WriteBulkTable(core::ProgramCore& core, const std::vector<std::string>& table) {
  platform::Files& files = core.pc.files();
  const std::string bytes = TextFileBytes(table);
  try {
    files.close(kBulkTableChannel);
    files.replaceWhole(kBulkTableChannel, kBulkTableFile,
                       [&] { files.write(kBulkTableChannel, bytes); });
  } catch (const platform::FileError& e) {
    core::ReportWriteError(core, kBulkTableFile, e);
  }
}

std::string AskNote(platform::Pc& pc, std::size_t length) {
  return CutNote(platform::LineInput(pc, "Enter note ", {true}), length);
}

// The .QB4 dialogue of the series and of the curve: path, name and note at the foot of the
// screen, the path and the name echoed on the status line, and the entry that `entry` makes of
// the note appended in one write. A file that cannot be opened (a path that does not exist, a
// name the file system refuses, no name at all) is an illegal pathname: the dialogue again.
void AppendToResultFile(core::ProgramCore& core, BulkDialogue& dialogue, std::size_t noteLength,
                        const std::function<std::string(const std::string& note)>& entry) {
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  platform::Files& files = pc.files();
  for (;;) {
    screen.viewPrint(20, 24);
    screen.clearWindow();
    files.close(kResultFileChannel);
    dialogue.dataPath = AskDataPath(pc);
    core::ShowOnStatusLine(core.lib, 1, " ");
    const int nameColumn = ShowCutOnStatusLine(core.lib, 2, dialogue.dataPath);
    screen.newline();

    std::string name =
        UpperCase(AskWithHint(pc, "without ext., 8 chrs max. <CR> ... current", "Name of file "));
    if (name.empty()) name = dialogue.lastResultFileName;
    if (!name.empty()) dialogue.lastResultFileName = name;
    if (nameColumn < 38)
      core::ShowOnStatusLine(core.lib, nameColumn, std::string(38 - nameColumn, ' '));
    if (nameColumn <= platform::kScreenColumns) {
      ShowCutOnStatusLine(core.lib, nameColumn, name + ".QB4");
    }

    // With no name at all the file would be ".QB4", which the file layer refuses as a hidden
    // name: an illegal pathname like any other.
    const std::string path = dialogue.dataPath + name + ".QB4";
    try {
      files.openAppend(kResultFileChannel, path);
    } catch (const platform::FileError& e) {
      ReportUnopenableFile(core, path, e);
      continue;
    }
    const ClosedOnLeaving closer(files, kResultFileChannel);
    const std::string bytes = entry(AskNote(pc, noteLength));
    try {
      files.write(kResultFileChannel, bytes);
    } catch (const platform::FileError& e) {
      files.close(kResultFileChannel);
      core::ReportWriteError(core, path, e);
    }
    files.close(kResultFileChannel);
    return;
  }
}

}  // namespace

void StartBulkMeasurement(BulkContext& context) {
  AnisotropyProgram& core = context.core;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  core::HoldSoftKeysButKill(core);
  screen.clearWindow();
  core::PrintLines(pc, {"Measurement of bulk susceptibility", std::string(34, '-'),
                        "The current holder susceptibility : " +
                            measurement::FormatEngineering(context.holder, 4)});
  screen.print("New measurement of holder  [Y/N] ? ");
  if (core::AskYesNo(pc, core.profile.console) == "Y") context.measureHolder();
  screen.newline();
  if (AskFieldOrCurve(core)) MeasureBulkSeries(context);
  if (CheckAllFieldStepsCalibrated(core)) MeasureKHCurve(context);
}

bool AskFieldOrCurve(core::ProgramCore& core) {
  platform::Screen& screen = core.pc.screen();
  for (;;) {
    screen.print("Measurement in current Field or k-H Curve [F/C] ?  <CR> ... Field ");
    const platform::KeyEvent key = core.pc.waitKey();
    if (!key.extended()) {
      switch (key.ascii) {
        case platform::ascii::kEnter:
        case 'F':
        case 'f':
          return true;
        case 'C':
        case 'c':
          return false;
        default:
          break;
      }
    }
    core.pc.speaker().beep();
    screen.newline();
    if (!key.extended()) screen.print(std::string(1, static_cast<char>(key.ascii)));
    screen.newline();
  }
}

bool CheckAllFieldStepsCalibrated(AnisotropyProgram& core) {
  for (int step = 1; step <= core::kFieldSteps; ++step) {
    if (core.table[static_cast<std::size_t>(step)].flag != 'N') continue;
    core.pc.speaker().beep();
    core.pc.screen().newline();
    core.pc.screen().newline();
    core::PrintLines(core.pc,
                     {"Warning : Instrument is not calibrated for all the Fields",
                      "-->       Check the file " + std::string(core.profile.calibrationFile) +
                          " and Execute CALIBRATION"});
    const float seconds = core.anisotropyProfile.bulk.curveRefusalSeconds;
    if (seconds > 0) measurement::WaitSeconds(core.lib, seconds);
    return false;
  }
  return true;
}

void MeasureBulkSeries(BulkContext& context) {
  AnisotropyProgram& core = context.core;
  BulkDialogue& dialogue = context.dialogue;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();

  screen.clearWindow();
  // A Kill during the series keeps the field.
  core.previousField = core.currentField;
  core::PrintLines(pc,
                   {"Measurement of bulk susceptibility in selected field", std::string(52, '-')});
  context.loadSettings();
  core::PrintLines(
      pc,
      {"The current holder susceptibility : " + measurement::FormatEngineering(context.holder, 4),
       "", "Any measurement is started by <CR> ", "To  finish  measurements,  type  Q ", "", ""});

  dialogue.table = BulkSessionHeader(core.currentField, context.holder, pc.clock().dateText(),
                                     pc.clock().timeText());
  WriteBulkTable(core, dialogue.table);

  const int headRow = screen.row();
  screen.locate(headRow, 23);
  screen.print("N");
  screen.locate(headRow, 31);
  screen.print("Specimen");
  screen.locate(headRow, 47);
  screen.print("Bulk");
  screen.newline();
  screen.newline();

  for (int n = 1;; ++n) {
    const int row = screen.row();
    screen.locate(row, 21);
    screen.print(platform::FormatUsing("###", n));
    screen.locate(row, 29);
    const std::string typed = platform::LineInput(pc, "", {.questionMark = true, .keepRow = true});
    core::ShowOnStatusLine(core.lib, 60, std::string(measurement::kStatusTextLength, ' '));
    const std::string name = BulkSpecimenName(typed, pc.clock().timeText());
    screen.locate(row, 29);
    screen.print("  " + name + std::string(21, ' '));
    if (EndsBulkSeries(name)) break;

    const BulkSample sample = context.measure();
    const float bulk = BulkOf(context, sample.value);
    // The list scrolls above the progress line of row 23.
    screen.viewPrint(3, 21);
    screen.locate(row, 44);
    if (sample.valid && std::isfinite(bulk)) {
      screen.print(measurement::FormatEngineering(bulk, 4));
      screen.newline();
      dialogue.table.push_back(BulkSessionLine(n, name, bulk));
      WriteBulkTable(core, dialogue.table);
    } else {
      // Nothing is kept of this specimen; its number is used up.
      screen.print("Error");
      screen.newline();
      const int next = screen.row();
      screen.viewPrint(3, 24);
      screen.locate(measurement::kProgressRow, 1);
      screen.print(std::string(79, ' '));
      screen.locate(next, 1);
    }
  }

  screen.newline();
  screen.newline();
  screen.print("Output to file [Y/N] ? ");
  if (core::AskYesNo(pc, core.profile.console) == "Y") SaveBulkResults(context);
  PrintBulkResults(context);
}

void SaveBulkResults(BulkContext& context) {
  BulkDialogue& dialogue = context.dialogue;
  AppendToResultFile(context.core, dialogue, kBulkNoteLength, [&](const std::string& note) {
    dialogue.resultNote = note;
    return BulkResultEntry(note, dialogue.table);
  });
}

void PrintBulkResults(BulkContext& context) {
  AnisotropyProgram& core = context.core;
  BulkDialogue& dialogue = context.dialogue;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();
  screen.print("Output on printer [Y/N] ? ");
  if (core::AskYesNo(pc, core.profile.console) == "Y") {
    // A note held from this series' file output, or from an earlier series, is printed again.
    if (dialogue.resultNote.empty()) dialogue.resultNote = AskNote(pc, kBulkNoteLength);
    platform::Printer& printer = pc.printer();
    printer.print(dialogue.resultNote);
    printer.newline();
    printer.newline();
    for (const std::string& line : dialogue.table) {
      printer.print(line);
      printer.newline();
    }
    printer.formFeed();
    printer.newline();
    screen.viewPrint(3, 24);
    core::FinishPrinting(core);
  }
  screen.viewPrint(3, 24);
  screen.clearWindow();
  platform::Abandon(core.profile.auxScreen);
}

float MeasureKHCurveStep(BulkContext& context) {
  AnisotropyProgram& core = context.core;
  core::SetField(core);
  // A step's value comes from a valid reading of its own: one that failed is measured again,
  // never taken over from an earlier step.
  BulkSample sample = context.measure();
  while (!sample.valid) sample = context.measure();
  const float bulk = BulkOf(context, sample.value);
  // What is not a number is never kept: the step stays out of the file.
  if (std::isfinite(bulk)) core.table[static_cast<std::size_t>(core.fieldStep)].khCurveValue = bulk;
  return bulk;
}

void MeasureKHCurve(BulkContext& context) {
  AnisotropyProgram& core = context.core;
  platform::Pc& pc = core.pc;
  platform::Screen& screen = pc.screen();

  const std::span<const std::string_view> prompt = core.anisotropyProfile.bulk.curvePrompt;
  if (!prompt.empty()) {
    screen.clearWindow();
    ShowInsertionPrompt(core, prompt);
  }

  for (core::CalibrationRow& row : core.table) row.khCurveValue = 0;
  screen.viewPrint(3, 24);
  screen.clearWindow();
  screen.locate(3, 10);
  screen.print(kCurveHead);
  core.previousField = core.currentField;
  for (int step = 1; step <= core::kFieldSteps; ++step) {
    if (step == kFirstHighCurveStep) {
      screen.locate(3, 44);
      screen.print(kCurveHead);
    }
    core.currentField = core::NominalField(step);
    const float value = MeasureKHCurveStep(context);
    // The field the step gives, as the calibration table holds it (the file's entry shows the
    // same), not the field asked for.
    const float field = core.table[static_cast<std::size_t>(core.fieldStep)].field;
    const ScreenPlace place = KHCurvePlace(step);
    screen.locate(place.row, place.column);
    screen.print(std::isfinite(value)
                     ? KHCurveScreenLine(field, value)
                     : platform::FormatUsing("  #####     ", field) + "No valid result");
    screen.newline();
  }
  core.currentField = core.previousField;
  core::SetField(core);

  BulkDialogue& dialogue = context.dialogue;
  AppendToResultFile(core, dialogue, kCurveNoteLength, [&](const std::string& note) {
    // Every curve that reaches its file output leaves no note for the next printout.
    dialogue.resultNote.clear();
    return KHCurveEntry(pc.clock().dateText(), pc.clock().timeText(), note, core.table);
  });
  screen.clearWindow();
}

}  // namespace anisotropy
