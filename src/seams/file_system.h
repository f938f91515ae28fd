// The file system as the program sees it: the few things it asks of files.
// The platform edge implements it for POSIX and for Windows; an in-memory
// implementation serves the tests, the fuzz targets and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace tarvolin {

/// A system error code; 0 means success. Only zero and non-zero are told
/// apart by the program; the codes themselves are the platform's.
using ErrorCode = uint32_t;

/// The code for "no such file", used where a path names something that is
/// not a regular file and the platform gives no code of its own.
inline constexpr ErrorCode NoSuchFile = 2;

/// The code of a commit refused because the file that it would replace is
/// the open configuration itself.
inline constexpr ErrorCode WouldReplaceConfiguration = 0xFFFF0001u;

/// The code of a pass over the configuration refused because its size or
/// modification time is no longer what it was when it was opened.
inline constexpr ErrorCode ConfigurationChanged = 0xFFFF0002u;

/// What a path names, with symbolic links followed.
enum class FileKind { Missing, Regular, Directory, Other };

/// An open file. Reading goes on from where the last read stopped, from the
/// first byte on, until rewind starts it again at the first byte; writing
/// appends.
class File {
 public:
  virtual ~File() = default;

  /// Reads up to `n` bytes into `buffer`; `got` is set to the number read,
  /// 0 at the end of the file.
  virtual ErrorCode read(char* buffer, size_t n, size_t& got) = 0;
  /// Writes the first `put` of the `n` bytes at `buffer`. On success `put`
  /// is at least 1 when `n` is not 0; a write may be short.
  virtual ErrorCode write(const char* buffer, size_t n, size_t& put) = 0;
  /// Moves back to the first byte: the next read starts there.
  virtual ErrorCode rewind() = 0;
  /// The file's present size in bytes and the time of its latest change, in
  /// a unit of the platform's own: two stamps of one file are compared for
  /// equality only.
  virtual ErrorCode stamp(uint64_t& size, int64_t& modified) = 0;
  /// Waits until what was written is on the disk.
  virtual ErrorCode sync() = 0;
  /// Closes the file; every later call fails. A file that is destroyed
  /// without a close is closed quietly.
  virtual ErrorCode close() = 0;
};

/// The new control file while it is written: a temporary file beside the
/// old control file, which takes its place when it is complete, or the old
/// control file itself when that is not a regular file (a device, a FIFO)
/// and is written straight into. Destroyed without a commit, it removes the
/// temporary file and leaves the old control file as it was.
class Replacement {
 public:
  virtual ~Replacement() = default;

  /// The open file that receives the new text.
  virtual File& file() = 0;
  /// Closes the file and puts it in place of the old control file, keeping
  /// what the old one had of permissions; the new text is on the disk
  /// before it takes the old one's place. `configuration`, when not null, is
  /// the open configuration (a file of the same FileSystem): when the old
  /// control file has become that very file, the commit is refused with
  /// WouldReplaceConfiguration. On any failure the temporary file is
  /// removed and the old control file stays as it was. A file written
  /// straight into is only closed. The temporary file is only ever renamed
  /// or removed while its name still leads to the file that was written.
  virtual ErrorCode commit(const File* configuration) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Opens the existing regular file at `path` for reading. Anything else
  /// (missing, a directory, a device, a FIFO) fails, and nothing waits.
  virtual ErrorCode openForReading(std::string_view path, std::unique_ptr<File>& file) = 0;

  /// Prepares to replace the control file at `path`: checks that it can be
  /// written and creates the temporary file in its directory. Fails when
  /// the directory is missing or not writable, when `path` is a directory,
  /// or when it exists and is not writable.
  virtual ErrorCode createReplacement(std::string_view path,
                                      std::unique_ptr<Replacement>& replacement) = 0;

  /// What `path` names, with symbolic links followed. A path that cannot be
  /// looked at counts as Missing.
  virtual FileKind kindOf(std::string_view path) = 0;

  /// Whether both paths name one existing file, however they are spelled
  /// and through whatever links. When either cannot be looked at, false.
  virtual bool sameFile(std::string_view a, std::string_view b) = 0;
};

}  // namespace tarvolin
