/*
 * Every blocking call here ends in a loop that services the machine, tests what it waits for and
 * only then blocks the clock. One service round pumps the serial line, the printer and the
 * registered sources, lets the event traps act, then presents the displays. Pressed keys pass the
 * traps first and reach the type-ahead buffer only if none takes them. Trap handlers thus run
 * inside a wait and may change the state it depends on, such as closing the serial line.
 */
#include "platform/pc.h"

#include <algorithm>

#include "platform/runtime_error.h"

namespace platform {

Pc::Pc(Clock& clock, Files& files, Speaker& speaker, Printer& printer, SerialOpener openSerial)
    : clock_(clock),
      files_(files),
      speaker_(speaker),
      printer_(printer),
      openSerial_(std::move(openSerial)) {}

Pc::~Pc() = default;

// The new port replaces the old one only at the end, so a failed opening leaves the previous line
// in place.
SerialPort& Pc::openSerial(int portNumber) {
  if (!openSerial_) throw FileError(ErrorCode::kDeviceUnavailable, "no serial line here");
  std::unique_ptr<SerialPort> port = openSerial_(portNumber);
  if (!port) throw FileError(ErrorCode::kDeviceUnavailable, "no such serial line");
  port->setArrivalHandler([this] { events_.serialArrived(); });
  serial_ = std::move(port);
  return *serial_;
}

void Pc::closeSerial() {
  serial_.reset();
}

SerialPort& Pc::serial() {
  if (!serial_) throw FileError(ErrorCode::kBadFileNameOrNumber, "serial line not open");
  return *serial_;
}

void Pc::addSource(WakeSource& source) {
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) {
    sources_.push_back(&source);
  }
}

void Pc::removeSource(WakeSource& source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

void Pc::addDisplay(Display& display) {
  addSource(display);
  if (std::find(displays_.begin(), displays_.end(), &display) == displays_.end()) {
    displays_.push_back(&display);
  }
}

void Pc::removeDisplay(Display& display) {
  displays_.erase(std::remove(displays_.begin(), displays_.end(), &display), displays_.end());
  removeSource(display);
}

// Trapped keys are counted too, which is how sleepOrKey notices a press that never reaches the
// buffer.
void Pc::pressKey(const KeyEvent& key) {
  ++keyPresses_;
  if (!events_.offerKey(key)) keyboard_.push(key);
}

std::vector<WakeSource*> Pc::allSources() const {
  std::vector<WakeSource*> all = sources_;
  if (serial_) all.push_back(serial_.get());
  all.push_back(&printer_);
  return all;
}

void Pc::pumpAll() {
  if (serial_) serial_->pump();
  printer_.pump();
  // A source may add or remove sources while it pumps (a script ending, say): walk a copy.
  std::vector<WakeSource*> sources = sources_;
  for (WakeSource* s : sources) {
    // The pointer is looked up before it is used, because a source removed earlier in this round
    // may no longer exist.
    if (std::find(sources_.begin(), sources_.end(), s) != sources_.end()) s->pump();
  }
}

void Pc::service() {
  pumpAll();
  events_.service();
  // After the handlers, so what they wrote is on show while the wait blocks.
  for (Display* d : displays_) d->present(screen_);
}

// The condition is tested before the deadline, so even a deadline already past gets one service
// round and one test.
bool Pc::waitUntil(Instant deadline, const std::function<bool()>& condition) {
  for (;;) {
    service();
    if (condition && condition()) return true;
    if (IsDue(deadline, clock_.now())) return false;
    clock_.block(deadline, allSources());
    ++wakeUps_;
  }
}

// With 10 bytes wanted and 4 waiting, the first round asks the line when 6 more can be there. Once
// that time is due the wait ends, even if fewer came; without an estimate, any growth beyond 4
// ends it.
void Pc::awaitSerialBytes(Instant deadline, std::size_t bytes) {
  SerialPort& line = serial();
  std::optional<Instant> ready;
  std::size_t before = 0;
  for (bool first = true;; first = false) {
    service();
    if (!serial_) return;  // a handler closed the line
    const std::size_t waiting = serial_->waiting();
    const Instant now = clock_.now();
    if (waiting >= bytes || IsDue(deadline, now)) return;
    if (first) {
      before = waiting;
      ready = line.whenBytesCanWait(bytes - waiting, now);
    } else if (waiting > before && (!ready || IsDue(*ready, now))) {
      return;
    } else if (ready && IsDue(*ready, now)) {
      return;
    }
    if (ready && !IsDue(*ready, now)) {
      // The line cannot have them yet: only the other sources wake the wait meanwhile.
      std::vector<WakeSource*> others = allSources();
      others.erase(std::remove(others.begin(), others.end(), serial_.get()), others.end());
      clock_.block(std::min(deadline, *ready), others);
    } else {
      clock_.block(deadline, allSources());
    }
    ++wakeUps_;
  }
}

bool Pc::waitFor(double seconds, const std::function<bool()>& condition) {
  return waitUntil(clock_.now() + seconds, condition);
}

std::optional<std::string> Pc::finishPrinting() {
  if (!printer_.idle()) {
    waitFor(printer_.timeLimit(), [this] { return printer_.idle(); });
    // The wait may have ended on the time limit, so idleness is tested again.
    if (!printer_.idle()) printer_.abandon();
  }
  return printer_.takeFailure();
}

KeyEvent Pc::waitKey() {
  waitUntil(kForever, [this] { return keyboard_.available(); });
  return *keyboard_.read();
}

std::optional<KeyEvent> Pc::inkey() {
  service();
  return keyboard_.read();
}

// Comparing counts means keys already buffered do not cut the sleep short.
bool Pc::sleepOrKey(double seconds) {
  const std::uint64_t pressesBefore = keyPresses_;
  return waitFor(seconds, [&] { return keyPresses_ != pressesBefore; });
}

}  // namespace platform
