#pragma once
// CRYVAL: susceptibility against temperature with the HX-L cryostat, from liquid nitrogen up.

#include "core/descriptor.h"
#include "platform/pc.h"

namespace therv_cryval {

int Cryval7(platform::Pc& pc);
const core::ProgramDescriptor& CryvalDescriptor();
// The simulator's configuration CRYVAL runs against when none is given: a cryostat.
inline constexpr std::string_view kCryvalSimulatorSetup =
    R"({"temperature": {"device": "cryostat"}})";

}  // namespace therv_cryval
