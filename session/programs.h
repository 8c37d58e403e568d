#pragma once
// The programs the tools know, by their descriptors.

#include <span>
#include <string>
#include <string_view>

#include "core/descriptor.h"
#include "simulator/config.h"

namespace session {

std::span<const core::ProgramDescriptor* const> Programs();
// The program of that name, or nullptr.
const core::ProgramDescriptor* ProgramNamed(std::string_view name);
// "ROMIS" or "ROMIS, POSIM", for messages.
std::string ProgramNames();
// The simulator's configuration (JSON) the program runs against when none is given: what its
// instrument needs (CRYVAL: a cryostat); empty for the simulator's defaults.
std::string_view SimulatorSetup(const core::ProgramDescriptor& program);
simulator::Config DefaultSimulatorConfig(const core::ProgramDescriptor& program);

}  // namespace session
