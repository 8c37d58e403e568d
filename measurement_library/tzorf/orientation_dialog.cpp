#include "measurement_library/tzorf/orientation_dialog.h"

namespace measurement {

bool IsAllowedOrientationParameter(int index, float value) {
  if (index == 1 || index == 3) return value == 3 || value == 6 || value == 9 || value == 12;
  if (index == 2 || index == 4) return value == 0 || value == 90;
  return false;
}

}  // namespace measurement
