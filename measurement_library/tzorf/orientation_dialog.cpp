#include "measurement_library/tzorf/orientation_dialog.h"

#include <string>

#include "measurement_library/tzorf/pafa.h"
#include "measurement_library/tzorf/yes_no_key.h"
#include "platform/basic_text.h"
#include "platform/line_input.h"

namespace measurement {

namespace {

constexpr int kAskedParameters = 4;  // P1 to P4; P5 and P6 are never asked
constexpr int kParameterColumn = 20;

std::string ParameterLabel(int i) {
  return "P" + std::to_string(i);
}

void ShowOrientationParameters(platform::Screen& screen, const Vector& p) {
  screen.clearWindow();
  screen.newline();
  screen.newline();
  screen.print("Orientation parameters");
  screen.newline();
  screen.newline();
  for (int i = 1; i <= kAskedParameters; ++i) {
    screen.tab(kParameterColumn);
    screen.print(ParameterLabel(i) + " =" + platform::FormatUsing("###", p(i)));
    screen.newline();
  }
  screen.newline();
}

// There is no way out of the questions but four allowed values.
void AskOrientationParameters(Library& lib, Vector& p) {
  platform::Screen& screen = lib.pc.screen();
  screen.locate(15, 1);
  screen.print("Set orientation parameters");
  screen.newline();
  screen.newline();
  for (int i = 1; i <= kAskedParameters; ++i) {
    for (;;) {
      screen.tab(kParameterColumn);
      screen.print(ParameterLabel(i));
      const float value = platform::InputNumber(lib.pc, "  ");
      if (IsAllowedOrientationParameter(i, value)) {
        p(i) = value;
        break;
      }
      lib.pc.speaker().beep();
      screen.print("Illegal parameter");
      screen.newline();
    }
  }
}

void LeaveCleared(platform::Screen& screen) {
  screen.clearWindow();
  screen.locate(3, 1);
}

}  // namespace

bool IsAllowedOrientationParameter(int index, float value) {
  if (index == 1 || index == 3) return value == 3 || value == 6 || value == 9 || value == 12;
  if (index == 2 || index == 4) return value == 0 || value == 90;
  return false;
}

void EditOrientationParameters(Library& lib, Vector& p, std::int16_t mode) {
  platform::Screen& screen = lib.pc.screen();
  screen.clearWindow();
  bool valid = PafaRecordHoldsMarker(lib, kPafaParametersMarkerRecord);
  if ((mode == 10 || mode == kOrientationLoadMode) && valid) {
    LoadOrientationParameters(lib, p);
    screen.locate(3, 1);
    return;
  }
  if (p.lower() != 1 || p.size() != kOrientationParameterCount) {
    p = Vector(kOrientationParameterCount);
  }
  for (;;) {
    if (valid) {
      LoadOrientationParameters(lib, p);
      ShowOrientationParameters(screen, p);
      screen.newline();
      screen.print("Any changes [Y/N] ? ");
      if (!ReadYesNoKey(lib.pc)) {
        screen.newline();
        screen.print("Parameters saved");
        screen.newline();
        LeaveCleared(screen);
        return;
      }
    }
    // P5 and P6 are written back as the file holds them. Without the marker (a file a lab wrote
    // by hand, or one whose first line was cut) the caller's array holds nothing of the file,
    // and saving it would zero a nominal volume the file does hold.
    p(5) = ReadPafaNumber(lib, 5);
    p(6) = ReadPafaNumber(lib, 6);
    AskOrientationParameters(lib, p);
    screen.newline();
    if (mode < kOrientationLoadMode) {
      p(5) = 0;
      p(6) = 0;
    }
    SaveOrientationParameters(lib, p);
    valid = true;  // record 7 now holds the marker: the new values are shown and asked about
  }
}

}  // namespace measurement
