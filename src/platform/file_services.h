// The system's file services as one table of functions. The line files and
// the control file replacement reach the disk only through it, so that a test
// can put a failing service in place of a real one.
#pragma once

#include <sys/types.h>

struct FileServices {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buf, size_t count);
  ssize_t (*write)(int fd, const void* buf, size_t count);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*close)(int fd);
  /// The size of an open file in bytes, or -1 with errno set. Sets
  /// `isRegular` to whether the file is a regular file.
  off_t (*size)(int fd, bool* isRegular);
};

/// The services in use; they point at the real system calls unless a test
/// has replaced them.
extern FileServices Files;

/// The real system calls.
extern const FileServices SystemFiles;
