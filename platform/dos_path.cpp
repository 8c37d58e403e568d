/*
 * Turns a DOS path into a Linux path by walking the disk one directory at a time. ParseDosPath
 * checks and splits the text first; ResolveDosPath then starts at the root or the caller's
 * directory, and FindEntry gives each component its spelling on disk before the next is looked up
 * beneath it. Refusals are thrown through Fail, with the path as the caller wrote it in the
 * message. Nothing is kept between calls, so an answer describes the disk only at the moment of
 * the lookup.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/runtime_error.h"

namespace platform {
namespace {

[[noreturn]] void Fail(ErrorCode code, std::string_view why, std::string_view dosPath) {
  std::string what(why);
  what += ": ";
  what += dosPath;
  throw FileError(code, what);
}

// The byte comes in unsigned: as a negative char, a CP437 byte above 127 would fall under the
// control-byte test.
bool IsForbiddenByte(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"':
    case '*':
    case '<':
    case '>':
    case '?':
    case '|':
      return true;
    default:
      return false;
  }
}

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

enum class Kind { kMissing, kDirectory, kOther };

// Follows links, so a link to a directory counts as a directory. Any failure of stat reads as
// missing.
Kind KindOf(const std::string& linuxPath) {
  struct stat st {};
  if (::stat(linuxPath.c_str(), &st) != 0) return Kind::kMissing;
  return S_ISDIR(st.st_mode) ? Kind::kDirectory : Kind::kOther;
}

// The name under which `wanted` stands in `dir`, or nothing. `dir` must be a directory.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& wanted,
                                     std::string_view dosPath) {
  struct stat st {};
  // lstat rather than stat, so that a dangling link is still found by its name.
  if (::lstat(Join(dir, wanted).c_str(), &st) == 0) return wanted;  // the exact name wins
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) {
    if (errno == EACCES) Fail(ErrorCode::kPermissionDenied, "Permission denied", dosPath);
    Fail(ErrorCode::kPathNotFound, "Path not found", dosPath);
  }
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d.get())) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    // Gathers every match, because readdir promises no order; the choice among them is made
    // afterwards.
    if (EqualsCaseBlind(name, wanted)) names.emplace_back(name);
  }
  return PickCaseBlindMatch(wanted, names);
}

}  // namespace

DosPath ParseDosPath(std::string_view text) {
  DosPath path;
  std::string component;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') {
      Fail(ErrorCode::kBadFileName, "Drive letters and devices are not supported", text);
    }
    if (IsForbiddenByte(static_cast<unsigned char>(c))) {
      Fail(ErrorCode::kBadFileName, "Bad file name", text);
    }
    if (c == '\\' || c == '/') {
      if (i == 0) path.absolute = true;
      // The move leaves the component with unspecified contents, hence the clear that follows.
      if (!component.empty()) path.components.push_back(std::move(component));
      component.clear();
    } else {
      component += c;
    }
  }
  // Read from the text, since "DATA" and "DATA\" give the same components.
  path.endsWithSeparator = !text.empty() && (text.back() == '\\' || text.back() == '/');
  if (!component.empty()) path.components.push_back(std::move(component));
  return path;
}

bool EqualsCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string> PickCaseBlindMatch(std::string_view wanted,
                                              const std::vector<std::string>& entries) {
  std::optional<std::string> best;
  for (const std::string& e : entries) {
    if (e == wanted) return e;
    // For "x.ran" among "X.ran" and "X.RAN" the result is "X.RAN", as "R" sorts before "r". The
    // loop still runs on, for an exact match may come later.
    if (EqualsCaseBlind(e, wanted) && (!best || e < *best)) best = e;
  }
  return best;
}

std::string DosFormOfLinuxPath(std::string_view linuxPath) {
  std::string dos(linuxPath);
  while (dos.size() > 1 && dos.back() == '/') dos.pop_back();
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

ResolvedPath ResolveDosPath(std::string_view dosPath, const std::string& currentDirectory,
                            PathTarget target) {
  const DosPath path = ParseDosPath(dosPath);
  const bool wantsFile = target != PathTarget::kDirectory;
  // Also guarantees a last component for the count and the back() below; without it, zero
  // components less one would wrap around.
  if (wantsFile && (path.components.empty() || path.endsWithSeparator)) {
    Fail(ErrorCode::kBadFileName, "Bad file name", dosPath);
  }

  std::string dir = path.absolute ? std::string("/") : currentDirectory;
  if (KindOf(dir) != Kind::kDirectory) Fail(ErrorCode::kPathNotFound, "Path not found", dosPath);
  // For a file the last component is held back: "\DATA\X.RAN" walks one directory, DATA, and
  // leaves X.RAN for the lookup below.
  const std::size_t dirCount = path.components.size() - (wantsFile ? 1 : 0);
  for (std::size_t i = 0; i < dirCount; ++i) {
    const std::string& c = path.components[i];
    if (c == ".") continue;
    // ".." goes into the path as it stands for the system to resolve, so after a link it means the
    // parent of the directory the link leads to.
    std::optional<std::string> found = (c == "..") ? c : FindEntry(dir, c, dosPath);
    if (!found) Fail(ErrorCode::kPathNotFound, "Path not found", dosPath);
    std::string next = Join(dir, *found);
    if (KindOf(next) != Kind::kDirectory) Fail(ErrorCode::kPathNotFound, "Path not found", dosPath);
    dir = std::move(next);
  }
  if (!wantsFile) return {dir, true};

  const std::string& name = path.components.back();
  // A final "." or ".." skips the lookup and ends in the directory case below.
  std::optional<std::string> found = (name == "." || name == "..")
                                         ? std::optional<std::string>(name)
                                         : FindEntry(dir, name, dosPath);
  if (!found) {
    if (target == PathTarget::kExistingFile) {
      Fail(ErrorCode::kFileNotFound, "File not found", dosPath);
    }
    if (name.front() == '.') Fail(ErrorCode::kBadFileName, "Bad file name", dosPath);
    return {Join(dir, name), false};
  }
  std::string full = Join(dir, *found);
  switch (KindOf(full)) {
    case Kind::kDirectory:
      Fail(ErrorCode::kPathFileAccessError, "Path/File access error", dosPath);
    case Kind::kMissing:  // a dangling link: nothing is there to open
      if (target == PathTarget::kExistingFile) {
        Fail(ErrorCode::kFileNotFound, "File not found", dosPath);
      }
      // The path is the link's own, reported as not existing although its name is on disk.
      return {std::move(full), false};
    case Kind::kOther:
      break;
  }
  return {std::move(full), true};
}

}  // namespace platform
