#pragma once
// SIGTERM, SIGINT and SIGHUP as the termination event of platform::Events: what lets a program
// that is told to stop (by the session's end, a service manager, Ctrl+C in its terminal, a
// closed terminal) end through its own end, with the instrument stopped and its files closed,
// instead of vanishing mid-measurement.
//
// The signal handler only writes the signal's number into a pipe (the self-pipe); the pipe's read
// end is a wake source of the PC, so the real clock's poll() wakes at once, and the next service
// point latches the event and dispatches its handler like any other trap. A signal that comes
// while the program's termination trap is Off (before the program has bound it, say) is not taken
// by anyone: the process then ends as the signal's default action always ended it.
//
// One object at a time per process (signal dispositions are the process's); it is installed by
// whoever builds the real machine and restores the previous dispositions when destroyed. Tests and
// scripted sessions raise the same event with Events::requestTermination, without a signal.

#include "platform/pc.h"

namespace platform {

class TerminationSignals : public WakeSource {
 public:
  // Installs the handlers and adds itself to the PC's wake sources. Throws std::runtime_error
  // when the pipe cannot be made or another TerminationSignals is installed.
  explicit TerminationSignals(Pc& pc);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Takes in the signals that came: each is a termination request; one that nothing takes ends
  // the process by the signal's default action.
  void pump() override;
  int pollFd() const override { return readFd_; }

 private:
  Pc& pc_;
  int readFd_ = -1;
  int writeFd_ = -1;
};

}  // namespace platform
