/*
 * Joins the real clock, files, speaker, system printer and serial devices into a Pc, then opens
 * the SDL window on it.
 */
#include "platform/display/sdl/real_machine.h"

#include "platform/serial.h"

namespace platform {

RealMachine::RealMachine() : RealMachine(Options{}) {}

// Only the title is passed on; window size and font path keep SdlDisplay's defaults.
SdlDisplay::Options RealMachine::DisplayOptions(const Options& options) {
  SdlDisplay::Options display;
  display.title = options.title;
  return display;
}

RealMachine::RealMachine(Options options)
    : files_(options.directory),
      printer_(MakeSystemPrinter()),
      pc_(clock_, files_, speaker_, *printer_,
          [](int n) { return std::make_unique<PosixSerialPort>(SerialDevicePath(n)); }),
      display_(pc_, DisplayOptions(options)) {}

}  // namespace platform
