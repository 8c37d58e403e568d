#pragma once
// DOS paths on a Linux file system.
//
// The programs name files the DOS way: "\" between components, names in upper case, and DOS
// itself was blind to case. Here a path is split on "\" (or "/"), each component is looked up
// case-blind in its directory, and the result is an ordinary Linux path. Nothing else is
// interpreted: no drive letters (refused), no wildcards (refused), no shell, no "~", no
// environment. A name the operator typed only ever names one file.
//
// Rules, in one place:
// - "C:" or "C:\..." and every other ":" are refused with kBadFileName: there are no drives.
// - Bytes DOS never allowed in a name (control bytes, `"` `*` `<` `>` `?` `|`) are refused with
//   kBadFileName, so "*.RAN" can never stand for several files.
// - A path that starts with "\" is taken from the Linux root ("\DATA\X.RAN" is /DATA/X.RAN, found
//   case-blind); any other path from the current directory the caller gives.
// - Empty components are skipped ("A\\B" is "A\B"); "." and ".." keep their usual meaning.
// - Case-blind means ASCII letters only; CP437 bytes above 127 must match exactly. Among several
//   entries that match, the exactly equal one wins, then the first in byte order.
// - A directory on the way that cannot be found is kPathNotFound; a missing final file is
//   kFileNotFound; a final name that turns out to be a directory is kPathFileAccessError.
// - A new file is created with its name as given. A new name beginning with "." is refused
//   (kBadFileName): DOS names have a base name, and such a file would be hidden from listings.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DosPath {
  bool absolute = false;                // began with "\" (or "/")
  std::vector<std::string> components;  // empty components dropped; "." and ".." kept
  bool endsWithSeparator = false;       // "\DATA\" names a directory, never a file
};

// Splits and checks the form of a DOS path; throws FileError(kBadFileName) on a drive letter or a
// byte no DOS name may hold. Touches no file system.
DosPath ParseDosPath(std::string_view text);

// ASCII letters compared without case; every other byte exactly.
bool EqualsCaseBlind(std::string_view a, std::string_view b);

// The entry among `entries` that `wanted` names: the exactly equal one, else the first case-blind
// match in byte order, else nothing.
std::optional<std::string> PickCaseBlindMatch(std::string_view wanted,
                                              const std::vector<std::string>& entries);

// How the programs see a Linux directory: "/" shown as "\", no drive ("/home/lab" is
// "\home\lab", the root is "\"). Joined with "\" and a name it maps back to the same place.
std::string DosFormOfLinuxPath(std::string_view linuxPath);

enum class PathTarget {
  kExistingFile,  // must exist and be a file
  kFile,          // may exist (then its name on disk is used) or is to be created as given
  kDirectory,     // must be an existing directory; an empty path is the current directory
};

struct ResolvedPath {
  std::string linuxPath;
  bool exists = false;
};

// Finds `dosPath` on disk below `currentDirectory` (a Linux path) as the rules above say. Throws
// FileError: kBadFileName, kPathNotFound, kFileNotFound, kPathFileAccessError, kPermissionDenied.
ResolvedPath ResolveDosPath(std::string_view dosPath, const std::string& currentDirectory,
                            PathTarget target);

}  // namespace platform
