// The file system of a POSIX system, and the set-up that the process needs
// before it opens its first file.
#pragma once

#include <memory>

#include "seams/file_system.h"

namespace tarvolin {

/// The real file system. The control file's path is walked one directory
/// at a time through open descriptors; a symbolic link on the way, as a
/// directory or as the control file, is followed, except that another
/// user's link in a sticky directory that anyone may write is refused, as
/// the kernel's protected-symlinks rule would. A replacement's temporary
/// file is created 0600 in the directory the walk ended in, written only
/// through its descriptor and renamed within that directory; at the commit
/// it gets the old file's permission bits, owner, group and ACL (or, for a
/// first control file, 0666 less the umask in force when this was called).
/// When the owner or group cannot be kept, the file is replaced all the
/// same and one warning line goes to standard error; a group that cannot be
/// kept gets no access. Temporary files last written before this was called
/// count as left over. The lock of a control file is a flock lock on its
/// lock file, in the directory the same walk ends in; waiting for it looks
/// again every 50 ms.
std::unique_ptr<FileSystem> makePosixFileSystem();

/// The file system of the program's own process: prepares the process
/// first, before any file is opened, and then gives makePosixFileSystem().
/// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
/// closed (and ends the process with status 1 when it cannot), ignores
/// SIGPIPE and SIGXFSZ so that a failing write is reported as an error, and
/// lets every other signal that would end the process remove the temporary
/// file of the replacement in progress first (the handler knows one
/// temporary file at a time: the first of several replacements alive at
/// once). A signal that was ignored when the program started stays ignored.
std::unique_ptr<FileSystem> makeProcessFileSystem();

}  // namespace tarvolin
