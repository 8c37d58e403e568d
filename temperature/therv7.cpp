/*
 * Runs the shared temperature program with the THERV profile and exposes that entry point through
 * a descriptor.
 */
#include "temperature/therv7.h"

#include "temperature/program.h"
#include "temperature/seed.h"

namespace temperature {

int Therv7(platform::Pc& pc) {
  return RunTemperatureProgram(pc, ThervProfile());
}

const core::ProgramDescriptor& ThervDescriptor() {
  // Static storage keeps the returned reference valid after the call.
  static const core::ProgramDescriptor descriptor = {"THERV", "temperature/therv", &Therv7,
                                                     &SeedThervDirectory};
  return descriptor;
}

}  // namespace temperature
