#pragma once
// Run-time errors of the BASIC-style machine the programs were written for. Each carries the
// error number the programs' error handlers were written against; an armed handler is a
// try/catch of one of these at the place that armed it.

#include <stdexcept>
#include <string>

namespace platform {

enum class ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kCommBufferOverflow = 69,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(ErrorCode code, const std::string& what) : std::runtime_error(what), code_(code) {}
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

// Opening, reading or writing a file or a path failed.
class FileError : public RuntimeError {
 public:
  using RuntimeError::RuntimeError;
};

// The serial line reported an error for the bytes being read (framing, overrun, hang-up).
class SerialReadError : public RuntimeError {
 public:
  explicit SerialReadError(const std::string& what)
      : RuntimeError(ErrorCode::kDeviceIoError, what) {}
};

// Array bounds that do not conform: the matrix routines stop the program with it.
class TypeMismatch : public RuntimeError {
 public:
  explicit TypeMismatch(const std::string& what) : RuntimeError(ErrorCode::kTypeMismatch, what) {}
};

}  // namespace platform
