/*
 * Moves the instrument's constants between the settings records, the calibration file and the
 * shared state. Loading reads the records first, because the calibration read needs one of them,
 * and then picks the gains of the current field step. Saving spreads the reference step's gains
 * over the field steps and writes the calibration file and its matching records together. A
 * FileError while the records are loaded, or a calibration file that cannot be read, ends in
 * AbortMissingFile, which does not return.
 */
#include "rotator/settings.h"

#include <numbers>

#include "measurement_library/tzani12/settings_records.h"
#include "platform/basic_text.h"
#include "platform/line_input.h"
#include "platform/runtime_error.h"
#include "rotator/console.h"
#include "rotator/startup.h"

namespace rotator {

namespace {

constexpr float kDegreesPerRadian = static_cast<float>(180.0 / std::numbers::pi);

float ReadRecord(RomisState& state, std::int16_t record) {
  float value = 0;
  std::string label;
  measurement::ReadSettingsRecord(state.lib, record, value, label);
  return value;
}

}  // namespace

void LoadSettings(RomisState& state) {
  try {
    state.etalb = ReadRecord(state, 2);
    state.table[kReferenceStep].bulkGain = ReadRecord(state, 3);
    state.etala = ReadRecord(state, 4);
    // Half the span between the two values: 10 and 4 give 3. Both records must have been read by
    // now.
    state.standardAmplitude = (state.etalb - state.etala) / 2;
    state.table[kReferenceStep].anisotropyGain = ReadRecord(state, 5);
    // The record's degrees become radians: 90 / 57.2958 is about 1.5708. WriteCalibrationTable
    // multiplies by the same factor, so the two must change together.
    state.delta = ReadRecord(state, 6) / kDegreesPerRadian;
    state.holder = ReadRecord(state, 7);
    state.holderC = ReadRecord(state, 8);
    state.holderS = ReadRecord(state, 9);
    state.actualVolume = ReadRecord(state, 10);
    state.lib.scaleBase = ReadRecord(state, 11);
  } catch (const platform::FileError&) {
    // Not a crash in the middle of a screen: the operator learns which file to look at.
    state.pc.screen().clearWindow();
    state.pc.screen().print(std::string("####  MISSING OR DAMAGED FILE  ") + kRomisSettingsFile);
    state.pc.screen().newline();
    AbortMissingFile(state);
  }
  // Needs etalb from record 2, and must come before the two gains below, which are taken from the
  // table it replaces.
  ReadCalibrationTable(state);
  state.lib.bulkGain = state.table[state.fieldStep].bulkGain;
  state.anisotropyGain = state.table[state.fieldStep].anisotropyGain;
}

void ReadCalibrationTable(RomisState& state) {
  // The read works on a copy that starts with the reference gains just loaded, so the shared table
  // is replaced only when the whole read succeeds.
  CalibrationTable table = state.table;
  if (!ReadCalibrationFile(state.pc.files(), kCalibrationChannel, kRomisCalibrationFile,
                           GainColumns::kTwo, state.etalb, table)) {
    AbortDamagedCalibrationFile(state);
  }
  state.table = table;
}

void AbortDamagedCalibrationFile(RomisState& state) {
  state.pc.screen().clearWindow();
  state.pc.screen().print(std::string("####  MISSING OR DAMAGED FILE  ") + kRomisCalibrationFile);
  state.pc.screen().newline();
  AbortMissingFile(state);
}

void WriteCalibrationTable(RomisState& state) {
  platform::Pc& pc = state.pc;
  // Refers to the table in memory, not to the copy, so the reference gains stay unchanged while
  // the rows are scaled.
  const CalibrationRow& reference = state.table[kReferenceStep];
  CalibrationTable written = state.table;
  for (int i = 1; i <= kFieldSteps; ++i) {
    CalibrationRow& row = written[i];
    if (state.factoryMode == 0) {
      // The gain falls as the field rises: a reference gain of 2 gives 4 at field 150 and 1 at
      // 600. With factoryMode other than 0, the row keeps its own bulk gain and flag.
      row.bulkGain = reference.bulkGain * 300 / row.field;
      state.table[i].flag = reference.flag;
      row.flag = reference.flag;
    }
    row.anisotropyGain = reference.anisotropyGain * 300 / row.field;
  }
  WriteCalibrationFile(pc.files(), kCalibrationChannel, kRomisCalibrationFile,
                       CalibrationTitleLine(state.calibrationTitle, state.currentField,
                                            pc.clock().dateText(), pc.clock().timeText()),
                       written, GainColumns::kTwo);
  measurement::WriteSettingsRecord(state.lib, 3, reference.bulkGain, "GAINB");
  measurement::WriteSettingsRecord(state.lib, 5, reference.anisotropyGain, "GAINA");
  measurement::WriteSettingsRecord(state.lib, 6, state.delta * kDegreesPerRadian, "DELTA");
  pc.screen().locate(22, 52);
  pc.screen().print("** Calibration data saved");
  Pause(pc, 2);
}

void EditActualVolume(RomisState& state) {
  platform::Pc& pc = state.pc;
  platform::Screen& screen = pc.screen();
  ClearSoftKeys(pc);
  screen.clearWindow();
  // Read afresh, so the stored value replaces the one in the state even when the answer is not Y.
  state.actualVolume = ReadRecord(state, 10);
  screen.locate(5, 1);
  screen.newline();
  screen.newline();
  screen.print("Actual volume");
  screen.tab(31);
  screen.print("ccm");
  screen.newline();
  screen.newline();
  screen.tab(30);
  screen.print(platform::FormatUsing("##.##", state.actualVolume));
  screen.newline();
  screen.newline();
  screen.print("Any changes [Y/N] ");
  state.answerText = AskYesNo(pc);
  if (state.answerText == "Y") {
    const int answerRow = screen.row() - 1;
    // The volume divides every result: a volume of 0 or below is asked again.
    float volume = 0;
    do {
      screen.locate(answerRow, 28);
      // Blanks columns 28 to 80, so a rejected entry does not show behind the next one.
      screen.print(std::string(80 - 27, ' '));
      screen.locate(answerRow, 28);
      volume = platform::InputNumber(pc, "");
    } while (volume <= 0);
    state.actualVolume = volume;
    screen.tab(30);
    screen.print(platform::FormatUsing("##.##", state.actualVolume));
    screen.newline();
    measurement::WriteSettingsRecord(state.lib, 10, state.actualVolume, "ACT VOL");
    Pause(pc, 1);
  }
  screen.clearWindow();
}

}  // namespace rotator
