/*
 * Assembles a Pc on a virtual clock from the options, then attaches the headless display to it;
 * the printer and serial line depend on what the options supply.
 */
#include "platform/display/headless/headless_machine.h"

namespace platform {

namespace {

std::unique_ptr<Printer> MakePrinter(const std::string& file) {
  if (file.empty()) return std::make_unique<MemoryPrinter>();
  return std::make_unique<FilePrinter>(file);
}

}  // namespace

HeadlessMachine::HeadlessMachine() : HeadlessMachine(Options{}) {}

HeadlessMachine::HeadlessMachine(Options options)
    : clock_(options.startSecondsSinceMidnight, options.year, options.month, options.day),
      files_(options.directory),
      speaker_(clock_),
      printer_(MakePrinter(options.printerFile)),
      memoryPrinter_(dynamic_cast<MemoryPrinter*>(printer_.get())),
      openSerial_(std::move(options.openSerial)),
      pc_(clock_, files_, speaker_, *printer_,
          [this](int n) -> std::unique_ptr<SerialPort> {
            // Without an opener the Pc gets a null port, and its openSerial(n) throws FileError.
            if (!openSerial_) return nullptr;
            return openSerial_(clock_, n);
          }),
      display_(pc_) {}

std::string HeadlessMachine::printed() const {
  // memoryPrinter_ is null when printing goes to a file, so the result is then empty.
  return memoryPrinter_ ? memoryPrinter_->bytes() : std::string();
}

// The opener keeps a reference, so `device` must outlive its use.
HeadlessMachine::SerialOpener SimulatedSerial(SerialDevice& device) {
  return [&device](Clock& clock, int) { return std::make_unique<SimulatedPort>(clock, device); };
}

}  // namespace platform
