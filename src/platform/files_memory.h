// The file system in memory, for the unit tests, the fault sweep, the fuzz
// targets and the benchmarks: files are byte strings kept by path. It only
// keeps files; counting, logging and failing the calls is the work of the
// wrapper in platform/files_faults.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seams/file_system.h"

namespace tarvolin {

/// A file system held in memory. Paths are exact strings, never cleaned up:
/// "a/b" and "./a/b" are two paths. The directory of a path is the text
/// before its last '/', and "" is the current directory, which always
/// exists. There are regular files, directories and devices; a second name
/// for a file (`link`) stands for a hard link. Files read the stored bytes
/// as they are at the time of each read, so a file changed by the test while
/// it is open shows the change. A file's modification time, as its stamp
/// tells it, is the number of times its bytes were changed (by setFile or a
/// write) unless setModifiedTime put another; its change time counts every
/// change of its bytes, its times, its names and its read-only mark, as a
/// real file's change time moves with its link count.
///
/// A replacement's temporary file is `<directory>/.tarvolin-NNNNNN` (or
/// `.tarvolin-NNNNNN` in the current directory), and its file writes only to
/// the file it created, whatever is done to the names meanwhile. Its commit
/// is refused, and the temporary file removed, when the control file's path
/// now names one of the open input files (IsConfiguration) or a directory,
/// when the directory is gone or read-only, or when the temporary name no
/// longer names the file written (NotFound). A replacement over a directory
/// or a device is refused with NotRegularFile. A replacement holds
/// the old control file as it was at the creation: readOldStart reads that
/// file, whatever is done to its name meanwhile. Leftover temporary files
/// are the files with a temporary file's name in the control file's
/// directory that no replacement is writing (there are no owners or times).
/// No other run reaches these files: the lock of a control file is taken
/// at once, and no lock file is made.
/// Failures carry the <cerrno> codes and texts a POSIX system would give:
/// ENOENT (NotFound) for a missing path, EACCES (NotPermitted), EISDIR,
/// ENOTDIR, and EBADF for a call on a closed file or one in the wrong
/// direction (a write to a file open for reading, a read from a
/// replacement's file); a path that names no regular file to read is
/// NotRegularFile.
///
/// Files and replacements that it hands out must not outlive it. It is not
/// safe for use from several threads at once.
class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  Status openForReading(std::string_view path, std::unique_ptr<File>& file) override;
  Status createReplacement(std::string_view path,
                           std::unique_ptr<Replacement>& replacement) override;
  bool sameFile(std::string_view a, std::string_view b) override;

  // What a test sets up and looks at. None of these is a call through the
  // seam: they never fail.

  /// Puts `bytes` in the regular file at `path`. An existing regular file
  /// keeps its identity, its other names and its read-only mark, and files
  /// open on it see the new bytes; anything else at `path` gives way to a
  /// new file. Missing directories on the way are made.
  void setFile(std::string_view path, std::string bytes);
  /// The bytes of the regular file at `path`; nothing when `path` names no
  /// regular file.
  std::optional<std::string> fileContents(std::string_view path) const;
  /// Makes a directory at `path`, and the missing ones on the way to it.
  void makeDirectory(std::string_view path);
  /// Makes a device at `path`: it can be neither opened for reading nor
  /// replaced.
  void makeDevice(std::string_view path);
  /// Gives the file or device at `existing` the second name `newPath`, as a
  /// hard link does. False when `existing` is missing or a directory, or
  /// when `newPath` exists.
  bool link(std::string_view existing, std::string_view newPath);
  /// Marks what `path` names as read-only or writable again: a read-only
  /// file or device cannot be replaced, and no file can be created in a
  /// read-only directory. False when `path` names nothing.
  bool setReadOnly(std::string_view path, bool readOnly);
  /// The modification time of the regular file at `path`, as its stamp
  /// tells it; 0 when `path` names no regular file.
  int64_t modifiedTime(std::string_view path) const;
  /// Sets the modification time of the regular file at `path`, as `touch
  /// -d` does; its change time moves on. False when `path` names no regular
  /// file.
  bool setModifiedTime(std::string_view path, int64_t modified);
  /// Removes the name `path` of a file or device; other names of the same
  /// file and files open on it keep it. False when `path` names no file or
  /// device.
  bool removeFile(std::string_view path);
  /// Whether `path` names anything.
  bool exists(std::string_view path) const;
  /// Every path that names something, sorted, directories included and the
  /// current directory left out.
  std::vector<std::string> paths() const;

  /// The path of the temporary file that `replacement` writes, for as long
  /// as it lives, when this file system handed it out; "" for any other.
  std::string temporaryPath(const Replacement& replacement) const;

 private:
  struct Node;
  class MemoryFile;
  class MemoryReplacement;
  using Entries = std::map<std::string, std::shared_ptr<Node>, std::less<>>;

  /// What `path` names, or null.
  Node* find(std::string_view path) const;
  void makeParents(std::string_view path);
  std::string newTemporaryPath(std::string_view directory);
  /// Removes `path` when it still names `node`.
  void removeIfStill(const std::string& path, const Node* node);

  Entries entries_;
  uint64_t temporaryCounter_ = 0;
  /// The temporary file of each replacement that lives, by the replacement.
  std::map<const Replacement*, std::string> temporaries_;
};

}  // namespace tarvolin
