#include "posim/calibration.h"

#include <cmath>

#include "anisotropy/calibration_steps.h"
#include "core/calibration.h"
#include "core/calibration_file.h"
#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/field_control.h"
#include "core/program_ends.h"
#include "core/screens.h"
#include "core/settings.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"
#include "platform/control.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"
#include "posim/exchange.h"
#include "posim/settings.h"

namespace posim {

using measurement::Command;
using measurement::FormatEngineering;

namespace {

constexpr int kCalibrationChannel = 7;
constexpr float kReferenceField = 300;
constexpr std::string_view kGainReportFile = "CALQMB4M.gnb";

constexpr std::string_view kPulledOut = "... Pull out it after second (shorter) beep";
constexpr std::string_view kReady = "    Press <SPACE> bar if you are ready to continue";
constexpr std::string_view kAllFields = "Measurement is repeated 21 times for all Fields";
constexpr std::string_view kAllFieldsLine = "-----------------------------------------------";

// The standard's bulk reading with gain 1 (the caller has set it) and no holder correction (a
// reading is never corrected by the holder before it is taken): "R", then "B" until a block of
// its own brings a valid reading.
float MeasureStandard(PosimState& state) {
  SendCommandAndWait(state, Command::kAutoRange);
  return MeasureBulkUntilValid(state).bulk.value;
}

anisotropy::BulkReading MeasureHolderReading(PosimState& state) {
  const core::ExchangeResult block = MeasureBulkUntilValid(state);
  return {block.bulk.value, block.bulk.drift};
}

}  // namespace

const InsertionPrompt kCalibrationPrompt = {
    "Calibration in current Field",
    "----------------------------",
    "",
    "->  Insert calibration standard after first (longer) beep",
    kPulledOut,
    "",
    kReady};
const InsertionPrompt kHolderPrompt = {"HOLDER measurement is repeated 3 times",
                                       "--------------------------------------",
                                       "",
                                       "->  Insert empty holder after first (longer) beep",
                                       kPulledOut,
                                       "",
                                       kReady};
const InsertionPrompt kFactoryPrompt = {
    kAllFields, kAllFieldsLine,
    "",         "->  Insert calibration standard after first (longer) beep",
    kPulledOut, "",
    kReady};
const InsertionPrompt kCurvePrompt = {
    kAllFields, kAllFieldsLine, "", "->  Insert specimen after first (longer) beep", kPulledOut,
    "",         kReady};

std::string FactoryGainRowLine(const core::CalibrationRow& row, float approximateField,
                               float ratio) {
  return platform::FormatUsing("###  ####.#  ####.#  ###.#####", row.potentiometer,
                               approximateField, row.field, ratio) +
         " " + row.flag;
}

void WriteCalibrationTable(PosimState& state, std::string_view title,
                           const anisotropy::StepValues* factoryRatios) {
  platform::Pc& pc = state.pc;
  platform::Files& files = pc.files();
  // A table the next start could not read is not written, and nor are the record and the report.
  if (const int step = core::FirstRowNotReadBack(state.table, core::GainColumns::kOne)) {
    core::ShowTableNotWritten(state, state.table, step);
    platform::Abandon(state.profile.mainScreen);
  }
  try {
    core::WriteCalibrationFile(
        files, kCalibrationChannel, state.profile.calibrationFile,
        core::CalibrationTitleLine(title, state.currentField, pc.clock().dateText(),
                                   pc.clock().timeText()),
        state.table, core::GainColumns::kOne);
  } catch (const platform::FileError& e) {
    core::ReportWriteError(state, state.profile.calibrationFile, e);
  }
  WriteSetting(state, &PosimSettings::gain, state.table[core::kReferenceStep].bulkGain);
  if (factoryRatios == nullptr) return;
  try {
    files.close(kCalibrationChannel);
    files.replaceWhole(kCalibrationChannel, kGainReportFile, [&] {
      for (int k = 1; k <= core::kFieldSteps; ++k) {
        files.writeLine(
            kCalibrationChannel,
            FactoryGainRowLine(state.table[k], state.approximateField[k], (*factoryRatios)[k]));
      }
    });
  } catch (const platform::FileError& e) {
    core::ReportWriteError(state, kGainReportFile, e);
  }
}

void EditCalibrationStandard(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  core::ClearSoftKeys(pc, state.profile.console);
  screen.clearWindow();
  std::string label;
  float standard = ReadSetting(state, &PosimSettings::standard, &label);
  screen.print(label);
  screen.locate(7, 1);
  screen.print("Etalon");
  screen.locate(7, 36);
  screen.print("Susc.");
  screen.locate(9, 30);
  screen.print(FormatEngineering(standard, 4));
  screen.locate(11, 1);
  if (!core::AskAnyChanges(state)) {
    screen.clearWindow();
    return;
  }
  screen.locate(screen.row() - 1, 29);
  standard = platform::InputNumber(pc, "");
  screen.newline();
  screen.locate(screen.row(), 30);
  screen.print(FormatEngineering(standard, 4));

  // The standard and the holder first: they are what the change is about. The table goes back
  // with every gain and flag as it was (a new standard marks no step as not calibrated).
  WriteSetting(state, &PosimSettings::standard, standard);
  state.standard = standard;
  state.lib.bulkGain = 1;
  state.holder = 0;
  WriteSetting(state, &PosimSettings::holder, 0);
  WriteCalibrationTable(state, "CALIBRATION STANDARD CHANGED");
  core::Pause(pc, 2);
  screen.clearWindow();
}

void CloseUserCalibration(PosimState& state) {
  if (!state.calibrationOpen) return;
  LoadSettings(state);
  state.calibrationOpen = false;
}

void RunUserCalibration(PosimState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  core::HoldSoftKeysButKill(state);
  // From here the gain and the flag in memory may be the calibration's: every way out of it goes
  // through CloseUserCalibration.
  state.calibrationOpen = true;
  screen.clearWindow();
  anisotropy::ShowInsertionPrompt(state, kCalibrationPrompt);

  screen.clearWindow();
  screen.locate(5, 20);
  screen.print("CALIBRATION : " + pc.clock().dateText() + "  " + pc.clock().timeText());
  screen.locate(8, 32);
  screen.print("Bulk");
  screen.locate(8, 49);
  screen.print("Gain");
  screen.locate(10, 1);

  // The old calibration: the standard and step 18's gain as the settings file holds them.
  const float standard = ReadSetting(state, &PosimSettings::standard);
  state.table[core::kReferenceStep].bulkGain = ReadSetting(state, &PosimSettings::gain);
  const float tableGain = state.table[state.fieldStep].bulkGain;
  state.lastBulk.value = standard;
  const core::BulkGainCalibration calibration = core::CalibrateBulkGain(
      state, standard, tableGain, [&state] { return MeasureStandard(state); });
  screen.newline();
  screen.newline();
  screen.newline();

  // Nothing that is not a number is ever stored, whatever the tests made of it; nor a table the
  // next start could not read.
  core::CalibrationTable saved = state.table;
  saved[state.fieldStep].bulkGain = calibration.gain;
  saved[state.fieldStep].flag = 'U';
  const bool passed = calibration.allWithinTolerance && std::isfinite(calibration.gain);
  if (passed && core::TableCanBeSaved(state, saved)) {
    core::WaitForEnter(state, "--> Press <CR> to save calibration data");
    core::CalibrationRow& step = state.table[state.fieldStep];
    step.bulkGain = calibration.gain;
    step.flag = 'U';
    // Only this step changes; "GAIN" is step 18's gain, new only when this step is 18.
    WriteCalibrationTable(state, "USER CALIBRATION");
  } else if (!passed) {
    core::ShowSuspiciousCalibration(state);
  }
  // The gain in use and the rated flag as the files hold them.
  CloseUserCalibration(state);
  SendCommandAndWait(state, Command::kAutoRange);
  screen.clearWindow();
}

void MeasureHolder(PosimState& state) {
  platform::Screen& screen = state.pc.screen();
  // The keys first, also for the refusal: no other job may start inside its alarm and pause
  // nor inside the field command's exchange.
  core::HoldSoftKeysButKill(state);
  core::CheckFieldCalibrated(state);
  state.previousField = state.currentField;
  state.currentField = kReferenceField;
  core::SetField(state);
  screen.clearWindow();
  screen.locate(4, 1);
  anisotropy::ShowInsertionPrompt(state, kHolderPrompt);

  screen.clearWindow();
  const float old = ReadSetting(state, &PosimSettings::holder);
  state.lastBulk.value = old;
  const anisotropy::HolderRemeasurement measured =
      anisotropy::RemeasureHolderBulk(state, old, [&state] { return MeasureHolderReading(state); });
  const float holder = measured.mean.value;
  screen.locate(19, 1);
  bool save = true;
  if (!measured.withinLimits) {
    save = anisotropy::AskSaveSuspiciousData(state, "Holder data are suspicious !");
  } else {
    screen.locate(23, 1);
    core::WaitForEnter(state, "--> Press <CR> to save the data and complete this routine ");
  }
  // What is not a number is never stored: the old value stays. The settings reloaded below make
  // the one stored the holder in memory.
  if (save && std::isfinite(holder)) WriteSetting(state, &PosimSettings::holder, holder);
  state.currentField = state.previousField;
  core::SetField(state);
  LoadSettings(state);
  screen.clearWindow();
  SendCommandAndWait(state, Command::kAutoRange);
}

}  // namespace posim
