#include "platform/clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace platform {

double ElapsedAcrossMidnight(double t0, double t1) {
  double elapsed = t1 - t0;
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return elapsed;
}

namespace {

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string DateText(int year, int month, int day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", month, day, year);
  return buf;
}

std::string TimeText(double secondsOfDay) {
  int s = static_cast<int>(std::floor(secondsOfDay));
  return TwoDigits(s / 3600) + ":" + TwoDigits(s / 60 % 60) + ":" + TwoDigits(s % 60);
}

// Civil date <-> days since 1970-01-01 (proleptic Gregorian).
int DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int z, int& y, int& m, int& d) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

struct LocalNow {
  std::tm tm;
  double fraction;
};

LocalNow ReadLocalNow() {
  auto now = std::chrono::system_clock::now();
  auto secs = std::chrono::time_point_cast<std::chrono::seconds>(now);
  std::time_t t = std::chrono::system_clock::to_time_t(secs);
  LocalNow out{};
  localtime_r(&t, &out.tm);
  out.fraction = std::chrono::duration<double>(now - secs).count();
  return out;
}

// The virtual clock's reach in microseconds: far beyond any run (146,000 years), and far enough
// inside the 64-bit range that adding to it cannot overflow.
constexpr double kMicrosLimit = 0x1p62;

}  // namespace

Instant RealClock::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double RealClock::secondsSinceMidnight() const {
  LocalNow n = ReadLocalNow();
  return n.tm.tm_hour * 3600.0 + n.tm.tm_min * 60.0 + n.tm.tm_sec + n.fraction;
}

std::string RealClock::dateText() const {
  LocalNow n = ReadLocalNow();
  return DateText(n.tm.tm_year + 1900, n.tm.tm_mon + 1, n.tm.tm_mday);
}

std::string RealClock::timeText() const {
  LocalNow n = ReadLocalNow();
  return TimeText(n.tm.tm_hour * 3600.0 + n.tm.tm_min * 60.0 + n.tm.tm_sec);
}

void RealClock::block(Instant deadline, const std::vector<WakeSource*>& sources) {
  std::vector<pollfd> fds;
  for (WakeSource* s : sources) {
    if (int fd = s->pollFd(); fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
  }
  int timeoutMs = -1;
  if (deadline != kForever) {
    double remaining = deadline - now();
    if (remaining <= 0) return;
    // Round up, so a wait never wakes just short of its deadline and spins on the rest. At most
    // an hour at a time (a deadline computed from a NaN waits so, and is looked at again).
    const double ms = std::ceil(remaining * 1000.0);
    timeoutMs = ms < 3600e3 ? static_cast<int>(ms) : 3600 * 1000;
  }
  if (fds.empty() && timeoutMs < 0) timeoutMs = 3600 * 1000;
  int rc = ::poll(fds.data(), fds.size(), timeoutMs);
  (void)rc;  // EINTR and readiness alike: the caller pumps and decides again
}

VirtualClock::VirtualClock(double startSecondsSinceMidnight, int year, int month, int day)
    : startMicrosOfDay_(ToMicros(startSecondsSinceMidnight)),
      startDayNumber_(DaysFromCivil(year, month, day)) {}

std::int64_t VirtualClock::ToMicros(Instant t) {
  // A time computed from an outside value (1E30 s, an infinity or a NaN) is "never".
  const double us = t * 1e6;
  if (!(us < kMicrosLimit)) return static_cast<std::int64_t>(kMicrosLimit);
  if (us <= -kMicrosLimit) return -static_cast<std::int64_t>(kMicrosLimit);
  return std::llround(us);
}

Instant VirtualClock::now() const {
  return static_cast<double>(micros_) / 1e6;
}

double VirtualClock::secondsSinceMidnight() const {
  constexpr std::int64_t kDay = 86400LL * 1000000;
  return static_cast<double>((startMicrosOfDay_ + micros_) % kDay) / 1e6;
}

std::string VirtualClock::dateText() const {
  constexpr std::int64_t kDay = 86400LL * 1000000;
  int days = startDayNumber_ + static_cast<int>((startMicrosOfDay_ + micros_) / kDay);
  int y, m, d;
  CivilFromDays(days, y, m, d);
  return DateText(y, m, d);
}

std::string VirtualClock::timeText() const {
  return TimeText(secondsSinceMidnight());
}

void VirtualClock::advanceTo(Instant t) {
  micros_ = std::max(micros_, ToMicros(t));
}

void VirtualClock::block(Instant deadline, const std::vector<WakeSource*>& sources) {
  std::optional<std::int64_t> earliest;
  for (WakeSource* s : sources) {
    if (auto due = s->nextDue()) {
      std::int64_t us = ToMicros(*due);
      if (!earliest || us < *earliest) earliest = us;
    }
  }
  if (earliest && *earliest <= micros_) return;  // something is due already
  // A deadline beyond the clock's reach (or a NaN) is none: waiting for it would only creep on
  // a microsecond at a time.
  if (!(deadline * 1e6 < kMicrosLimit)) deadline = kForever;
  if (deadline == kForever && !earliest) {
    throw WaitForever{"a wait without deadline, and nothing scheduled that could end it"};
  }
  std::int64_t target = deadline == kForever ? *earliest : ToMicros(deadline);
  if (earliest) target = std::min(target, *earliest);
  // A deadline that rounds onto the present microsecond still moves the clock on, so a
  // wait whose deadline lies a fraction of a microsecond ahead cannot spin.
  micros_ = std::max(target, micros_ + 1);
}

}  // namespace platform
