/*
 * Lays out fixed-position screens and key loops around measurements that the caller hands in.
 * RemeasureHolderBulk shows the old holder value, has MeasureHolderSeries take the readings
 * through `measure`, then tests their mean against the profile's limits. Nothing is stored in the
 * program's state here: the means, the verdict and the operator's answer go back to the caller,
 * who decides what follows. Both prompts loop until an accepted key is read.
 */
#include "anisotropy/calibration_steps.h"

#include <array>
#include <cmath>

#include "core/calibration_steps.h"
#include "core/console.h"
#include "core/tolerance.h"
#include "measurement_library/tzmat1/delay.h"
#include "measurement_library/tzmat1/engineering.h"
#include "platform/basic_text.h"

namespace anisotropy {

void ShowInsertionPrompt(core::ProgramCore& core, std::span<const std::string_view> lines) {
  platform::Screen& screen = core.pc.screen();
  for (std::string_view line : lines) {
    screen.print(line);
    screen.newline();
  }
  while (core::WaitAnyKey(core.pc, core.profile.console).ascii != ' ') {
  }
}

bool AskSaveSuspiciousData(core::ProgramCore& core, std::string_view subject) {
  core::ShowWarning(core, subject);
  core::PrintLines(core.pc, {core.profile.calibration.holderAdvice, "",
                             "--> Save the data and complete this routine [y/n] ?"});
  for (;;) {
    core::DropTypedAhead(core);
    const platform::KeyEvent key = core.pc.waitKey();
    // Skipped before `ascii` is looked at, so a function or cursor key cannot pass for an answer.
    if (key.extended()) continue;
    if (key.ascii == 'Y' || key.ascii == 'y') return true;
    if (key.ascii == 'N' || key.ascii == 'n') return false;
  }
}

BulkReading MeasureHolderSeries(core::ProgramCore& core,
                                const std::function<BulkReading()>& measure) {
  constexpr int kReadings = 3;
  platform::Screen& screen = core.pc.screen();
  screen.locate(10, 29);
  screen.print("Susc");
  screen.locate(10, 45);
  screen.print("Error");
  screen.locate(10, 59);
  screen.print("Drift");
  screen.newline();

  std::array<float, kReadings> readings{};
  float readingSum = 0;
  float driftSum = 0;
  for (int i = 1; i <= kReadings; ++i) {
    // Each print below locates its own position first, so it does not matter where `measure`
    // leaves the cursor.
    const BulkReading reading = measure();
    screen.locate(11 + i, 14);
    screen.print(platform::FormatUsing("#", i));
    screen.locate(11 + i, 25);
    screen.print(measurement::FormatEngineering(reading.value, 4));
    screen.locate(11 + i, 57);
    screen.print(measurement::FormatEngineering(reading.drift, 2));
    readingSum += reading.value;
    driftSum += reading.drift;
    // Kept one by one, since the deviations can be worked out only when the mean of the whole
    // series is known.
    readings[static_cast<std::size_t>(i - 1)] = reading.value;
  }
  core.pc.speaker().tone(1000, 2);
  measurement::WaitSeconds(core.lib, 0.5f);
  core.pc.speaker().tone(1000, 2);

  BulkReading mean;
  mean.value = readingSum / kReadings;
  mean.drift = driftSum / kReadings;
  screen.locate(16, 5);
  screen.print("Resulting");
  screen.locate(16, 25);
  screen.print(measurement::FormatEngineering(mean.value, 4));
  screen.locate(16, 57);
  screen.print(measurement::FormatEngineering(mean.drift, 2));

  float squares = 0;
  // A second pass over rows 12 to 14 fills the "Error" column that the first pass had to leave
  // blank.
  for (int i = 1; i <= kReadings; ++i) {
    const float deviation = readings[static_cast<std::size_t>(i - 1)] - mean.value;
    screen.locate(11 + i, 43);
    screen.print(measurement::FormatEngineering(deviation, 2));
    squares += deviation * deviation;
  }
  screen.locate(16, 43);
  // Divided by one less than the count, as the mean comes from the same readings: 1, 2 and 3 give
  // deviations -1, 0 and 1, squares of 2, and a scatter of sqrt(2 / 2) = 1.
  screen.print(measurement::FormatEngineering(std::sqrt(squares / (kReadings - 1)), 2));
  screen.newline();
  screen.showKeyLine(true);
  return mean;
}

HolderRemeasurement RemeasureHolderBulk(core::ProgramCore& core, float oldHolder,
                                        const std::function<BulkReading()>& measure) {
  platform::Screen& screen = core.pc.screen();
  screen.locate(4, 14);
  screen.print("H O L D E R");
  screen.locate(7, 14);
  screen.print("Old value : ");
  screen.locate(7, 26);
  screen.print(measurement::FormatEngineering(oldHolder, 4));
  screen.newline();
  // Taken before the series moves the cursor; only its row is used afterwards.
  const platform::CursorPosition newValue = screen.cursor();

  HolderRemeasurement result;
  result.mean = MeasureHolderSeries(core, measure);
  // Only the mean is judged: a single reading outside the limits passes if the others balance it.
  result.withinLimits = core::HolderWithinLimits(result.mean.value, core.profile.calibration);
  screen.locate(newValue.row, 14);
  screen.print("New value :");
  core::PrintTested(screen, 26, measurement::FormatEngineering(result.mean.value, 4),
                    result.withinLimits);
  return result;
}

}  // namespace anisotropy
