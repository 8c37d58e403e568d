#pragma once
// The PC of real use: the machine's clock, the SDL window and speaker, the system printer (the
// spooler, or the file or device LPT1 names), the program's files in the current directory,
// and COMn on the serial device SerialDevicePath(n) names. A program's main() builds one and
// hands its Pc to the program. Printing is handed over by the program's own end
// (pc.printer().flush()), never by a destructor.

#include <memory>
#include <string>

#include "platform/display/sdl/sdl_display.h"
#include "platform/display/sdl/sdl_speaker.h"
#include "platform/files.h"
#include "platform/pc.h"
#include "platform/printer.h"
#include "platform/termination_signals.h"

namespace platform {

class RealMachine {
 public:
  struct Options {
    std::string title = "QMB-4S";  // the window's title: the program's name
    std::string directory = ".";
  };

  // Throws DisplayError or FontError when the window cannot be opened.
  RealMachine();
  explicit RealMachine(Options options);

  Pc& pc() { return pc_; }
  SdlDisplay& display() { return display_; }

 private:
  static SdlDisplay::Options DisplayOptions(const Options& options);

  RealClock clock_;
  Files files_;
  SdlSpeaker speaker_;
  std::unique_ptr<Printer> printer_;
  Pc pc_;
  SdlDisplay display_;
  TerminationSignals terminationSignals_{pc_};  // SIGTERM, SIGINT, SIGHUP: the program's end
};

}  // namespace platform
