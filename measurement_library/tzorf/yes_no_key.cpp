#include "measurement_library/tzorf/yes_no_key.h"

namespace measurement {

bool ReadYesNoKey(platform::Pc& pc) {
  const platform::KeyEvent key = pc.waitKey();
  // Only the letter itself: Ctrl+Y and Alt+Y carry other codes and are "N" like any other key.
  const bool yes = !key.extended() && (key.ascii == 'y' || key.ascii == 'Y');
  pc.screen().print(yes ? "Y" : "N");
  pc.screen().newline();
  return yes;
}

}  // namespace measurement
