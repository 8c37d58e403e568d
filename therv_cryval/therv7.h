#pragma once
// THERV: susceptibility against temperature with the HX-3 furnace.

#include "core/descriptor.h"
#include "platform/pc.h"

namespace therv_cryval {

int Therv7(platform::Pc& pc);
const core::ProgramDescriptor& ThervDescriptor();

}  // namespace therv_cryval
