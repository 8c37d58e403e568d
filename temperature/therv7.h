#pragma once
// THERV: susceptibility against temperature with the HX-3 furnace.

#include "core/descriptor.h"
#include "platform/pc.h"

namespace temperature {

int Therv7(platform::Pc& pc);
const core::ProgramDescriptor& ThervDescriptor();

}  // namespace temperature
