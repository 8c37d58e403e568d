#include "platform/emergency_words.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace platform {

namespace {

struct Step {
  char bytes[kMaxEmergencyStepBytes];
  std::size_t length;
  long pauseNanos;
};

struct Record {
  int fd;
  std::size_t count;
  Step steps[kMaxEmergencySteps];
};

static_assert(std::atomic<int>::is_always_lock_free, "the crash handler reads it");

// Two records, so that arming anew never rewrites the one a crash handler may be reading; the
// armed one's index, or -1. Only the program thread arms and disarms.
Record gRecords[2];
std::atomic<int> gArmed{-1};
int gLastFilled = 1;
// Set while a handler writes the words; once written they are never armed again by anyone but a
// new ArmEmergencyWords.
std::atomic<bool> gWriting{false};

void Sleep(long nanos) {
  timespec rest{nanos / 1000000000L, nanos % 1000000000L};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

// The whole piece, through EINTR and a full output queue (the port is non-blocking), for at most
// about a second.
void WriteAll(int fd, const char* bytes, std::size_t length) {
  int patience = 1000;
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN && patience-- > 0) {
      Sleep(1000000L);
    } else {
      return;  // the line is gone: nothing more can be done from here
    }
  }
}

}  // namespace

void ArmEmergencyWords(int fd, const EmergencyWords& words) {
  if (words.empty()) {
    gArmed.store(-1);
    return;
  }
  if (fd < 0) throw std::invalid_argument("emergency words need an open descriptor");
  if (words.size() > kMaxEmergencySteps) throw std::invalid_argument("too many emergency steps");
  for (const EmergencyStep& step : words) {
    if (step.bytes.size() > kMaxEmergencyStepBytes) {
      throw std::invalid_argument("an emergency step is too long");
    }
    if (!(step.pauseAfter >= 0 && step.pauseAfter <= 10)) {
      throw std::invalid_argument("an emergency pause must lie from 0 to 10 s");
    }
  }
  const int slot = 1 - gLastFilled;
  gLastFilled = slot;
  Record& r = gRecords[slot];
  r.fd = fd;
  r.count = words.size();
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::memcpy(r.steps[i].bytes, words[i].bytes.data(), words[i].bytes.size());
    r.steps[i].length = words[i].bytes.size();
    r.steps[i].pauseNanos = std::lround(words[i].pauseAfter * 1e9);
  }
  gArmed.store(slot);
}

void DisarmEmergencyWords(int fd) {
  int slot = gArmed.load();
  if (slot >= 0 && gRecords[slot].fd == fd) gArmed.compare_exchange_strong(slot, -1);
}

int EmergencyWordsDescriptor() {
  const int slot = gArmed.load();
  return slot < 0 ? -1 : gRecords[slot].fd;
}

bool WriteEmergencyWords() {
  const int slot = gArmed.exchange(-1);
  if (slot < 0) {
    // Nothing armed, or another thread is writing them: it gets the time it needs (the pauses
    // the words ask for are a second or two) before this one goes on to end the process.
    for (int n = 0; n < 500 && gWriting.load(); ++n) Sleep(10000000L);
    return false;
  }
  gWriting.store(true);
  const Record& r = gRecords[slot];
  int out = ::fcntl(r.fd, F_DUPFD_CLOEXEC, 0);
  if (out >= 0) {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, r.fd);
      ::close(null);
    }
  } else {
    out = r.fd;  // no descriptor to spare: the words go out on the port's own
  }
  for (std::size_t i = 0; i < r.count; ++i) {
    WriteAll(out, r.steps[i].bytes, r.steps[i].length);
    if (r.steps[i].pauseNanos > 0) Sleep(r.steps[i].pauseNanos);
  }
  // The last reference to the line: a real port's driver sends what it still holds first.
  if (out != r.fd) ::close(out);
  gWriting.store(false);
  return true;
}

}  // namespace platform
