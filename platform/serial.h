#pragma once
// The serial line: COMn at 4800 baud, 8 data bits, no parity, 1 stop bit, raw (no flow control,
// no CR/LF mapping: the field byte 19 is XOFF and data blocks carry every byte value), with a
// 4096-byte receive buffer. One interface, several far ends: a termios device (a real port or
// the simulator's pseudo-terminal) and the in-process simulator on the virtual clock.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/emergency_words.h"

namespace platform {

class SerialPort : public WakeSource {
 public:
  static constexpr std::size_t kReceiveBufferSize = 4096;
  // 4800 baud, 8N1: ten bit times a byte.
  static constexpr double kBytesPerSecond = 480;

  // Bytes that have come in and wait to be read.
  std::size_t waiting() const { return buffer_.size(); }
  // Takes min(n, waiting()) bytes. When the line reported an error for any of them (or the
  // receive buffer overflowed before them) the bytes are consumed and SerialReadError is thrown.
  std::string read(std::size_t n);
  // What one read of what has arrived gives: the bytes taken, up to the first the line reported
  // in error (that one consumed and left out, `lineError` set), as a read of one byte at a time
  // would have found them.
  struct Taken {
    std::string bytes;
    bool lineError = false;
  };
  // Takes up to n waiting bytes in one call, stopping after the byte `through` when one is
  // given (a line feed: the bytes after a reply line are not the line's), or at a byte in error
  // (after an overflow of the receive buffer: the next byte).
  Taken take(std::size_t n, std::optional<char> through = std::nullopt);
  virtual void write(std::string_view bytes) = 0;

  // The earliest time at which `missing` more bytes than now can be waiting: on a real line as
  // soon as they can have come at 480 bytes a second; a simulated one knows when they are due
  // (nothing: not all of them are on their way). The waits sleep through the line's readiness
  // until then.
  virtual std::optional<Instant> whenBytesCanWait(std::size_t missing, Instant now) const {
    return now + static_cast<double>(missing) / kBytesPerSecond;
  }

  // Called whenever new bytes have come in (the byte-arrival event hangs on it).
  void setArrivalHandler(std::function<void()> handler) { onArrival_ = std::move(handler); }

  // What this line must still carry if the process dies by a crash signal (emergency_words.h):
  // the far end's safe state. Kept here, where tests read them; a real line also arms them for
  // the crash handler, until it closes. Empty words disarm.
  virtual void setEmergencyWords(EmergencyWords words) { emergencyWords_ = std::move(words); }
  const EmergencyWords& emergencyWords() const { return emergencyWords_; }

 protected:
  // For the far ends: a byte came in, with or without a line error.
  void receive(std::uint8_t value, bool lineError = false);
  // After a batch of receive() calls.
  void arrived();

 private:
  struct Byte {
    std::uint8_t value;
    bool error;
  };
  std::deque<Byte> buffer_;
  bool overflowPending_ = false;
  std::function<void()> onArrival_;
  EmergencyWords emergencyWords_;
};

// The device behind COMn: the environment variable COMn when set (COM1=/dev/ttyUSB0), else
// /dev/ttyS<n-1>.
std::string SerialDevicePath(int portNumber);

class PosixSerialPort : public SerialPort {
 public:
  // Opens and configures the device; throws FileError (kDeviceUnavailable) when it cannot.
  explicit PosixSerialPort(const std::string& devicePath);
  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  void write(std::string_view bytes) override;
  void pump() override;
  int pollFd() const override { return hungUp_ ? -1 : fd_; }
  void setEmergencyWords(EmergencyWords words) override;

 private:
  int fd_ = -1;
  bool hungUp_ = false;
};

// The far end of a simulated line, living on the virtual clock.
class SerialDevice {
 public:
  struct Byte {
    std::uint8_t value;
    bool readError = false;
  };
  virtual ~SerialDevice() = default;
  // Bytes the program wrote, at the given time.
  virtual void receive(std::string_view bytes, Instant at) = 0;
  // When the next reply byte is due, if one is scheduled.
  virtual std::optional<Instant> nextByteDue() const = 0;
  // When the k-th next reply byte (from 1) is due, if that many are scheduled; a far end that
  // does not say gives only the next one's.
  virtual std::optional<Instant> byteDue(std::size_t k) const {
    return k <= 1 ? nextByteDue() : std::nullopt;
  }
  // The reply bytes due by `now`, in order.
  virtual std::vector<Byte> takeDue(Instant now) = 0;
};

class SimulatedPort : public SerialPort {
 public:
  SimulatedPort(Clock& clock, SerialDevice& device) : clock_(clock), device_(device) {}
  void write(std::string_view bytes) override { device_.receive(bytes, clock_.now()); }
  void pump() override;
  std::optional<Instant> nextDue() const override { return device_.nextByteDue(); }
  std::optional<Instant> whenBytesCanWait(std::size_t missing, Instant) const override {
    return device_.byteDue(missing);
  }

 private:
  Clock& clock_;
  SerialDevice& device_;
};

}  // namespace platform
