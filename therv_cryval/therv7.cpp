/*
 * Runs the shared temperature program under the THERV profile and publishes its entry point and
 * directory seeder.
 */
#include "therv_cryval/therv7.h"

#include "therv_cryval/program.h"
#include "therv_cryval/seed.h"

namespace therv_cryval {

int Therv7(platform::Pc& pc) {
  return RunTemperatureProgram(pc, ThervProfile());
}

const core::ProgramDescriptor& ThervDescriptor() {
  // Built once on first call; the returned reference outlives every rig.
  static const core::ProgramDescriptor descriptor = {"THERV", "therv_cryval/therv", &Therv7,
                                                     &SeedThervDirectory};
  return descriptor;
}

}  // namespace therv_cryval
