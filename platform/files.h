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
//   creates it empty, as the old runtime always did.
// Sequential files:
// - Input reads lines and input items (platform/files_items.h). A Ctrl+Z byte (26) ends the input
//   as the end of the file does: files carried over from DOS machines often end with one.
// - Reading at the end is kInputPastEnd. `atEnd` is the EOF test of input channels.
// - Output replaces the file; append adds to its end; both create a missing file. Writes go to
//   the file at once (no buffering here), so the file is complete on disk after each call.
// Only regular files open: a device or FIFO named as a file is kPathFileAccessError (and never
// blocks the open). One file may be open on several channels, as the programs never relied on a
// refusal; only deleting an open file is refused.
// Errors of form: a channel outside 1..15 or not open is kBadFileNameOrNumber; opening a channel
// that is open is kFileAlreadyOpen; an operation the channel's mode does not allow is
// kBadFileMode; a record number below 1 is kBadRecordNumber; a record of the wrong size or a
// record length outside 1..32767 is kIllegalFunctionCall.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files_items.h"

namespace platform {

enum class RandomOpen { kCreateIfMissing, kMustExist };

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

  // Closing a channel that is not open is no error. CloseAll closes every channel even when one
  // of them fails, then reports the first failure.
  void close(int channel);
  void closeAll();
  bool isOpen(int channel) const;

  std::optional<std::string> getRecord(int channel, std::int32_t recordNumber);
  void putRecord(int channel, std::int32_t recordNumber, std::string_view record);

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

  // The current directory in DOS form: the Linux path with "\" for "/", no drive letter, so that
  // it + "\" + a name maps back to that file.
  std::string currentDirectory() const;

 private:
  enum class Mode : int;
  struct Channel;
  void open(int channel, std::string_view dosPath, Mode mode, int recordLength, bool mustExist);
  // The open channel, checked to be in one of the given modes (none given: any mode).
  Channel& use(int channel, std::optional<Mode> mode1, std::optional<Mode> mode2,
               std::string_view operation) const;

  std::string currentDirectory_;  // Linux path
  std::array<std::unique_ptr<Channel>, kLastChannel + 1> channels_;
};

}  // namespace platform
