/*
 * Loads the calibration table into the program core and stops a measurement whose field step or
 * holder value fails its check. Both checks leave through the same refusal, which does not return
 * to them.
 */
#include "core/calibration.h"

#include <string>

#include "core/console.h"
#include "core/program_ends.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/control.h"

namespace core {

namespace {
constexpr int kCalibrationChannel = 7;
}

void ReadCalibrationTable(ProgramCore& core, float standard) {
  // The reader can leave its table partly overwritten when it fails, so it fills a copy. Row
  // fields it does not read, such as khCurveValue, keep their present values through that copy.
  CalibrationTable table = core.table;
  if (!ReadCalibrationFile(core.pc.files(), kCalibrationChannel, core.profile.calibrationFile,
                           core.profile.gainColumns, standard, table)) {
    AbortFileDamaged(core, core.profile.calibrationFile);
  }
  core.table = table;
}

void RefuseMeasurement(ProgramCore& core, std::initializer_list<std::string_view> lines) {
  platform::Screen& screen = core.pc.screen();
  screen.clearWindow();
  screen.locate(3, 1);
  for (std::string_view line : lines) {
    screen.print(line);
    screen.newline();
  }
  SoundAlarm(core.pc);
  Pause(core.pc, 3);
  platform::Abandon(core.profile.auxScreen);
}

void CheckFieldCalibrated(ProgramCore& core) {
  // Flags "F" and "U" both pass. Step 0 would be refused too, as the unused element keeps its
  // default "N".
  if (core.table[core.fieldStep].flag == 'N') {
    RefuseMeasurement(core, {"W A R N I N G   !  ", "", "Execute CALIBRATION before measurement"});
  }
}

void CheckHolderPlausible(ProgramCore& core, float holder) {
  if (!HolderWithinLimits(holder, core.profile.calibration)) {
    const std::string text = "The current holder susceptibility " +
                             measurement::FormatEngineering(holder, 4) + " is suspicious";
    RefuseMeasurement(core,
                      {"W A R N I N G   !  ", "", text, "", "Execute HOLDER before measurement"});
  }
}

}  // namespace core
