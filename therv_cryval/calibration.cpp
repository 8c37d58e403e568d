#include "therv_cryval/calibration.h"

#include <cmath>

#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/field.h"
#include "core/program_ends.h"
#include "core/settings.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "therv_cryval/ends.h"
#include "therv_cryval/exchange.h"
#include "therv_cryval/field.h"
#include "therv_cryval/graph.h"
#include "therv_cryval/settings.h"

namespace therv_cryval {

using measurement::Command;

namespace {

constexpr int kCalibrationChannel = 7;
constexpr float kCalibrationField = 300;
constexpr int kStep = core::kReferenceStep;

bool Furnace(const TemperatureState& state) {
  return state.own.instrument == Instrument::kFurnace;
}

void ToTextScreen(TemperatureState& state) {
  state.pc.graphics().setMode(platform::ScreenMode::kText);
  state.pc.screen().clearScreen();
}

[[noreturn]] void BackToRunScreen() {
  platform::Abandon(Continuation::kRunScreen);
}

// "B" until a block of its own exchange comes; the bulk value of that block.
float MeasureStandard(TemperatureState& state) {
  for (;;) {
    state.measuringBulk = true;
    const core::ExchangeResult result = ExchangeCommand(state, Command::kBulk);
    state.measuringBulk = false;
    if (result.blockReceived()) return result.bulk.value;
  }
}

// The table rewritten whole; false (and reported, the old file kept) when the disk refuses it.
// The gain record follows it, and only then the message and its pause: an end in the pause
// (Ctrl+Q, a signal) must not leave the record with the old gain beside the new table.
bool WriteCalibrationTable(TemperatureState& state, std::string_view title, float newGain) {
  platform::Pc& pc = state.pc;
  const core::CalibrationTable table = UserCalibratedTable(state.table);
  // A table the next start could not read is not written, and nor is the gain record.
  if (const int step = core::FirstRowNotReadBack(table, core::GainColumns::kOne)) {
    core::ShowTableNotWritten(state, table, step);
    return false;
  }
  const std::string titleLine = core::CalibrationTitleLine(
      title, kCalibrationField, pc.clock().dateText(), pc.clock().timeText());
  try {
    core::WriteCalibrationFile(pc.files(), kCalibrationChannel, state.profile.calibrationFile,
                               titleLine, table, core::GainColumns::kOne);
  } catch (const platform::FileError& e) {
    core::ShowWriteError(state, state.profile.calibrationFile, e);
    return false;
  }
  for (int i = 1; i <= core::kFieldSteps; ++i) state.table[i].flag = table[i].flag;
  WriteRunSetting(state, &TemperatureSettings::gain, newGain);
  if (Furnace(state)) {
    pc.screen().locate(22, 52);
    pc.screen().print("** Calibration data saved");
    core::Pause(pc, 2);
  }
  return true;
}

}  // namespace

void CloseUserCalibration(TemperatureState& state) {
  if (!state.calibrationOpen) return;
  const ThermalRunParameters run = state.run;
  LoadRunSettings(state);
  state.run = run;  // what the operator set for this run stays
  state.calibrationOpen = false;
}

core::CalibrationTable UserCalibratedTable(const core::CalibrationTable& table) {
  core::CalibrationTable out = table;
  const float gain = table[kStep].bulkGain;
  for (int i = 1; i <= core::kFieldSteps; ++i) {
    out[i].bulkGain = gain * 300 / table[i].field;
    out[i].flag = table[kStep].flag;
  }
  return out;
}

void EditCalibrationStandard(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  ToTextScreen(state);
  screen.viewPrint(1, 24);
  ClearSoftKeys(state);
  screen.clearWindow();
  float standard = ReadRunSetting(state, &TemperatureSettings::etal);
  screen.newline();
  screen.locate(5, 1);
  core::PrintLines(pc, {"", ""});
  screen.print("Standard");
  screen.locate(screen.row(), 36);
  screen.print("Susc.");
  screen.newline();
  screen.newline();
  screen.locate(screen.row(), 30);
  screen.print(measurement::FormatEngineering(standard, 4));
  screen.newline();
  screen.newline();
  const int questionRow = screen.row();
  if (core::AskAnyChanges(state)) {
    screen.locate(questionRow, 29);
    standard = platform::InputNumber(pc, "");
    screen.newline();
    screen.locate(screen.row(), 30);
    screen.print(measurement::FormatEngineering(standard, 4));
    WriteRunSetting(state, &TemperatureSettings::etal, standard);
  }
  core::Pause(pc, 1);
  screen.showKeyLine(true);
  screen.clearWindow();
  BackToRunScreen();
}

void RunUserCalibration(TemperatureState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  // From here the gain and the table in memory may be the calibration's: every way out of it
  // goes through CloseUserCalibration.
  state.calibrationOpen = true;
  ToTextScreen(state);
  screen.viewPrint(1, 25);

  // 300 A/m, every key cleared (F9's "Kill" has no action in these programs).
  state.previousField = state.currentField;
  state.currentField = kCalibrationField;
  if (!SetField(state).confirmed) {
    // The bridge kept its field: a calibration there would be taken for 300 A/m.
    state.currentField = state.previousField;
    BackToRunScreen();
  }
  ClearSoftKeys(state);
  screen.setKeyLabel(9, " Kill ");
  screen.clearScreen();

  // The standard into the coil.
  screen.locate(1, 1);
  screen.print("Calibration : " + platform::FormatUsing("### A/m", std::trunc(state.currentField)));
  screen.newline();
  core::PrintLines(pc, {"", "->  Insert calibration standard", "",
                        "    Press <SPACE> bar if you are ready to continue"});
  while (core::WaitAnyKey(pc, state.profile.console).ascii != ' ') {
  }

  // The OLD, MEAS and NEW lines.
  screen.clearWindow();
  screen.locate(5, 20);
  screen.print("CALIBRATION : ");
  screen.newline();
  screen.newline();
  const int headRow = screen.row();
  screen.locate(headRow, 32);
  screen.print("Bulk");
  screen.locate(headRow, 49);
  screen.print("Gain");
  screen.newline();
  screen.newline();

  const float standard = ReadRunSetting(state, &TemperatureSettings::etal);
  // g, the gain of step 18 in the settings file
  const float tableGain = ReadRunSetting(state, &TemperatureSettings::gain);
  state.table[kStep].bulkGain = tableGain;
  const core::BulkGainCalibration calibration =
      core::CalibrateBulkGain(state, standard, tableGain, [&state] {
        ExchangeCommand(state, Command::kAutoRange);
        return MeasureStandard(state);
      });
  const float newGain = calibration.gain;
  core::PrintLines(pc, {"", "", ""});

  // Saved, or the warning; a table spread from the new gain over fields that would
  // make it unreadable is not offered for saving.
  core::CalibrationTable saved = state.table;
  saved[kStep].bulkGain = newGain;
  saved[kStep].flag = 'U';
  if (calibration.allWithinTolerance && core::TableCanBeSaved(state, UserCalibratedTable(saved))) {
    screen.color(core::kOutsideColour, 0);
    screen.print("--> Do not forget to remove calibration standard ! ");
    screen.newline();
    screen.newline();
    screen.color(7, 0);
    core::WaitForEnter(state, "--> Press <CR> to save calibration data");
    state.table[kStep].bulkGain = newGain;
    state.table[kStep].flag = 'U';
    // The table first: a table the disk refuses keeps the old gain record with it.
    WriteCalibrationTable(state, Furnace(state) ? "HX-3 USER CALIBRATION" : "HX-L USER CALIBRATION",
                          newGain);
  } else if (!calibration.allWithinTolerance) {
    core::ShowSuspiciousCalibration(state);
  }

  // The field as it was, the settings and the table as the files hold them.
  state.currentField = state.previousField;
  SetField(state);
  CloseUserCalibration(state);
  ExchangeCommand(state, Command::kAutoRange);
  screen.clearWindow();
  BackToRunScreen();
}

}  // namespace therv_cryval
