/*
 * Runs the shared temperature program with CRYVAL's profile, and hands out one static descriptor,
 * so a reference to it stays valid until exit.
 */
#include "therv_cryval/cryval7.h"

#include "therv_cryval/program.h"
#include "therv_cryval/seed.h"

namespace therv_cryval {

int Cryval7(platform::Pc& pc) {
  return RunTemperatureProgram(pc, CryvalProfile());
}

const core::ProgramDescriptor& CryvalDescriptor() {
  static const core::ProgramDescriptor descriptor = {"CRYVAL", "therv_cryval/cryval", &Cryval7,
                                                     &SeedCryvalDirectory};
  return descriptor;
}

}  // namespace therv_cryval
