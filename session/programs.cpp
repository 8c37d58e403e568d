/*
 * Holds one fixed list of program descriptors, which the lookup by name and the list of names
 * walk, and picks the simulator configuration for a given descriptor.
 */
#include "session/programs.h"

#include <array>

#include "posim/posim.h"
#include "romis/romis12.h"
#include "therv_cryval/cryval7.h"
#include "therv_cryval/therv7.h"

namespace session {

std::span<const core::ProgramDescriptor* const> Programs() {
  // Built on the first call and kept for the run, so the returned span stays valid. The size must
  // match the entries: a larger one would leave null pointers that the loops dereference.
  static const std::array<const core::ProgramDescriptor*, 4> programs = {
      &romis::RomisDescriptor(), &posim::PosimDescriptor(), &therv_cryval::ThervDescriptor(),
      &therv_cryval::CryvalDescriptor()};
  return programs;
}

const core::ProgramDescriptor* ProgramNamed(std::string_view name) {
  for (const core::ProgramDescriptor* p : Programs()) {
    if (p->name == name) return p;
  }
  return nullptr;
}

std::string_view SimulatorSetup(const core::ProgramDescriptor& program) {
  // What a program's instrument needs of the simulator beyond its defaults.
  if (&program == &therv_cryval::CryvalDescriptor()) return therv_cryval::kCryvalSimulatorSetup;
  return {};
}

simulator::Config DefaultSimulatorConfig(const core::ProgramDescriptor& program) {
  const std::string_view setup = SimulatorSetup(program);
  return setup.empty() ? simulator::Config{} : simulator::ParseConfig(setup);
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
