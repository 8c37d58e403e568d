#pragma once
// The emergency words: what the serial line must still carry when the process dies by a signal
// that says it is itself broken (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS), when
// nothing of the program can run any more. THERV and CRYVAL arm the heater's switch-off here, so
// that not even a crash leaves the furnace heating.
//
// The words are copied into fixed storage, where the crash handler of termination_signals.h reads
// them without allocating or locking; writing them uses only async-signal-safe calls (write,
// nanosleep, dup, dup2, open, close). The port that armed them disarms them when it closes, so the
// handler never writes to a descriptor that has been closed or reused.

#include <string>
#include <vector>

namespace platform {

// Bytes written as one piece, then a pause before the next step (a device that wants its command
// and its argument apart: "H", half a second, "0000").
struct EmergencyStep {
  std::string bytes;
  double pauseAfter = 0;
  friend bool operator==(const EmergencyStep&, const EmergencyStep&) = default;
};
using EmergencyWords = std::vector<EmergencyStep>;

inline constexpr std::size_t kMaxEmergencySteps = 8;
inline constexpr std::size_t kMaxEmergencyStepBytes = 16;

// Arms `words` for the open descriptor `fd`, replacing whatever was armed; empty words disarm.
// Throws std::invalid_argument beyond kMaxEmergencySteps steps of kMaxEmergencyStepBytes bytes, or
// for a pause that is negative or longer than 10 s.
void ArmEmergencyWords(int fd, const EmergencyWords& words);
// Disarms the words if they are armed for `fd` (its port is closing).
void DisarmEmergencyWords(int fd);
// Whether words are armed, and for which descriptor (-1: none).
int EmergencyWordsDescriptor();

// Writes the armed words now and disarms them (async-signal-safe): the first
// step of the crash handler, and the last resort when the display is lost where nothing else can
// end the program. The descriptor is taken over first (the writes go out on a duplicate, the
// descriptor itself is pointed at /dev/null), so a thread that goes on writing to the port cannot
// put its bytes between the words. A second caller, on another thread, waits until the first is
// done (at most a few seconds) and writes nothing. Returns whether this call wrote them.
bool WriteEmergencyWords();

}  // namespace platform
