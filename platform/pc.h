#pragma once
// The PC a program runs on: the bundle of services its state record holds a reference to, and
// the one wait primitive every wait in every program goes through.
//
// `waitUntil` services events between polls (keys to traps or the type-ahead buffer, serial
// bytes to the port, latched traps to their handlers, the screen to the display) and blocks in
// between: the real clock in poll(), the virtual clock by jumping to the next thing that can
// happen. Handlers run nested inside it, exactly where the old programs could run them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "platform/speaker.h"

namespace platform {

class Pc {
 public:
  using SerialOpener = std::function<std::unique_ptr<SerialPort>(int portNumber)>;

  Pc(Clock& clock, Files& files, Speaker& speaker, Printer& printer, SerialOpener openSerial);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Clock& clock() { return clock_; }
  Events& events() { return events_; }
  Keyboard& keyboard() { return keyboard_; }
  Screen& screen() { return screen_; }
  // The graphics screen, which shares the monitor with the text screen, and the font toolbox
  // that draws on it.
  Graphics& graphics() { return graphics_; }
  Fonts& fonts() { return fonts_; }
  // What the displays show: the text screen, or in graphics mode the picture with the text
  // over it; the version grows whenever either may have changed.
  MonitorImage monitor() const { return graphics_.monitor(); }
  std::uint64_t monitorVersion() const { return graphics_.monitorVersion(); }
  Files& files() { return files_; }
  Speaker& speaker() { return speaker_; }
  Printer& printer() { return printer_; }

  // Opens COMn; its arrivals feed the byte-arrival trap. Throws FileError when it cannot.
  SerialPort& openSerial(int portNumber);
  void closeSerial();
  // The open serial line; throws FileError (kBadFileNameOrNumber) when none is open.
  SerialPort& serial();
  bool serialOpen() const { return serial_ != nullptr; }

  // Sources the waits service besides the serial line (displays, key scripts).
  void addSource(WakeSource& source);
  void removeSource(WakeSource& source);
  // A display is a source that is also shown the screen after every service pass.
  void addDisplay(Display& display);
  void removeDisplay(Display& display);

  // A key press from a display or a script: to its trap, or into the type-ahead buffer.
  void pressKey(const KeyEvent& key);

  // Services events until `condition` holds (true) or `deadline` has passed (false). Events due
  // exactly at the deadline are still taken in, so a limit of 25 s accepts a byte at 25 s.
  bool waitUntil(Instant deadline, const std::function<bool()>& condition = {});
  // The same with a limit in seconds from now.
  bool waitFor(double seconds, const std::function<bool()>& condition = {});
  // Services events until `bytes` bytes wait on the serial line, or the time at which they can
  // all have come has passed, or `deadline` has; the caller looks at what came. Until then the
  // line's readiness does not wake the wait (a reader that knows how much it expects sleeps
  // through the bytes as they come in), while keys, the termination request and the other
  // sources do; where not all of them are on their way (a simulated line that has fewer
  // scheduled), it returns as soon as any byte more has come.
  void awaitSerialBytes(Instant deadline, std::size_t bytes);

  // How often the wait primitive has blocked and woken again (for the benchmarks).
  std::uint64_t wakeUps() const { return wakeUps_; }
  // One service pass without blocking (a poll between two steps of a computation): sources
  // pumped, latched traps dispatched, the screen presented to the displays.
  void service();

  // Waits, servicing events, until the printer has taken what it was given, at most for the
  // printer's time limit; what it has not taken by then is given up. Gives back why not all of
  // it was printed (a printer not ready, a spooler missing), or nothing when all of it was. When
  // the printer has nothing under way it returns at once, without a service pass.
  std::optional<std::string> finishPrinting();

  // Waits (for ever) for a key in the type-ahead buffer and takes it.
  KeyEvent waitKey();
  // Takes a key without waiting, after one service pass (INKEY$).
  std::optional<KeyEvent> inkey();
  // A pause of `seconds` that a key pressed meanwhile cuts short (SLEEP n): keys typed before it
  // do not, and the key stays where it went (the buffer, or its trap). True if cut short.
  bool sleepOrKey(double seconds);

 private:
  void pumpAll();
  std::vector<WakeSource*> allSources() const;

  Clock& clock_;
  Files& files_;
  Speaker& speaker_;
  Printer& printer_;
  SerialOpener openSerial_;
  Events events_;
  Keyboard keyboard_;
  Screen screen_;
  Graphics graphics_{screen_};
  Fonts fonts_{graphics_, files_};
  std::unique_ptr<SerialPort> serial_;
  std::vector<WakeSource*> sources_;
  std::vector<Display*> displays_;
  std::uint64_t keyPresses_ = 0;
  std::uint64_t wakeUps_ = 0;
};

}  // namespace platform
