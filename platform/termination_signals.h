#pragma once
// Every signal whose default action ends the process, so that a program ends through its own
// end (the instrument stopped, the heater switched off, its files closed) instead of vanishing
// mid-measurement. Two kinds:
//
// - Requests to end: SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
//   SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT, SIGXCPU, SIGXFSZ and the real-time signals (the
//   session's end, a service manager, Ctrl+C or Ctrl+\ in the terminal, a closed terminal, a
//   stray kill). They become the termination event of platform::Events. The handler only writes
//   the signal's number into a pipe (the self-pipe); the pipe's read end is a wake source of the
//   PC, so the real clock's poll() wakes at once, and the next service point latches the event
//   and dispatches its handler like any other trap. A request that comes while the program's
//   termination trap is Off (before the program has bound it, say) is not taken by anyone: the
//   process then ends as the signal's default action always ended it. A signal that already has
//   a handler of someone else's when the object is installed (a profiler's SIGPROF) is left to
//   it.
// - Crash signals: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS. The process itself
//   is broken and none of the program may run any more: the handler writes the serial line's
//   emergency words (emergency_words.h: THERV's and CRYVAL's heater switch-off) straight to the
//   open port, then the process dies as the signal would have it: by the handler that was there
//   before (a sanitizer's, which then reports), else by the default action (a core dump where
//   the limits allow one). The handler runs on an alternate stack, so a stack overflow gets its
//   words out too.
//
// The lost display (display/sdl) is a request to end of its own, `Request(kDisplayLost)`, which
// nothing taking it turns into exit status 1 (what Xlib would have done).
//
// One object at a time per process (signal dispositions are the process's); it is installed by
// whoever builds the real machine and restores the previous dispositions when destroyed. Tests and
// scripted sessions raise the same event with Events::requestTermination, without a signal.

#include <vector>

#include "platform/pc.h"

namespace platform {

class TerminationSignals : public WakeSource {
 public:
  // The request that is no signal: the connection to the display is gone.
  static constexpr int kDisplayLost = 0;

  // Installs the handlers and adds itself to the PC's wake sources. Throws std::runtime_error
  // when the pipe cannot be made or another TerminationSignals is installed.
  explicit TerminationSignals(Pc& pc);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // The signals of each kind (on this system).
  static const std::vector<int>& RequestSignals();
  static const std::vector<int>& CrashSignals();

  // From any thread, also inside a signal handler or a library's callback (async-signal-safe):
  // the request to end, for a signal's number or kDisplayLost, as the signal handler makes it.
  // False when no TerminationSignals is installed.
  static bool Request(int reason);

  // Takes in the requests that came: each is a termination request; one that nothing takes ends
  // the process by the signal's default action (kDisplayLost: exit status 1).
  void pump() override;
  int pollFd() const override { return readFd_; }

 private:
  Pc& pc_;
  int readFd_ = -1;
  int writeFd_ = -1;
  bool ownStack_ = false;
};

}  // namespace platform
