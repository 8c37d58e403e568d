/*
 * Moves bytes from a serial line's far end into a bounded queue that the program empties at its
 * own pace. Each pump() passes what has come to receive(), byte by byte with its error flag, and
 * calls arrived() once after the batch; read() and take() consume the queue later. An overflow is
 * kept as a flag beside the queue, which the next read() or take() reports and clears.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/runtime_error.h"

namespace platform {

std::string SerialPort::read(std::size_t n) {
  std::string out;
  bool error = false;
  if (overflowPending_) {
    overflowPending_ = false;
    error = true;
  }
  // The error is only noted here, so the whole request leaves the queue before the throw and a
  // retry starts on fresh bytes.
  while (n-- > 0 && !buffer_.empty()) {
    out.push_back(static_cast<char>(buffer_.front().value));
    error = error || buffer_.front().error;
    buffer_.pop_front();
  }
  if (error) throw SerialReadError("serial line error");
  return out;
}

SerialPort::Taken SerialPort::take(std::size_t n, std::optional<char> through) {
  Taken out;
  if (overflowPending_) {
    overflowPending_ = false;
    // One byte goes with the report, just as read(1) would clear the flag, consume a byte and
    // throw.
    if (!buffer_.empty()) buffer_.pop_front();
    out.lineError = true;
    return out;
  }
  while (n-- > 0 && !buffer_.empty()) {
    const Byte b = buffer_.front();
    buffer_.pop_front();
    if (b.error) {
      out.lineError = true;
      return out;
    }
    out.bytes.push_back(static_cast<char>(b.value));
    if (through && static_cast<char>(b.value) == *through) break;
  }
  return out;
}

void SerialPort::receive(std::uint8_t value, bool lineError) {
  // The oldest bytes win: with 4096 waiting, the next one is dropped and the queue stays as it
  // was.
  if (buffer_.size() >= kReceiveBufferSize) {
    overflowPending_ = true;  // the byte is lost; the next read reports it
    return;
  }
  buffer_.push_back(Byte{value, lineError});
}

void SerialPort::arrived() {
  if (onArrival_) onArrival_();
}

std::string SerialDevicePath(int portNumber) {
  std::string name = "COM" + std::to_string(portNumber);
  // A variable set to an empty string counts as unset, so port 2 then gives /dev/ttyS1.
  if (const char* dev = std::getenv(name.c_str()); dev && *dev) return dev;
  return "/dev/ttyS" + std::to_string(portNumber - 1);
}

PosixSerialPort::PosixSerialPort(const std::string& devicePath) {
  // O_NONBLOCK lets pump() read until nothing is left without stalling the program.
  fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    throw FileError(ErrorCode::kDeviceUnavailable,
                    "cannot open " + devicePath + ": " + std::strerror(errno));
  }
  termios tio{};
  if (::tcgetattr(fd_, &tio) != 0) {
    // close() may overwrite errno, and the destructor does not run when a constructor throws.
    int err = errno;
    ::close(fd_);
    throw FileError(ErrorCode::kDeviceUnavailable,
                    devicePath + " is not a serial line: " + std::strerror(err));
  }
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, B4800);
  ::cfsetospeed(&tio, B4800);
  if (::tcsetattr(fd_, TCSANOW, &tio) != 0) {
    int err = errno;
    ::close(fd_);
    throw FileError(ErrorCode::kDeviceUnavailable,
                    "cannot configure " + devicePath + ": " + std::strerror(err));
  }
}

PosixSerialPort::~PosixSerialPort() {
  if (fd_ < 0) return;
  // Disarmed before the close, so a crash cannot send the words to a descriptor number already
  // reused.
  DisarmEmergencyWords(fd_);
  ::close(fd_);
}

void PosixSerialPort::setEmergencyWords(EmergencyWords words) {
  // Comes first because the next line moves the words away.
  ArmEmergencyWords(fd_, words);
  SerialPort::setEmergencyWords(std::move(words));
}

void PosixSerialPort::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      // A short write is normal here: if 4 of 10 bytes go out, the loop goes on with the other 6.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd_, POLLOUT, 0};
      ::poll(&p, 1, 1000);
    } else {
      return;  // the line is gone; the missing reply is what the programs notice
    }
  }
}

void PosixSerialPort::pump() {
  if (fd_ < 0 || hungUp_) return;
  bool any = false;
  unsigned char buf[512];
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) receive(buf[i]);
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  // A far end that hung up (a pseudo-terminal whose master closed) stays readable for ever
  // with nothing to read: report one line error and stop polling the descriptor, so no wait
  // spins on it.
  pollfd p{fd_, POLLIN, 0};
  // Checked after the drain, so bytes sent before the hang-up are queued ahead of the error.
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    receive(0, true);
    any = true;
    hungUp_ = true;
  }
  if (any) arrived();
}

void SimulatedPort::pump() {
  std::vector<SerialDevice::Byte> due = device_.takeDue(clock_.now());
  if (due.empty()) return;
  for (const SerialDevice::Byte& b : due) receive(b.value, b.readError);
  arrived();
}

}  // namespace platform
