#pragma once
// THERV: susceptibility against temperature with the HX-3 furnace.

#include "platform/pc.h"
#include "rotator/core/descriptor.h"

namespace temperature {

int Therv7(platform::Pc& pc);
const core::ProgramDescriptor& ThervDescriptor();

}  // namespace temperature
