/*
 * Starts the temperature program with the CRYVAL profile and supplies one static descriptor
 * holding the program's name, directory, entry function and seeding function.
 */
#include "temperature/cryval7.h"

#include "temperature/program.h"
#include "temperature/seed.h"

namespace temperature {

int Cryval7(platform::Pc& pc) {
  return RunTemperatureProgram(pc, CryvalProfile());
}

const core::ProgramDescriptor& CryvalDescriptor() {
  static const core::ProgramDescriptor descriptor = {"CRYVAL", "temperature/cryval", &Cryval7,
                                                     &SeedCryvalDirectory};
  return descriptor;
}

}  // namespace temperature
