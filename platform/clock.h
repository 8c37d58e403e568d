#pragma once
// The clock and calendar, and the blocking half of the one wait primitive.
//
// Programs read the time of day as seconds since midnight (with fractions) and correct an
// interval that spans midnight by adding 86,400 s. Underneath, every clock also keeps its own
// steady timeline (`now()`), on which deadlines are given: a wait never depends on the time of
// day, so midnight cannot make it return early or hang.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Seconds on a clock's steady timeline.
using Instant = double;
inline constexpr Instant kForever = std::numeric_limits<double>::infinity();
inline constexpr double kSecondsPerDay = 86400.0;

// Whether something scheduled for `when` has fallen due at `now`. The virtual clock keeps whole
// microseconds; half a microsecond of slack makes a time computed in seconds (t0 + 25.0) and
// the clock's reading of it agree, so nothing waits on a due time it can never reach.
inline constexpr double kDueTolerance = 0.5e-6;
// The least step of the virtual clock: "more than n seconds" waits n seconds and this.
inline constexpr double kClockQuantum = 1e-6;
inline bool IsDue(Instant when, Instant now) {
  return when <= now + kDueTolerance;
}

// Something the wait primitive services: a serial line, a keyboard, a display, a script.
class WakeSource {
 public:
  virtual ~WakeSource() = default;
  // Takes in whatever has arrived or fallen due by the clock's present time.
  virtual void pump() = 0;
  // Virtual clock: when this source will next have something by itself (nullopt: not by itself).
  virtual std::optional<Instant> nextDue() const { return std::nullopt; }
  // Real clock: a descriptor that turns readable when this source has something; -1 if none.
  virtual int pollFd() const { return -1; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
  // Seconds since midnight, 0 <= t < 86400, with fractions.
  virtual double secondsSinceMidnight() const = 0;
  virtual std::string dateText() const = 0;  // "mm-dd-yyyy"
  virtual std::string timeText() const = 0;  // "hh:mm:ss"
  // Blocks until `deadline` or until one of `sources` may have something to take in. It may
  // return early; the caller pumps its sources and decides again.
  virtual void block(Instant deadline, const std::vector<WakeSource*>& sources) = 0;
};

// Seconds from a time-of-day reading t0 to a later one t1, corrected across midnight.
double ElapsedAcrossMidnight(double t0, double t1);

// Wall clock and calendar of the machine; blocks in poll() on the sources' descriptors.
class RealClock : public Clock {
 public:
  Instant now() const override;
  double secondsSinceMidnight() const override;
  std::string dateText() const override;
  std::string timeText() const override;
  void block(Instant deadline, const std::vector<WakeSource*>& sources) override;
};

// Thrown by the virtual clock when a wait has no deadline and nothing will ever happen: in a
// test or a scripted session that is a program stuck for good, not something to wait out.
struct WaitForever {
  std::string where;
};

// Time that passes only when everything is waiting: `block` jumps straight to the earliest
// thing that can happen (a source's next due time or the deadline). Kept in whole
// microseconds, so a byte scheduled for t0 + 25 s and a deadline of t0 + 25 s meet exactly.
class VirtualClock : public Clock {
 public:
  // Starts on the given date at the given seconds since midnight.
  explicit VirtualClock(double startSecondsSinceMidnight = 9 * 3600.0, int year = 2026,
                        int month = 1, int day = 15);

  Instant now() const override;
  double secondsSinceMidnight() const override;
  std::string dateText() const override;
  std::string timeText() const override;
  void block(Instant deadline, const std::vector<WakeSource*>& sources) override;

  // Moves the clock forward (never backward); for tests and scripted sessions.
  void advanceTo(Instant t);
  void advanceBy(double seconds) { advanceTo(now() + seconds); }

  static std::int64_t ToMicros(Instant t);

 private:
  std::int64_t micros_ = 0;
  std::int64_t startMicrosOfDay_;
  int startDayNumber_;  // days since 1970-01-01 of the start date
};

}  // namespace platform
