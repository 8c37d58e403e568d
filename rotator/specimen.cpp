#include "rotator/specimen.h"

namespace rotator {

// The evaluation is not part of this program yet: the key returns to the main screen's loop.
void EnterSpecimen(RomisState&) {}

}  // namespace rotator
