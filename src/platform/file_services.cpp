// The real system calls behind the file services table.
#include "platform/file_services.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `::open` is variadic, so its address does not fit the table's three-parameter pointer; this
// gives it a fixed signature.
int systemOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

off_t systemSize(int fd, bool* isRegular) {
  struct stat st;
  // On failure errno is fstat's and `isRegular` stays untouched.
  if (::fstat(fd, &st) != 0) return -1;
  *isRegular = S_ISREG(st.st_mode);
  return st.st_size;
}

}  // namespace

const FileServices SystemFiles = {systemOpen, ::read,   ::write, ::fsync,
                                  ::rename,   ::unlink, ::close, systemSize};

FileServices Files = SystemFiles;
