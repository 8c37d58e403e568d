// ROMIS on this machine: its window, the real clock, COMn on the serial device SerialDevicePath
// names, the printer. No arguments: the program's configuration lives in its settings file.

#include <iostream>

#include "platform/display/sdl/real_machine.h"
#include "romis/romis12.h"

int main(int argc, char**) {
  if (argc > 1) {
    std::cerr << "romis takes no arguments: the serial port is set in ROMIS.SAV (record 1), the\n"
                 "device behind COMn in the environment variable COMn (default /dev/ttyS<n-1>).\n";
    return 2;
  }
  try {
    platform::RealMachine::Options options;
    options.title = "ROMIS";
    platform::RealMachine machine(options);
    return romis::Romis12(machine.pc());
  } catch (const std::exception& e) {
    std::cerr << "romis: " << e.what() << "\n";
    return 1;
  }
}
