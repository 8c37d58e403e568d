#pragma once
// The numbered file channels of one program, as the programs were written against them.
//
// Channels are 1 to 15. Paths are DOS paths (platform/dos_path.h), relative ones taken from the
// current directory given at construction; nothing here ever changes the process's directory.
// Bytes are bytes: files hold CP437 text and nothing is transcoded; every text line written ends
// with CR LF. Every failure is a FileError carrying the runtime's error number.
//
// Random files (fixed-length records, numbered from 1):
// - `getRecord` of a record that lies wholly beyond the end gives std::nullopt; a last record that
//   is only partly on disk comes back full length, its missing bytes as zero bytes.
// - `putRecord` beyond the end grows the file; records in the gap (and the tail of a partial last
//   record) read as zero bytes, which is what the file system gives for an extended file.
// - `RandomOpen::kMustExist` refuses a missing file with kFileNotFound; `kCreateIfMissing`
//   creates it empty, as the old runtime always did. `kReadOnly` opens an existing file for its
//   records only (a file from outside that nothing here writes, which may be read-only): it is
//   kFileNotFound when missing, and `putRecord` refuses it with kPermissionDenied.
// - `putRecord` writes the record whole or not at all, as far as the system lets it: one write of
//   the whole record; should it fail part-way (a full disk), the bytes it replaced are put back
//   and a file it grew is cut back to its old length before the FileError (kDiskFull,
//   kDeviceIoError, ...) is thrown, so the file is as it was.
// Sequential files:
// - Input reads lines and input items (platform/files_items.h). A Ctrl+Z byte (26) ends the input
//   as the end of the file does: files carried over from DOS machines often end with one.
// - Reading at the end is kInputPastEnd. `atEnd` is the EOF test of input channels.
// - Output replaces the file; append adds to its end; both create a missing file. Writes go to
//   the file at once (no buffering here), so the file is complete on disk after each call. A
//   `write` or `writeLine` that fails part-way is taken back (the file cut to its length before
//   the call), so a full disk never leaves half a line: the file ends with the last whole one.
// Files rewritten whole (a calibration table, a page of results): `openReplacement` opens an
// output channel whose bytes go to a new file beside the one named (a hidden name in the same
// directory, so a listing never shows it), and `commitReplacement` puts every byte on the disk
// and renames the new file over the old one in one step. The name therefore always leads to the
// whole old file or the whole new one, never to a half-written one. Whatever does not reach the
// commit discards the new file and leaves the old one as it was: `close` of the channel,
// `closeAll` (the program's end, also after a termination request), the destructor, an abandon
// out of the writer. A write that fails spoils the replacement, so a commit after it refuses.
// A name that is a link stays a link: the file it leads to is replaced, in its own directory.
// Like `kill`, a replacement refuses a file that is open on another channel (kFileAlreadyOpen),
// at the open and at the commit: that channel would go on with a file that has lost its name.
// A process killed outright leaves at most a hidden new file behind, and the old file whole;
// `removeStaleReplacements` clears such leftovers when a program starts again.
// Read-only files: a file whose owner may not write it (its owner's write permission off, the
// old read-only attribute) is refused for every write (random, output, append, replacement) with
// kPermissionDenied, also to a user the system would let write it; a file this user may not
// write (another owner's, a read-only file system) is refused likewise, also by a replacement,
// whose rename alone the directory would allow.
// Appending: a text file opened for appending that ends in a line cut short (a program killed
// in the middle of a write) is first cut back to its last whole line, ended by a line feed or by
// a page's form feed, so the next line never joins the fragment.
// Test seam: `failWrites` makes writes fail as a full disk or a failing device would, with real
// short writes underneath, so tests of every program can drive their write-error paths.
// Only regular files open: a device or FIFO named as a file is kPathFileAccessError (and never
// blocks the open). One file may be open on several channels, as the programs never relied on a
// refusal; only deleting or replacing an open file is refused.
// Errors of form: a channel outside 1..15 or not open is kBadFileNameOrNumber; opening a channel
// that is open is kFileAlreadyOpen; an operation the channel's mode does not allow is
// kBadFileMode; a record number below 1 is kBadRecordNumber; a record of the wrong size or a
// record length outside 1..32767 is kIllegalFunctionCall.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files_items.h"
#include "platform/runtime_error.h"

namespace platform {

enum class RandomOpen { kCreateIfMissing, kMustExist, kReadOnly };

struct DirectoryEntry {
  std::string name;  // as it stands on disk
  std::int64_t size = 0;
  bool isDirectory = false;
};

struct DirectoryListing {
  std::vector<DirectoryEntry> entries;  // in byte order of the names
  std::uint64_t freeBytes = 0;          // available to this user on that file system
};

class Files {
 public:
  static constexpr int kFirstChannel = 1;
  static constexpr int kLastChannel = 15;
  static constexpr int kMaxRecordLength = 32767;

  // `currentDirectory` is a Linux path; a relative one is taken from the process's directory.
  // Throws FileError(kPathNotFound) when it is not a directory.
  explicit Files(const std::string& currentDirectory);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  void openRandom(int channel, std::string_view dosPath, int recordLength, RandomOpen how);
  void openInput(int channel, std::string_view dosPath);
  void openOutput(int channel, std::string_view dosPath);
  void openAppend(int channel, std::string_view dosPath);
  // Whole-file replacement (see above). The new file takes the old one's permissions.
  void openReplacement(int channel, std::string_view dosPath);
  // Flushes the new file to the disk, renames it over the old one and closes the channel. On
  // any failure the new file is removed, the old one left, the channel closed and the error
  // thrown (the write's own error when a write had failed).
  void commitReplacement(int channel);
  // The two around `write`, which writes the file's contents on `channel`: committed when it
  // returns, discarded when it throws (and the exception goes on).
  void replaceWhole(int channel, std::string_view dosPath, const std::function<void()>& write);

  // Closing a channel that is not open is no error. CloseAll closes every channel even when one
  // of them fails, then reports the first failure.
  void close(int channel);
  void closeAll();
  bool isOpen(int channel) const;

  std::optional<std::string> getRecord(int channel, std::int32_t recordNumber);
  void putRecord(int channel, std::int32_t recordNumber, std::string_view record);
  // Cuts the random file on `channel` back to `length` bytes: what records written since it had
  // that length added is gone again. A file no longer than that is left as it is.
  void cutBack(int channel, std::int64_t length);

  // The next line without its end (LINE INPUT #).
  std::string readLine(int channel);
  // The next input item as raw text (INPUT #); the caller converts number items.
  std::string readItem(int channel, ItemKind kind);
  bool atEnd(int channel);

  void write(int channel, std::string_view bytes);
  void writeLine(int channel, std::string_view text = {});  // text, then CR LF

  // The file's length in bytes (LOF), for every mode; a Ctrl+Z that ends an input counts.
  std::int64_t length(int channel);

  // Deletes one file (no wildcards). A file open on a channel is kFileAlreadyOpen: on Linux the
  // channel would go on writing into a file that no longer has a name.
  void kill(std::string_view dosPath);
  // Whether the path names an existing file (not a directory). Throws only for a path of
  // impossible form (kBadFileName).
  bool exists(std::string_view dosPath) const;
  // Files and directories of a directory (an empty path is the current directory); names that
  // begin with "." are Linux's hidden files and are left out, as DOS left hidden files out.
  DirectoryListing listDirectory(std::string_view dosPath) const;

  // Removes the new files of replacements whose process is gone (killed before its commit) from
  // the directory `dosPath` names (the current directory when empty): only names of this layer's
  // own hidden pattern, only of processes that no longer run (and none of this one's open
  // channels). Anything else in the directory is left. Failures are not reported: a leftover
  // that cannot go is only hidden clutter.
  void removeStaleReplacements(std::string_view dosPath = {});

  // The current directory in DOS form: the Linux path with "\" for "/", no drive letter, so that
  // it + "\" + a name maps back to that file.
  std::string currentDirectory() const;

  // Test seam. From now on, writes (putRecord, write, writeLine, and the commit of a replacement)
  // to the file `dosPath` names (any file when it is empty; a replacement of that file counts as
  // writing it) fail as a full disk (kDiskFull) or a failing device (kDeviceIoError)
  // would: `after` of them still succeed; in the next, `partialBytes` bytes reach the file
  // before the system reports the error (a short write, then the failure; room for the whole
  // write lets it through and the next one fails), and every later write to that file fails at
  // once, as a disk that is full stays full. The file is matched by what is on disk when a write
  // comes (so any spelling of its name, and a file created later, match).
  void failWrites(std::string_view dosPath, ErrorCode code = ErrorCode::kDiskFull, int after = 0,
                  std::size_t partialBytes = 0);
  // Ends every failure set by failWrites (the disk has room again).
  void clearWriteFaults();

 private:
  enum class Mode : int;
  struct Channel;
  struct WriteFault;
  // The failure that a write to `ch` meets now, if the test seam set one; counts the write.
  WriteFault* writeFaultFor(const Channel& ch);
  // Writes all of `bytes` (at `offset`, or at the file's position when it is negative) and
  // gives back how many went out; throws nothing. `error` receives the failure, if any.
  std::size_t writeBytes(Channel& ch, std::string_view bytes, std::int64_t offset,
                         WriteFault* fault, std::optional<FileError>& error);
  void writeWhole(Channel& ch, std::string_view bytes);
  void open(int channel, std::string_view dosPath, Mode mode, int recordLength, bool mustExist,
            bool readOnly = false);
  // kFileAlreadyOpen when the file at `linuxPath` is open on a channel other than `except`.
  void refuseIfOpenElsewhere(const std::string& linuxPath, int except,
                             std::string_view dosPath) const;
  // The open channel, checked to be in one of the given modes (none given: any mode).
  Channel& use(int channel, std::optional<Mode> mode1, std::optional<Mode> mode2,
               std::string_view operation) const;

  std::string currentDirectory_;  // Linux path
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
  std::vector<WriteFault> writeFaults_;
  std::uint64_t replacements_ = 0;  // numbers the new files of replacements
};

}  // namespace platform
