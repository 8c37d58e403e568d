#pragma once
// The PC of tests and scripted sessions: virtual clock (starting when and where the caller says),
// the headless display with its key script, a recording speaker, the printer into a file or into
// memory, the program's files in a given directory, and a serial line the caller provides (the
// in-process simulator, typically).

#include <functional>
#include <memory>
#include <string>

#include "platform/display/headless/headless_display.h"
#include "platform/files.h"
#include "platform/pc.h"
#include "platform/printer.h"
#include "platform/speaker.h"

namespace platform {

// Keeps the printer's bytes.
class MemoryPrinter : public Printer {
 public:
  const std::string& bytes() const { return bytes_; }

 protected:
  void emit(std::string_view bytes) override { bytes_.append(bytes); }

 private:
  std::string bytes_;
};

class HeadlessMachine {
 public:
  using SerialOpener = std::function<std::unique_ptr<SerialPort>(Clock& clock, int portNumber)>;

  struct Options {
    double startSecondsSinceMidnight = 9 * 3600.0;
    int year = 2026;
    int month = 1;
    int day = 15;
    std::string directory = ".";  // the program's current directory
    std::string printerFile;      // empty: the printed bytes stay in memory (printed())
    SerialOpener openSerial;      // none: opening COMn fails as on a PC without the port
  };

  HeadlessMachine();
  explicit HeadlessMachine(Options options);

  Pc& pc() { return pc_; }
  VirtualClock& clock() { return clock_; }
  HeadlessDisplay& display() { return display_; }
  ScheduledKeys& keys() { return display_.keys(); }
  RecordingSpeaker& speaker() { return speaker_; }
  Files& files() { return files_; }
  Printer& printer() { return *printer_; }
  // What went to the printer, when it prints into memory.
  std::string printed() const;

 private:
  VirtualClock clock_;
  Files files_;
  RecordingSpeaker speaker_;
  std::unique_ptr<Printer> printer_;
  MemoryPrinter* memoryPrinter_ = nullptr;
  SerialOpener openSerial_;
  Pc pc_;
  HeadlessDisplay display_;
};

// A serial opener that connects every COMn to `device` through the machine's clock.
HeadlessMachine::SerialOpener SimulatedSerial(SerialDevice& device);

}  // namespace platform
