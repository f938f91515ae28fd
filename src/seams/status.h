// The outcome of a call through the file seam: success, or a failure of one
// of a few kinds that the program tells apart, with what the system said of
// it and the path, or the part of a path, that failed.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace tarvolin {

/// The system's own number for a failure: errno on POSIX, GetLastError's
/// code on Windows; 0 for a failure that the program finds itself.
using SystemCode = uint32_t;

/// The kinds of outcome that the program acts on.
enum class StatusKind : uint8_t {
  Ok,
  /// No such file or directory.
  NotFound,
  /// The running user may not do it.
  NotPermitted,
  /// The disk, or the user's quota, is full.
  NoSpace,
  /// The path names a directory, a FIFO, a socket or a device.
  NotRegularFile,
  /// A symbolic link on the path is not followed: it belongs to another
  /// user and leads to a file of a third. `path` is the link; `text` says
  /// whose it is and whose file it leads to.
  LinkNotFollowed,
  /// A file read is no longer what it was when it was opened.
  Changed,
  /// The file that would be replaced is one that the run reads.
  IsConfiguration,
  /// The file is larger than the program reads.
  TooLarge,
  /// Another run holds the lock of the control file and did not let it go
  /// within the time given. `path` is the lock file.
  Locked,
  /// The lock file is not one that the run may use: it belongs to another
  /// user, it is no regular file of its own (a symbolic link, a directory,
  /// a FIFO, a file with other names), or its file system keeps no locks.
  /// `path` is the lock file; `text` says what it is ("belongs to bob", "is
  /// a symbolic link").
  LockFileNotUsable,
  /// Any other failure.
  IoError,
};

/// A plain record: its kind, and for a failure the system's code, the
/// system's text for it (or the program's own) and the path that failed.
struct Status {
  StatusKind kind = StatusKind::Ok;
  SystemCode code = 0;
  std::string text;
  std::string path;

  bool ok() const { return kind == StatusKind::Ok; }
};

/// A failure of `kind`.
inline Status failedWith(StatusKind kind, SystemCode code, std::string text, std::string path = {}) {
  return Status{kind, code, std::move(text), std::move(path)};
}

}  // namespace tarvolin
