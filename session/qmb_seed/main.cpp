// qmb-seed PROGRAM DIR [--sim SIM.json]
// Writes the default files of a fresh working directory for PROGRAM (ROMIS), with the
// instrument constants of the simulated bridge the configuration describes.

#include <iostream>
#include <string>

#include "session/seed.h"
#include "simulator/config.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--sim")) {
    std::cerr << "usage: qmb-seed ROMIS DIR [--sim SIM.json]\n";
    return 2;
  }
  if (std::string(argv[1]) != "ROMIS") {
    std::cerr << "qmb-seed: unknown program \"" << argv[1] << "\" (known: ROMIS)\n";
    return 2;
  }
  try {
    simulator::Config config;
    if (argc == 5) config = simulator::LoadConfigFile(argv[4]);
    session::SeedRomisDirectory(argv[2], config, QMB_HELP_FILE);
  } catch (const std::exception& e) {
    std::cerr << "qmb-seed: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
