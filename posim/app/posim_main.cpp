// POSIM on this machine: its window, the real clock, COMn on the serial device SerialDevicePath
// names, the printer. No arguments: the program's configuration lives in its settings file.

#include <iostream>

#include "platform/display/sdl/real_machine.h"
#include "posim/posim.h"

int main(int argc, char**) {
  if (argc > 1) {
    std::cerr << "posim takes no arguments: the serial port is set in POSIM.SAV (record 1), the\n"
                 "device behind COMn in the environment variable COMn (default /dev/ttyS<n-1>).\n";
    return 2;
  }
  try {
    platform::RealMachine::Options options;
    options.title = "POSIM";
    platform::RealMachine machine(options);
    return posim::Posim(machine.pc());
  } catch (const std::exception& e) {
    std::cerr << "posim: " << e.what() << "\n";
    return 1;
  }
}
