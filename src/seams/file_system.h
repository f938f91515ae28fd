// The file system as the program sees it: the few things it asks of files.
// The platform edge implements it for POSIX and for Windows; an in-memory
// implementation serves the tests, the fuzz targets and the benchmarks.
// Every call gives a Status (seams/status.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seams/status.h"

namespace tarvolin {

/// The most bytes of the old control file's start that a replacement reads
/// for its caller: enough to learn its line ends.
inline constexpr size_t OldStartSize = 65536;

/// What tells whether an open file has changed: its size, the time its
/// bytes were last changed, and the time anything of it was last changed
/// (its bytes, its permissions, its names), which no user can set back. The
/// times are in a unit of the platform's own: two stamps of one file are
/// compared for equality only.
struct FileStamp {
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;

  bool operator==(const FileStamp&) const = default;
};

/// What tells one file from every other while it is open, however it is
/// named: on POSIX its device and inode, on Windows its volume and file
/// index. Only compared for equality.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;

  bool operator==(const FileIdentity&) const = default;
};

/// Who owns a file: the user's and the group's numbers.
struct FileOwner {
  uint32_t user = 0;
  uint32_t group = 0;
};

/// An open file. Reading goes on from where the last read stopped, from the
/// first byte on, until rewind starts it again at the first byte; writing
/// appends.
class File {
 public:
  virtual ~File() = default;

  /// Reads up to `n` bytes into `buffer`; `got` is set to the number read,
  /// 0 at the end of the file.
  virtual Status read(char* buffer, size_t n, size_t& got) = 0;
  /// Reads up to `n` bytes, at most its size, into the start of `block`, as
  /// read does; the platform may instead exchange `block`'s storage for a
  /// buffer of the same size into which it read those bytes ahead. What
  /// stands in `block` after the bytes read is not kept.
  virtual Status readBlock(std::vector<char>& block, size_t n, size_t& got) {
    return read(block.data(), n, got);
  }
  /// Writes the first `put` of the `n` bytes at `buffer`. On success `put`
  /// is at least 1 when `n` is not 0; a write may be short.
  virtual Status write(const char* buffer, size_t n, size_t& put) = 0;
  /// Moves back to the first byte: the next read starts there.
  virtual Status rewind() = 0;
  /// The file's present stamp.
  virtual Status stamp(FileStamp& stamp) = 0;
  /// Waits until what was written is on the disk.
  virtual Status sync() = 0;
  /// Closes the file; every later call fails. A file that is destroyed
  /// without a close is closed quietly.
  virtual Status close() = 0;
  /// The file's identity, as it was when it was opened; it stays known
  /// after a close.
  virtual FileIdentity identity() const = 0;
  /// The file's owner when it was opened; nothing where files have no
  /// owners.
  virtual std::optional<FileOwner> owner() const { return std::nullopt; }
};

/// The new control file while it is written: a temporary file beside the
/// old control file, which takes its place when it is complete. The old
/// control file, when there is one, stays open from the creation on: its
/// first bytes and its permissions are taken from that open file, never
/// from a second opening by name. Destroyed without a commit, it removes
/// the temporary file and leaves the old control file as it was.
class Replacement {
 public:
  virtual ~Replacement() = default;

  /// The open file that receives the new text.
  virtual File& file() = 0;
  /// Reads the first bytes of the old control file into `buffer`, up to
  /// `n` of them and at most OldStartSize, from the file opened on it at
  /// the creation; `got` is set to the number read, fewer than that only at
  /// the end of the file, and 0 when there was no old control file. A
  /// failure (the old file was open for writing only, or reading it
  /// failed) leaves `got` at 0.
  virtual Status readOldStart(char* buffer, size_t n, size_t& got) = 0;
  /// Reads up to `n` bytes of the old control file at `offset` into
  /// `buffer`, from the file opened on it at the creation where the
  /// platform keeps it open; `got` is 0 at its end, and when there was no
  /// old control file.
  virtual Status readOldAt(uint64_t offset, char* buffer, size_t n, size_t& got) = 0;
  /// Appends to `names` the file names of temporary files that earlier
  /// replacements left in the control file's directory and that no
  /// replacement of this run is writing: regular files of the running user
  /// with a temporary file's name, last written before this file system was
  /// made. Only looks: nothing is removed, and what cannot be looked at is
  /// left out.
  virtual void findLeftovers(std::vector<std::string>& names) = 0;
  /// Closes the file and puts it in place of the old control file, keeping
  /// what the old one had of permissions, less any set-user-ID and
  /// set-group-ID bits; the new text is on the disk before it takes the old
  /// one's place. `inputs` are the identities of the files that the run
  /// reads (the configuration and the files it includes): when the old
  /// control file has become one of them, the commit is refused with
  /// IsConfiguration. On any failure the temporary file is removed and the
  /// old control file stays as it was. The temporary file is only ever
  /// renamed or removed while its name still leads to the file that was
  /// written.
  virtual Status commit(std::span<const FileIdentity> inputs) = 0;
  /// For a file that does not exist yet: the commit gives it the owner,
  /// group, mode and ACL of `like`'s old file, as it keeps those of an old
  /// file of its own, so that a side file beside the control file is made
  /// like the control file. Nothing where `like` has no old file, or where
  /// files have no owners.
  virtual void makeLike(Replacement& like) { (void)like; }
  /// After a commit: the lines that tell the user what the new file does not
  /// share with the old one (its owner or group could not be kept; the old
  /// file's other names, its hard links, keep the old text). Empty when
  /// there is nothing to tell, or where files have no owners and links.
  virtual std::vector<std::string> warnings() const { return {}; }
};

/// The lock of one control file, held from the time it is handed out until
/// it is destroyed. The system lets it go, too, when the process ends, however
/// it ends: there is nothing to clean up. The lock file stays.
class ControlFileLock {
 public:
  virtual ~ControlFileLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  /// Opens the existing regular file at `path` for reading. Anything else
  /// (missing, a directory, a device, a FIFO) fails, and nothing waits.
  virtual Status openForReading(std::string_view path, std::unique_ptr<File>& file) = 0;

  /// openForReading, on behalf of `reader`: when the running user is the
  /// superuser and `reader` another user, a file that `reader` could not
  /// read by its owner, group and mode bits is refused with NotPermitted,
  /// and so is any path that cannot be looked at, so that the refusal tells
  /// nothing of what that user may not see. Where files have no owners, the
  /// same as openForReading.
  virtual Status openForReadingAs(std::string_view path, std::unique_ptr<File>& file,
                                  const FileOwner& reader) {
    (void)reader;
    return openForReading(path, file);
  }

  /// Prepares to replace the control file at `path`: checks that it can be
  /// written, opens the old control file and creates the temporary file in
  /// its directory. Fails with NotRegularFile, before anything is made,
  /// when `path` names something other than a regular file (a directory, a
  /// FIFO, a socket, a device); with LinkNotFollowed for a symbolic link on
  /// the path that is not followed; with another kind when the directory is
  /// missing or not writable, or when the old file is not writable.
  virtual Status createReplacement(std::string_view path,
                                   std::unique_ptr<Replacement>& replacement) = 0;

  /// Whether both paths name one existing file, however they are spelled
  /// and through whatever links. When either cannot be looked at, false.
  virtual bool sameFile(std::string_view a, std::string_view b) = 0;

  /// Takes the lock that keeps runs on the control file at `path` apart, so
  /// that one run at a time reads and replaces it: a lock on the lock file
  /// `.NAME.lock` beside the control file (NAME its file name, after the
  /// links on the way are followed as createReplacement follows them),
  /// which is made 0600 when it is missing and never removed. While another
  /// run holds the lock, waits for it, up to `wait` (not at all for 0).
  /// Fails with Locked when the wait ends first; with LockFileNotUsable,
  /// and no wait, when the lock file is not a regular file of the running
  /// user's alone, so that no other user can hold the run back, or when its
  /// file system keeps no locks; with the
  /// kinds of createReplacement when the control file's place cannot be
  /// found or the lock file cannot be made. On success `lock` holds the
  /// lock. Where no other run can reach the files (files in memory), it is
  /// taken at once.
  virtual Status lockControlFile(std::string_view path, std::chrono::milliseconds wait,
                                 std::unique_ptr<ControlFileLock>& lock) {
    (void)path;
    (void)wait;
    lock = std::make_unique<ControlFileLock>();
    return {};
  }
};

/// A FileSystem that hands every call to another one: a wrapper that
/// changes a few calls overrides those alone.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : target_(target) {}

  Status openForReading(std::string_view path, std::unique_ptr<File>& file) override {
    return target_.openForReading(path, file);
  }
  Status openForReadingAs(std::string_view path, std::unique_ptr<File>& file,
                          const FileOwner& reader) override {
    return target_.openForReadingAs(path, file, reader);
  }
  Status createReplacement(std::string_view path,
                           std::unique_ptr<Replacement>& replacement) override {
    return target_.createReplacement(path, replacement);
  }
  bool sameFile(std::string_view a, std::string_view b) override {
    return target_.sameFile(a, b);
  }
  Status lockControlFile(std::string_view path, std::chrono::milliseconds wait,
                         std::unique_ptr<ControlFileLock>& lock) override {
    return target_.lockControlFile(path, wait, lock);
  }

 protected:
  FileSystem& target() { return target_; }

 private:
  FileSystem& target_;
};

}  // namespace tarvolin
