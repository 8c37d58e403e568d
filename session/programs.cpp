#include "session/programs.h"

#include <array>

#include "manual_position/posim.h"
#include "rotator/romis12.h"

namespace session {

std::span<const core::ProgramDescriptor* const> Programs() {
  static const std::array<const core::ProgramDescriptor*, 2> programs = {
      &rotator::RomisDescriptor(), &posim::PosimDescriptor()};
  return programs;
}

const core::ProgramDescriptor* ProgramNamed(std::string_view name) {
  for (const core::ProgramDescriptor* p : Programs()) {
    if (p->name == name) return p;
  }
  return nullptr;
}

std::string ProgramNames() {
  std::string names;
  for (const core::ProgramDescriptor* p : Programs()) {
    if (!names.empty()) names += ", ";
    names += p->name;
  }
  return names;
}

}  // namespace session
