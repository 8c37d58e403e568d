#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>

#include "platform/dos_path.h"
#include "platform/runtime_error.h"

namespace platform {

enum class Files::Mode : int { kRandom, kInput, kOutput, kAppend };

namespace {

constexpr int kCtrlZ = 26;
constexpr std::size_t kReadChunk = 4096;

[[noreturn]] void Fail(ErrorCode code, std::string_view why, std::string_view dosPath) {
  std::string what(why);
  what += ": ";
  what += dosPath;
  throw FileError(code, what);
}

// The runtime's error number for what the system call said.
FileError ErrnoError(int err, std::string_view dosPath) {
  ErrorCode code = ErrorCode::kDeviceIoError;
  switch (err) {
    case ENOENT:
      code = ErrorCode::kFileNotFound;
      break;
    case ENOTDIR:
      code = ErrorCode::kPathNotFound;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      code = ErrorCode::kPermissionDenied;
      break;
    case EISDIR:
      code = ErrorCode::kPathFileAccessError;
      break;
    case ENAMETOOLONG:
    case EINVAL:
      code = ErrorCode::kBadFileName;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      code = ErrorCode::kDiskFull;
      break;
    case EMFILE:
    case ENFILE:
      code = ErrorCode::kTooManyFiles;
      break;
    default:
      break;
  }
  std::string what(std::strerror(err));
  what += ": ";
  what += dosPath;
  return FileError(code, what);
}

[[noreturn]] void FailErrno(int err, std::string_view dosPath) {
  throw ErrnoError(err, dosPath);
}

// Puts `bytes` back at `offset` after a failed write, as well as the system still lets us: the
// bytes were on disk before, so overwriting them needs no new room.
void PutBack(int fd, std::string_view bytes, off_t offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The path with every link resolved; the path itself when it cannot be resolved.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : path;
}

// A file its owner may not write is read-only, also to a user the system would let write it
// anyway (root): a table a lab protected with chmod stays protected, as the read-only attribute
// protected it on the old machine. Then whether this user may write it (another owner's file,
// a read-only file system). Throws the FileError that tells why not.
void RefuseUnwritable(const std::string& linuxPath, std::string_view dosPath) {
  struct stat st {};
  if (::stat(linuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & S_IWUSR) == 0) Fail(ErrorCode::kPermissionDenied, "Read-only file", dosPath);
  if (::faccessat(AT_FDCWD, linuxPath.c_str(), W_OK, AT_EACCESS) != 0) FailErrno(errno, dosPath);
}

// A text file opened for appending ends with its last whole line: a line cut short (a program
// killed in the middle of a write) would otherwise be joined by the next one into a line that
// reads as wrong numbers. A line ends with its line feed; a page of results may end with its
// form feed alone. Left as it is when its bytes cannot be read.
void CutToLastWholeLine(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size == 0) return;
  char chunk[kReadChunk];
  off_t end = st.st_size;
  while (end > 0) {
    const off_t start =
        end > static_cast<off_t>(sizeof chunk) ? end - static_cast<off_t>(sizeof chunk) : 0;
    const ssize_t n = ::pread(fd, chunk, static_cast<std::size_t>(end - start), start);
    if (n < 0 && errno == EINTR) continue;
    if (n != end - start) return;
    for (off_t i = n; i > 0; --i) {
      const char c = chunk[i - 1];
      if (c == '\n' || c == '\f') {
        const off_t whole = start + i;
        if (whole < st.st_size) {
          while (::ftruncate(fd, whole) != 0 && errno == EINTR) {
          }
        }
        return;
      }
    }
    end = start;
  }
  while (::ftruncate(fd, 0) != 0 && errno == EINTR) {
  }
}

// Whether `name` is the hidden new file of a replacement (".BASE.PID-N.new"); its process's
// id when it is.
std::optional<pid_t> ReplacementOwner(std::string_view name) {
  constexpr std::string_view kSuffix = ".new";
  if (name.size() <= kSuffix.size() + 1 || name.front() != '.' || !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  name.remove_suffix(kSuffix.size());
  const auto digitsBack = [](std::string_view s, char before) -> std::optional<std::size_t> {
    const std::size_t mark = s.rfind(before);
    if (mark == std::string_view::npos || mark + 1 == s.size() || s.size() - mark > 21) {
      return std::nullopt;
    }
    for (char c : s.substr(mark + 1)) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    return mark;
  };
  const std::optional<std::size_t> dash = digitsBack(name, '-');
  if (!dash) return std::nullopt;
  const std::string_view head = name.substr(0, *dash);
  const std::optional<std::size_t> dot = digitsBack(head, '.');
  if (!dot || *dot < 2) return std::nullopt;  // a base name of at least one character
  const long pid = std::strtol(std::string(head.substr(*dot + 1)).c_str(), nullptr, 10);
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return std::nullopt;
  return static_cast<pid_t>(pid);
}

// Cuts a file that a failed write grew back to its old length.
void CutBack(int fd, off_t length) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > length) {
    while (::ftruncate(fd, length) != 0 && errno == EINTR) {
    }
  }
}

}  // namespace

struct Files::WriteFault {
  std::string dosPath;  // empty: every file
  ErrorCode code = ErrorCode::kDiskFull;
  int after = 0;
  std::size_t partialBytes = 0;
  bool struck = false;  // the short write has happened: from now on every write fails at once
};

struct Files::Channel {
  Mode mode = Mode::kInput;
  int fd = -1;
  dev_t device = 0;  // which file it is, for the test seam's write faults
  ino_t inode = 0;
  int recordLength = 0;
  bool readOnly = false;  // a random file opened for its records only
  std::string dosPath;    // as the program named it, for messages
  // A replacement: the file it replaces at the commit, the new file its bytes go to until then
  // (empty once committed: nothing left to discard), and the failure of a write, which spoils it.
  std::string replaceTarget;
  std::string replacementPath;
  std::optional<FileError> spoiled;
  // Input only: bytes read ahead and how far they have been taken.
  std::string buffer;
  std::size_t pos = 0;
  bool ended = false;

  Channel() = default;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() {
    if (fd >= 0) ::close(fd);
    // A replacement that never reached its commit: the new file goes, the old one stays.
    if (!replacementPath.empty()) ::unlink(replacementPath.c_str());
  }

  // The byte source of the line and item scanners.
  int Peek() {
    if (ended) return -1;
    if (pos == buffer.size()) {
      buffer.resize(kReadChunk);
      ssize_t n;
      do {
        n = ::read(fd, buffer.data(), buffer.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        const int err = errno;
        buffer.clear();
        pos = 0;
        FailErrno(err, dosPath);
      }
      buffer.resize(static_cast<std::size_t>(n));
      pos = 0;
      if (n == 0) {
        ended = true;
        return -1;
      }
    }
    const int c = static_cast<unsigned char>(buffer[pos]);
    if (c == kCtrlZ) {
      ended = true;
      return -1;
    }
    return c;
  }
  void Advance() {
    if (Peek() >= 0) ++pos;
  }
};

Files::Files(const std::string& currentDirectory) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::absolute(currentDirectory, ec).lexically_normal();
  currentDirectory_ = dir.string();
  while (currentDirectory_.size() > 1 && currentDirectory_.back() == '/') {
    currentDirectory_.pop_back();
  }
  if (ec || !std::filesystem::is_directory(currentDirectory_, ec)) {
    Fail(ErrorCode::kPathNotFound, "Path not found", currentDirectory);
  }
}

Files::~Files() = default;

Files::Channel& Files::use(int channel, std::optional<Mode> mode1, std::optional<Mode> mode2,
                           std::string_view operation) const {
  if (channel < kFirstChannel || channel > kLastChannel || !channels_[channel]) {
    throw FileError(ErrorCode::kBadFileNameOrNumber, std::string("Bad file number ") +
                                                         std::to_string(channel) + " for " +
                                                         std::string(operation));
  }
  Channel& ch = *channels_[channel];
  if ((mode1 || mode2) && ch.mode != mode1 && ch.mode != mode2) {
    Fail(ErrorCode::kBadFileMode, std::string("Bad file mode for ") + std::string(operation),
         ch.dosPath);
  }
  return ch;
}

void Files::open(int channel, std::string_view dosPath, Mode mode, int recordLength, bool mustExist,
                 bool readOnly) {
  if (channel < kFirstChannel || channel > kLastChannel) {
    throw FileError(ErrorCode::kBadFileNameOrNumber,
                    "Bad file number " + std::to_string(channel) + " for " + std::string(dosPath));
  }
  if (channels_[channel]) Fail(ErrorCode::kFileAlreadyOpen, "File already open", dosPath);

  const ResolvedPath where = ResolveDosPath(
      dosPath, currentDirectory_, mustExist ? PathTarget::kExistingFile : PathTarget::kFile);
  if (mode != Mode::kInput && !readOnly && where.exists) RefuseUnwritable(where.linuxPath, dosPath);
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;  // a FIFO or device must not hang the open
  switch (mode) {
    case Mode::kRandom:
      flags |= readOnly ? O_RDONLY : O_RDWR | (mustExist ? 0 : O_CREAT);
      break;
    case Mode::kInput:
      flags |= O_RDONLY;
      break;
    case Mode::kOutput:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case Mode::kAppend:
      // Read as well: the end of the file is looked at before anything is appended.
      flags |= O_RDWR | O_CREAT | O_APPEND;
      break;
  }
  auto ch = std::make_unique<Channel>();
  ch->mode = mode;
  ch->recordLength = recordLength;
  ch->readOnly = readOnly;
  ch->dosPath = std::string(dosPath);
  do {
    ch->fd = ::open(where.linuxPath.c_str(), flags, 0666);
  } while (ch->fd < 0 && errno == EINTR);
  if (ch->fd < 0 && mode == Mode::kAppend && errno == EACCES) {
    // A file this user may write but not read: appended to as it stands.
    flags = (flags & ~O_RDWR) | O_WRONLY;
    do {
      ch->fd = ::open(where.linuxPath.c_str(), flags, 0666);
    } while (ch->fd < 0 && errno == EINTR);
  }
  if (ch->fd < 0) FailErrno(errno, dosPath);
  struct stat st {};
  if (::fstat(ch->fd, &st) != 0) FailErrno(errno, dosPath);
  if (!S_ISREG(st.st_mode)) {
    Fail(ErrorCode::kPathFileAccessError, "Not a file", dosPath);
  }
  ch->device = st.st_dev;
  ch->inode = st.st_ino;
  ::fcntl(ch->fd, F_SETFL, ::fcntl(ch->fd, F_GETFL) & ~O_NONBLOCK);
  if (mode == Mode::kAppend) CutToLastWholeLine(ch->fd);
  channels_[channel] = std::move(ch);
}

void Files::openRandom(int channel, std::string_view dosPath, int recordLength, RandomOpen how) {
  if (recordLength < 1 || recordLength > kMaxRecordLength) {
    Fail(ErrorCode::kIllegalFunctionCall,
         "Record length " + std::to_string(recordLength) + " out of range", dosPath);
  }
  open(channel, dosPath, Mode::kRandom, recordLength, how != RandomOpen::kCreateIfMissing,
       how == RandomOpen::kReadOnly);
}

void Files::openInput(int channel, std::string_view dosPath) {
  open(channel, dosPath, Mode::kInput, 0, true);
}

void Files::openOutput(int channel, std::string_view dosPath) {
  open(channel, dosPath, Mode::kOutput, 0, false);
}

void Files::openAppend(int channel, std::string_view dosPath) {
  open(channel, dosPath, Mode::kAppend, 0, false);
}

void Files::close(int channel) {
  if (channel < kFirstChannel || channel > kLastChannel) {
    throw FileError(ErrorCode::kBadFileNameOrNumber,
                    "Bad file number " + std::to_string(channel) + " for close");
  }
  std::unique_ptr<Channel> ch = std::move(channels_[channel]);
  if (!ch) return;
  // A replacement closed without its commit is discarded (the channel's destructor removes the
  // new file); nothing of it was to reach the disk, so its close cannot fail.
  if (!ch->replacementPath.empty()) return;
  const int fd = ch->fd;
  ch->fd = -1;
  // Linux releases the descriptor even when close reports an error; the error is what matters:
  // the last bytes may not have reached the disk.
  if (::close(fd) != 0 && errno != EINTR) FailErrno(errno, ch->dosPath);
}

void Files::closeAll() {
  std::optional<FileError> first;
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    try {
      close(channel);
    } catch (const FileError& e) {
      if (!first) first = e;
    }
  }
  if (first) throw *first;
}

bool Files::isOpen(int channel) const {
  return channel >= kFirstChannel && channel <= kLastChannel && channels_[channel] != nullptr;
}

std::optional<std::string> Files::getRecord(int channel, std::int32_t recordNumber) {
  Channel& ch = use(channel, Mode::kRandom, std::nullopt, "reading a record");
  if (recordNumber < 1) {
    Fail(ErrorCode::kBadRecordNumber, "Bad record number " + std::to_string(recordNumber),
         ch.dosPath);
  }
  std::string record(static_cast<std::size_t>(ch.recordLength), '\0');
  const off_t start = static_cast<off_t>(recordNumber - 1) * ch.recordLength;
  std::size_t got = 0;
  while (got < record.size()) {
    const ssize_t n =
        ::pread(ch.fd, record.data() + got, record.size() - got, start + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, ch.dosPath);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == 0) return std::nullopt;
  return record;  // a partial last record keeps its zero tail
}

void Files::putRecord(int channel, std::int32_t recordNumber, std::string_view record) {
  Channel& ch = use(channel, Mode::kRandom, std::nullopt, "writing a record");
  if (recordNumber < 1) {
    Fail(ErrorCode::kBadRecordNumber, "Bad record number " + std::to_string(recordNumber),
         ch.dosPath);
  }
  if (ch.readOnly) Fail(ErrorCode::kPermissionDenied, "Opened for reading only", ch.dosPath);
  if (record.size() != static_cast<std::size_t>(ch.recordLength)) {
    Fail(ErrorCode::kIllegalFunctionCall,
         "Record of " + std::to_string(record.size()) + " bytes for records of " +
             std::to_string(ch.recordLength),
         ch.dosPath);
  }
  const off_t start = static_cast<off_t>(recordNumber - 1) * ch.recordLength;
  // What the record replaces, and the file's length, to put back should the write fail part-way.
  struct stat st {};
  if (::fstat(ch.fd, &st) != 0) FailErrno(errno, ch.dosPath);
  std::string replaced(record.size(), '\0');
  std::size_t replacedLength = 0;
  while (replacedLength < replaced.size()) {
    const ssize_t n =
        ::pread(ch.fd, replaced.data() + replacedLength, replaced.size() - replacedLength,
                start + static_cast<off_t>(replacedLength));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailErrno(errno, ch.dosPath);
    }
    if (n == 0) break;
    replacedLength += static_cast<std::size_t>(n);
  }

  WriteFault* fault = writeFaultFor(ch);
  std::optional<FileError> error;
  const std::size_t put = writeBytes(ch, record, start, fault, error);
  if (error) {
    PutBack(ch.fd, std::string_view(replaced).substr(0, std::min(put, replacedLength)), start);
    CutBack(ch.fd, st.st_size);
    throw *error;
  }
}

void Files::cutBack(int channel, std::int64_t length) {
  Channel& ch = use(channel, Mode::kRandom, std::nullopt, "cutting a file back");
  if (length < 0) {
    Fail(ErrorCode::kIllegalFunctionCall, "Length " + std::to_string(length), ch.dosPath);
  }
  struct stat st {};
  if (::fstat(ch.fd, &st) != 0) FailErrno(errno, ch.dosPath);
  if (st.st_size <= length) return;
  while (::ftruncate(ch.fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) FailErrno(errno, ch.dosPath);
  }
}

Files::WriteFault* Files::writeFaultFor(const Channel& ch) {
  for (WriteFault& f : writeFaults_) {
    if (!f.dosPath.empty()) {
      bool matches = false;
      try {
        const ResolvedPath where = ResolveDosPath(f.dosPath, currentDirectory_, PathTarget::kFile);
        struct stat st {};
        if (!ch.replaceTarget.empty() && (EqualsCaseBlind(where.linuxPath, ch.replaceTarget) ||
                                          RealPath(where.linuxPath) == ch.replaceTarget)) {
          matches = true;  // the new file of a replacement is that file's contents
        } else if (where.exists && ::stat(where.linuxPath.c_str(), &st) == 0) {
          matches = st.st_dev == ch.device && st.st_ino == ch.inode;
        }
      } catch (const FileError&) {
      }
      if (!matches) continue;
    }
    if (!f.struck && f.after > 0) {
      --f.after;
      return nullptr;
    }
    return &f;
  }
  return nullptr;
}

std::size_t Files::writeBytes(Channel& ch, std::string_view bytes, std::int64_t offset,
                              WriteFault* fault, std::optional<FileError>& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    if (fault) {
      // The seam's failure: a short write of what it lets through, then the error.
      if (fault->struck) {
        error = FileError(fault->code, "Simulated write failure: " + ch.dosPath);
        return done;
      }
      fault->struck = true;
      chunk = std::min(chunk, fault->partialBytes);
      if (chunk == 0) continue;
    }
    const ssize_t n = offset >= 0 ? ::pwrite(ch.fd, bytes.data() + done, chunk,
                                             static_cast<off_t>(offset) + static_cast<off_t>(done))
                                  : ::write(ch.fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = ErrnoError(errno, ch.dosPath);
      return done;
    }
    if (n == 0) {
      // No progress and no reason: take it as the device failing rather than spin.
      error = FileError(ErrorCode::kDeviceIoError, "Device I/O error: " + ch.dosPath);
      return done;
    }
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void Files::failWrites(std::string_view dosPath, ErrorCode code, int after,
                       std::size_t partialBytes) {
  writeFaults_.push_back(WriteFault{std::string(dosPath), code, after, partialBytes, false});
}

void Files::clearWriteFaults() {
  writeFaults_.clear();
}

// A sequential write whole or not at all: on failure the file is cut back to where it ended.
void Files::writeWhole(Channel& ch, std::string_view bytes) {
  struct stat st {};
  if (::fstat(ch.fd, &st) != 0) FailErrno(errno, ch.dosPath);
  const off_t position = ::lseek(ch.fd, 0, SEEK_CUR);
  WriteFault* fault = writeFaultFor(ch);
  std::optional<FileError> error;
  writeBytes(ch, bytes, -1, fault, error);
  if (error) {
    CutBack(ch.fd, st.st_size);
    if (position >= 0) ::lseek(ch.fd, position, SEEK_SET);
    // A replacement short of a line is not the file it was to be: it may no longer be committed.
    if (!ch.replaceTarget.empty()) ch.spoiled = *error;
    throw *error;
  }
}

void Files::refuseIfOpenElsewhere(const std::string& linuxPath, int except,
                                  std::string_view dosPath) const {
  struct stat target {};
  if (::stat(linuxPath.c_str(), &target) != 0) return;  // nothing there yet: nothing open
  for (int channel = kFirstChannel; channel <= kLastChannel; ++channel) {
    const std::unique_ptr<Channel>& ch = channels_[channel];
    struct stat open {};
    if (channel != except && ch && ::fstat(ch->fd, &open) == 0 && open.st_dev == target.st_dev &&
        open.st_ino == target.st_ino) {
      Fail(ErrorCode::kFileAlreadyOpen, "File already open", dosPath);
    }
  }
}

void Files::openReplacement(int channel, std::string_view dosPath) {
  if (channel < kFirstChannel || channel > kLastChannel) {
    throw FileError(ErrorCode::kBadFileNameOrNumber,
                    "Bad file number " + std::to_string(channel) + " for " + std::string(dosPath));
  }
  if (channels_[channel]) Fail(ErrorCode::kFileAlreadyOpen, "File already open", dosPath);
  const ResolvedPath where = ResolveDosPath(dosPath, currentDirectory_, PathTarget::kFile);
  struct stat old {};
  const bool hadOld = where.exists && ::stat(where.linuxPath.c_str(), &old) == 0;
  if (hadOld && !S_ISREG(old.st_mode)) Fail(ErrorCode::kPathFileAccessError, "Not a file", dosPath);
  refuseIfOpenElsewhere(where.linuxPath, 0, dosPath);
  // A name that is a link (a table shared by several working directories) keeps its link: the
  // file it leads to is the one replaced.
  const std::string target = hadOld ? RealPath(where.linuxPath) : where.linuxPath;
  // The rename needs only the directory's permission: a file the user may not write would be
  // replaced all the same.
  if (hadOld) RefuseUnwritable(target, dosPath);

  // The new file beside the old one (a rename works only within one file system), under a
  // hidden name no DOS path can name and no listing shows.
  const std::size_t slash = target.rfind('/');
  const std::string directory = target.substr(0, slash);
  const std::string base = target.substr(slash + 1);
  auto ch = std::make_unique<Channel>();
  ch->mode = Mode::kOutput;
  ch->dosPath = std::string(dosPath);
  ch->replaceTarget = target;
  for (int attempt = 0; ch->fd < 0; ++attempt) {
    const std::string name = directory + "/." + base + "." + std::to_string(::getpid()) + "-" +
                             std::to_string(++replacements_) + ".new";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      ch->fd = fd;
      ch->replacementPath = name;
    } else if (errno != EEXIST && errno != EINTR) {
      FailErrno(errno, dosPath);
    } else if (attempt > 100) {
      Fail(ErrorCode::kPathFileAccessError, "No name for a new file beside", dosPath);
    }
  }
  if (hadOld) ::fchmod(ch->fd, old.st_mode & 07777);
  struct stat st {};
  if (::fstat(ch->fd, &st) != 0) FailErrno(errno, dosPath);
  ch->device = st.st_dev;
  ch->inode = st.st_ino;
  channels_[channel] = std::move(ch);
}

void Files::commitReplacement(int channel) {
  Channel& open = use(channel, Mode::kOutput, std::nullopt, "committing a replacement");
  if (open.replacementPath.empty()) {
    Fail(ErrorCode::kBadFileMode, "Not a replacement", open.dosPath);
  }
  // Off its channel from here on: whatever fails below, the channel is closed and its
  // destructor removes the new file.
  std::unique_ptr<Channel> ch = std::move(channels_[channel]);
  if (ch->spoiled) throw *ch->spoiled;
  refuseIfOpenElsewhere(ch->replaceTarget, channel, ch->dosPath);
  RefuseUnwritable(ch->replaceTarget, ch->dosPath);  // made read-only since the open
  if (WriteFault* fault = writeFaultFor(*ch)) {
    fault->struck = true;
    throw FileError(fault->code, "Simulated write failure: " + ch->dosPath);
  }
  // Every byte on the disk before the name moves: after a power cut the name leads to a whole
  // file, the old one or the new one.
  while (::fsync(ch->fd) != 0) {
    if (errno != EINTR) FailErrno(errno, ch->dosPath);
  }
  const int fd = ch->fd;
  ch->fd = -1;
  if (::close(fd) != 0 && errno != EINTR) FailErrno(errno, ch->dosPath);
  if (::rename(ch->replacementPath.c_str(), ch->replaceTarget.c_str()) != 0) {
    FailErrno(errno, ch->dosPath);
  }
  ch->replacementPath.clear();
  // The rename itself on the disk; a directory that cannot be synced still holds the new name.
  const std::string directory = ch->replaceTarget.substr(0, ch->replaceTarget.rfind('/'));
  const int dir =
      ::open(directory.empty() ? "/" : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void Files::replaceWhole(int channel, std::string_view dosPath,
                         const std::function<void()>& write) {
  openReplacement(channel, dosPath);
  try {
    write();
  } catch (...) {
    close(channel);  // discarded: the old file stays
    throw;
  }
  commitReplacement(channel);
}

std::string Files::readLine(int channel) {
  Channel& ch = use(channel, Mode::kInput, std::nullopt, "reading a line");
  std::optional<std::string> line = ScanLine(ch);
  if (!line) Fail(ErrorCode::kInputPastEnd, "Input past end", ch.dosPath);
  return std::move(*line);
}

std::string Files::readItem(int channel, ItemKind kind) {
  Channel& ch = use(channel, Mode::kInput, std::nullopt, "reading an item");
  std::optional<std::string> item = ScanItem(ch, kind);
  if (!item) Fail(ErrorCode::kInputPastEnd, "Input past end", ch.dosPath);
  return std::move(*item);
}

bool Files::atEnd(int channel) {
  return use(channel, Mode::kInput, std::nullopt, "the end test").Peek() < 0;
}

void Files::write(int channel, std::string_view bytes) {
  Channel& ch = use(channel, Mode::kOutput, Mode::kAppend, "writing");
  writeWhole(ch, bytes);
}

void Files::writeLine(int channel, std::string_view text) {
  Channel& ch = use(channel, Mode::kOutput, Mode::kAppend, "writing");
  std::string line(text);
  line += "\r\n";
  writeWhole(ch, line);
}

std::int64_t Files::length(int channel) {
  Channel& ch = use(channel, std::nullopt, std::nullopt, "the file length");
  struct stat st {};
  if (::fstat(ch.fd, &st) != 0) FailErrno(errno, ch.dosPath);
  return static_cast<std::int64_t>(st.st_size);
}

void Files::kill(std::string_view dosPath) {
  const ResolvedPath where = ResolveDosPath(dosPath, currentDirectory_, PathTarget::kExistingFile);
  struct stat target {};
  if (::stat(where.linuxPath.c_str(), &target) != 0) FailErrno(errno, dosPath);
  for (const std::unique_ptr<Channel>& ch : channels_) {
    struct stat open {};
    if (ch && ::fstat(ch->fd, &open) == 0 && open.st_dev == target.st_dev &&
        open.st_ino == target.st_ino) {
      Fail(ErrorCode::kFileAlreadyOpen, "File already open", dosPath);
    }
  }
  if (::unlink(where.linuxPath.c_str()) != 0) FailErrno(errno, dosPath);
}

bool Files::exists(std::string_view dosPath) const {
  try {
    return ResolveDosPath(dosPath, currentDirectory_, PathTarget::kExistingFile).exists;
  } catch (const FileError& e) {
    if (e.code() == ErrorCode::kBadFileName) throw;
    return false;
  }
}

DirectoryListing Files::listDirectory(std::string_view dosPath) const {
  const ResolvedPath where = ResolveDosPath(dosPath, currentDirectory_, PathTarget::kDirectory);
  DirectoryListing listing;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(where.linuxPath.c_str()), &::closedir);
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR)
      Fail(ErrorCode::kPathNotFound, "Path not found", dosPath);
    FailErrno(errno, dosPath);
  }
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string name(e->d_name);
    if (name.empty() || name.front() == '.') continue;
    struct stat st {};
    if (::stat((where.linuxPath + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode)) {
      listing.entries.push_back({name, static_cast<std::int64_t>(st.st_size), false});
    } else if (S_ISDIR(st.st_mode)) {
      listing.entries.push_back({name, 0, true});
    }
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  struct statvfs fs {};
  if (::statvfs(where.linuxPath.c_str(), &fs) == 0) {
    listing.freeBytes = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  }
  return listing;
}

void Files::removeStaleReplacements(std::string_view dosPath) {
  std::string directory;
  try {
    directory = ResolveDosPath(dosPath, currentDirectory_, PathTarget::kDirectory).linuxPath;
  } catch (const FileError&) {
    return;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
  if (!dir) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir.get())) {
    const std::optional<pid_t> owner = ReplacementOwner(e->d_name);
    if (!owner) continue;
    // Another program at work in the same directory keeps its new file; so does this one.
    if (*owner != ::getpid() && !(::kill(*owner, 0) != 0 && errno == ESRCH)) continue;
    const std::string path = directory + "/" + e->d_name;
    const bool ours = std::any_of(channels_.begin(), channels_.end(), [&](const auto& ch) {
      return ch && ch->replacementPath == path;
    });
    struct stat st {};
    if (!ours && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stale.push_back(path);
  }
  for (const std::string& path : stale) ::unlink(path.c_str());
}

std::string Files::currentDirectory() const {
  return DosFormOfLinuxPath(currentDirectory_);
}

}  // namespace platform
