// qmb-seed PROGRAM DIR [--sim SIM.json]
//   Writes the default files of a fresh working directory for PROGRAM, with the instrument
//   constants of the simulated bridge the configuration describes.
// qmb-seed --executable PROGRAM
//   Prints where PROGRAM's executable is, relative to the build directory.
// qmb-seed --simulator PROGRAM
//   Prints the simulator configuration PROGRAM runs against by default (nothing: the defaults).

#include <iostream>
#include <string>

#include "session/programs.h"
#include "session/rig/program_rig.h"
#include "simulator/config.h"

int main(int argc, char** argv) {
  const std::string usage =
      "usage: qmb-seed PROGRAM DIR [--sim SIM.json]\n"
      "       qmb-seed --executable PROGRAM\n"
      "       qmb-seed --simulator PROGRAM\n"
      "  PROGRAM   one of: " +
      session::ProgramNames() + "\n";
  if (argc == 3 &&
      (std::string(argv[1]) == "--executable" || std::string(argv[1]) == "--simulator")) {
    const core::ProgramDescriptor* program = session::ProgramNamed(argv[2]);
    if (program == nullptr) {
      std::cerr << "qmb-seed: unknown program \"" << argv[2] << "\"\n" << usage;
      return 2;
    }
    if (std::string(argv[1]) == "--executable") {
      std::cout << program->executable << "\n";
    } else if (!session::SimulatorSetup(*program).empty()) {
      std::cout << session::SimulatorSetup(*program) << "\n";
    }
    return 0;
  }
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--sim")) {
    std::cerr << usage;
    return 2;
  }
  const core::ProgramDescriptor* program = session::ProgramNamed(argv[1]);
  if (program == nullptr) {
    std::cerr << "qmb-seed: unknown program \"" << argv[1] << "\"\n" << usage;
    return 2;
  }
  try {
    simulator::Config config =
        argc == 5 ? simulator::LoadConfigFile(argv[4]) : session::DefaultSimulatorConfig(*program);
    session::SeedDirectory(*program, argv[2], config);
  } catch (const std::exception& e) {
    std::cerr << "qmb-seed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
