#pragma once
// The programs the tools know, by their descriptors.

#include <span>
#include <string>
#include <string_view>

#include "rotator/core/descriptor.h"

namespace session {

std::span<const core::ProgramDescriptor* const> Programs();
// The program of that name, or nullptr.
const core::ProgramDescriptor* ProgramNamed(std::string_view name);
// "ROMIS" or "ROMIS, POSIM", for messages.
std::string ProgramNames();

}  // namespace session
