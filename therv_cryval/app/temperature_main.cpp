// THERV or CRYVAL (the build names which, as QMB_PROGRAM) on this machine: its window, the real
// clock, COMn on the serial device SerialDevicePath names. No arguments: the program's
// configuration lives in its settings file.

#include <iostream>
#include <string>

#include "platform/display/sdl/real_machine.h"
#include "therv_cryval/cryval7.h"
#include "therv_cryval/therv7.h"

int main(int argc, char**) {
  const std::string name = QMB_PROGRAM;
  const core::ProgramDescriptor& program =
      name == "CRYVAL" ? therv_cryval::CryvalDescriptor() : therv_cryval::ThervDescriptor();
  if (argc > 1) {
    std::cerr << "The program takes no arguments: the serial port is set in " << name
              << ".SAV (record 1), the\n"
                 "device behind COMn in the environment variable COMn (default /dev/ttyS<n-1>).\n";
    return 2;
  }
  try {
    platform::RealMachine::Options options;
    options.title = name;
    platform::RealMachine machine(options);
    return program.entry(machine.pc());
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
    return 1;
  }
}
