/*
 * Calibrates the bulk gain of the current field step and holds the dialogues for a result or a
 * table that cannot be accepted. CalibrateBulkGain prints an OLD, a MEAS and a NEW line, and each
 * test on a line goes into one tally that decides the outcome. The step's flag in core.table is
 * rewritten while the lines are printed, but the new gain is only returned, so storing it is left
 * to the caller. TableCanBeSaved checks a finished table before it is written, and
 * ShowTableNotWritten reports one that was not.
 */
#include "core/calibration_steps.h"

#include "core/console.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"

namespace core {

void ShowWarning(ProgramCore& core, std::string_view text) {
  platform::Screen& screen = core.pc.screen();
  core.pc.speaker().beep();
  screen.color(kOutsideColour, 0);
  screen.print("Warning : ");
  screen.color(kWithinColour, 0);
  screen.print(text);
  screen.newline();
}

// Writes the flag straight into core.table, so a failed rating marks the step "N" even if the
// caller later drops the new gain.
bool RateCalibrationStep(ProgramCore& core, float normalisedGain, ToleranceTally& tally) {
  CalibrationRow& step = core.table[core.fieldStep];
  const bool passes = StepRatingPasses(normalisedGain, step.bulkGain, step.field);
  step.flag = passes ? core.profile.calibration.ratedFlag : 'N';
  return tally.note(passes);
}

// Stays on the current row and goes back to the steady colour, so that only the tested value
// stands out.
void PrintTested(platform::Screen& screen, int column, std::string_view text, bool within) {
  screen.locate(screen.row(), column);
  screen.color(within ? kWithinColour : kOutsideColour, 0);
  screen.print(text);
  screen.color(kWithinColour, 0);
}

bool PrintGainCell(ProgramCore& core, ToleranceTally& tally, float tableGain, float gainInUse,
                   float shown) {
  const CalibrationRow& step = core.table[core.fieldStep];
  // The rating takes the table's gain and the window below takes gainInUse, so one cell answers
  // for two tests.
  const bool rated = RateCalibrationStep(core, NormalisedGain(step.field, tableGain), tally);
  // A gain that fails its window blinks even when the step's rating passed.
  const bool inWindow = tally.note(GainWithinTolerance(gainInUse, tableGain));
  platform::Screen& screen = core.pc.screen();
  PrintTested(screen, screen.column(), platform::FormatUsing("#####.####", shown),
              rated && inWindow);
  return rated && inWindow;
}

BulkGainCalibration CalibrateBulkGain(ProgramCore& core, float standard, float tableGain,
                                      const std::function<float()>& measure) {
  platform::Screen& screen = core.pc.screen();
  float bulk = standard;
  ToleranceTally tally;
  // The label, the bulk tested against the standard, the gain cell with `gainInUse` tested and
  // it (NEW) or the table's gain shown; an empty line after it.
  auto line = [&](std::string_view label, float gainInUse, bool newGain) {
    // Taken once so that the label, the bulk value and the gain cell share a row.
    const int row = screen.row();
    screen.locate(row, 20);
    screen.print(label);
    PrintTested(screen, 29, measurement::FormatEngineering(bulk, 4),
                tally.note(StandardWithinTolerance(bulk, standard)));
    screen.locate(row, 44);
    PrintGainCell(core, tally, tableGain, gainInUse, newGain ? gainInUse : tableGain);
    screen.newline();
    screen.newline();
    screen.color(kWithinColour, 0);
  };

  line("OLD", tableGain, false);

  // The library applies its bulk gain in use to a bulk block: the standard is read with 1.
  const float gainInUse = core.lib.bulkGain;
  core.lib.bulkGain = 1;
  const float reading = measure();
  core.lib.bulkGain = gainInUse;
  BulkGainCalibration result;
  // The small term keeps a reading of exactly 0 from dividing by zero; the gain is then huge but
  // finite. With a standard of 0.02 and a reading of 0.016 the gain is about 1.25.
  result.gain = standard / (reading + 1e-8f);
  bulk = tableGain * reading;  // as the old gain would have shown the standard
  tally = ToleranceTally{};    // the OLD line never refuses the calibration
  // Tests the new gain but shows the table's, the one the bulk value on this line was computed
  // with.
  line("MEAS", result.gain, false);
  // Takes the old gain out and puts the new one in, which needs a table gain other than 0. With a
  // table gain of 1.2, the 0.0192 of the MEAS line becomes 0.02, the standard again.
  bulk = bulk / tableGain * result.gain;
  line("NEW", result.gain, true);
  result.allWithinTolerance = tally.allWithinTolerance;
  return result;
}

// Only informs and waits for ESC; no table value is changed or restored here.
void ShowSuspiciousCalibration(ProgramCore& core) {
  ShowWarning(core, "Calibration data are suspicious, old parameters remain valid !");
  PrintLines(core.pc, {"          Check position of calibration standard and/or",
                       "          connection of pick-up coils and try again.", "",
                       "--> Press <ESC> key to abort calibration"});
  WaitForEscape(core.pc);
}

std::string PlainNumber(float value) {
  const std::string text = platform::PrintedNumber(value);
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? text : text.substr(first, last - first + 1);
}

// Names the first value whose mask overflows, which FormatUsing marks with a "%". A potentiometer
// value of 1000 does not fit "###", for example. If every number fits, the flag is left as the
// cause.
std::string RowNotReadBackText(const ProgramCore& core, const CalibrationRow& row, int step) {
  const bool two = core.profile.gainColumns == GainColumns::kTwo;
  struct Value {
    const char* name;
    const char* mask;
    float value;
  };
  const Value values[] = {{"potentiometer value", "###", row.potentiometer},
                          {"field", "#####.#", row.field},
                          {two ? "bulk gain" : "gain", "###.#####", row.bulkGain},
                          {"anisotropy gain", "###.#####", row.anisotropyGain}};
  std::string what = "flag";
  // The anisotropy gain stands last so that a table with one gain column can stop before it.
  for (int i = 0; i < (two ? 4 : 3); ++i) {
    if (platform::FormatUsing(values[i].mask, values[i].value).find('%') != std::string::npos) {
      what = std::string(values[i].name) + " " + PlainNumber(values[i].value);
      break;
    }
  }
  return "Step " + std::to_string(step) + ": " + what + " would not fit " +
         std::string(core.profile.calibrationFile);
}

// Judges the table about to be written, which need not be core.table. On false the warning has
// already been shown and ESC pressed, so the caller has only to give up the save.
bool TableCanBeSaved(ProgramCore& core, const CalibrationTable& written) {
  const int step = FirstRowNotReadBack(written, core.profile.gainColumns);
  if (step == 0) return true;
  ShowWarning(core, "Calibration data cannot be saved, old parameters remain valid !");
  PrintLines(core.pc, {"          " + RowNotReadBackText(core, written[step], step),
                       "          Check the fields of the table (factory calibration).", "",
                       "--> Press <ESC> key to abort calibration"});
  WaitForEscape(core.pc);
  return false;
}

// The step must be a row of the table, 1 to 21, because it indexes `written` directly.
void ShowTableNotWritten(ProgramCore& core, const CalibrationTable& written, int step) {
  platform::Pc& pc = core.pc;
  ClearSoftKeys(pc, core.profile.console);
  pc.screen().clearWindow();
  pc.screen().locate(3, 1);
  PrintLines(pc, {"####  CANNOT WRITE FILE  " + std::string(core.profile.calibrationFile), "",
                  RowNotReadBackText(core, written[step], step), "",
                  "The file has been left as it was.", ""});
  SoundAlarm(pc);
  PrintLines(pc, {"Press any key to continue"});
  WaitAnyKey(pc, core.profile.console);
}

void DropTypedAhead(ProgramCore& core) {
  if (!core.profile.console.discardPendingKeys) return;
  core.pc.service();
  // Stops at the first empty read or after ten keys, so a key held down cannot keep the loop
  // going; of twelve waiting keys two would remain.
  for (int i = 0; i < 10 && core.pc.keyboard().read(); ++i) {
  }
}

void WaitForEnter(ProgramCore& core, std::string_view prompt) {
  // Comes before the prompt so that, where the profile discards pending keys, an Enter typed
  // earlier does not answer it unseen.
  DropTypedAhead(core);
  core.pc.screen().print(prompt);
  for (;;) {
    const platform::KeyEvent key = core.pc.waitKey();
    if (!key.extended() && key.ascii == platform::ascii::kEnter) return;
  }
}

}  // namespace core
