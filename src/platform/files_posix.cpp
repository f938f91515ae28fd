// The file system on a POSIX system: open files, and the control file's
// replacement through a temporary file and a rename.
#include "platform/files_posix.h"

#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/files_posix_signals.h"

namespace tarvolin {
namespace {

// Longest chain of symbolic links that is followed.
constexpr int MaxLinkHops = 40;

// The temporary file's name in the control file's directory; mkostemp
// puts random characters in place of the X's.
constexpr char TempName[] = ".tarvolin-XXXXXX";

// The extended attribute that holds a file's POSIX access ACL on Linux.
[[maybe_unused]] constexpr char AclAttribute[] = "system.posix_acl_access";

// The largest transfer asked of read or write at once; more is
// implementation-defined.
constexpr size_t MaxTransfer = size_t{1} << 30;

ErrorCode lastError() { return errno != 0 ? static_cast<ErrorCode>(errno) : EIO; }

// An open descriptor, closed when the object goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset() {
    if (fd_ >= 0) (void)::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// `path` as a C string; false when it holds a zero byte, which would cut it
// short and name another file.
bool toPath(std::string_view path, std::string& out) {
  if (path.find('\0') != std::string_view::npos) return false;
  out.assign(path);
  return true;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

class PosixFile final : public File {
 public:
  PosixFile(Descriptor fd, const struct stat& st)
      : fd_(std::move(fd)), device_(st.st_dev), inode_(st.st_ino), regular_(S_ISREG(st.st_mode)) {}

  ErrorCode read(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (!fd_.isOpen()) return EBADF;
    ssize_t r;
    do {
      r = ::read(fd_.get(), buffer, std::min(n, MaxTransfer));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return lastError();
    got = static_cast<size_t>(r);
    return 0;
  }

  ErrorCode write(const char* buffer, size_t n, size_t& put) override {
    put = 0;
    if (!fd_.isOpen()) return EBADF;
    if (n == 0) return 0;
    ssize_t r;
    do {
      r = ::write(fd_.get(), buffer, std::min(n, MaxTransfer));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return lastError();
    // A write that moves nothing would be asked again for ever.
    if (r == 0) return EIO;
    put = static_cast<size_t>(r);
    return 0;
  }

  ErrorCode rewind() override {
    if (!fd_.isOpen()) return EBADF;
    if (lseek(fd_.get(), 0, SEEK_SET) != 0) return lastError();
    return 0;
  }

  ErrorCode stamp(uint64_t& bytes, int64_t& modified) override {
    bytes = 0;
    modified = 0;
    struct stat st;
    if (!fd_.isOpen()) return EBADF;
    if (fstat(fd_.get(), &st) != 0) return lastError();
    bytes = static_cast<uint64_t>(st.st_size);
    // Nanoseconds since the epoch; only equality counts, so a wrap in the
    // far future does no harm.
    modified = static_cast<int64_t>(static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                                    static_cast<uint64_t>(st.st_mtim.tv_nsec));
    return 0;
  }

  ErrorCode sync() override {
    if (!fd_.isOpen()) return EBADF;
    int r;
    do {
      r = fsync(fd_.get());
    } while (r != 0 && errno == EINTR);
    // A device or a FIFO has nothing on a disk to wait for.
    if (r != 0 && !(errno == EINVAL && !regular_)) return lastError();
    return 0;
  }

  ErrorCode close() override {
    if (!fd_.isOpen()) return EBADF;
    // After EINTR the descriptor is gone on the systems the program runs
    // on; closing it again could close another file.
    if (::close(fd_.release()) != 0 && errno != EINTR) return lastError();
    return 0;
  }

  int descriptor() const { return fd_.get(); }

  // Whether `st` describes this file: it stays the same file while it is
  // open, so what was seen at the open still holds after a close.
  bool isFile(const struct stat& st) const { return st.st_dev == device_ && st.st_ino == inode_; }

 private:
  Descriptor fd_;
  dev_t device_;
  ino_t inode_;
  bool regular_;
};

// Follows symbolic links from `path` to the name they end at, which may
// not exist yet; `exists` and `st` tell what is there. A link in a sticky
// directory that anyone may write (/tmp) is followed only when it belongs
// to the running user or to the directory's owner, as the kernel's
// protected-symlinks rule would have it; another user's link there is
// refused with EACCES. That rule is applied here because the program, not
// the kernel, follows the links: the rename must replace the file at the
// end of the chain and leave the links as they are.
ErrorCode followLinks(std::string& path, struct stat& st, bool& exists) {
  exists = false;
  for (int hops = 0; hops <= MaxLinkHops; ++hops) {
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : lastError();
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return 0;
    }
    const std::string directory = directoryOf(path);
    struct stat dirSt;
    if (stat(directory.c_str(), &dirSt) != 0) return lastError();
    const bool shared = (dirSt.st_mode & S_ISVTX) != 0 && (dirSt.st_mode & S_IWOTH) != 0;
    if (shared && st.st_uid != geteuid() && st.st_uid != dirSt.st_uid) return EACCES;

    std::vector<char> target(PathMax);
    const ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return lastError();
    if (n == 0) return ENOENT;
    if (static_cast<size_t>(n) == target.size()) return ENAMETOOLONG;
    if (target[0] == '/') {
      path.assign(target.data(), static_cast<size_t>(n));
    } else {
      path = directory + '/';
      path.append(target.data(), static_cast<size_t>(n));
    }
  }
  return ELOOP;
}

// "user:group" for the ids, by name where the system knows one.
// The program is one thread, so the system's shared answer buffers serve;
// each answer is copied before the next question.
std::string ownerName(uid_t uid, gid_t gid) {
  // cppcheck-suppress getpwuidCalled
  const passwd* user = getpwuid(uid);
  std::string name = user != nullptr ? user->pw_name : std::to_string(uid);
  name += ':';
  // cppcheck-suppress getgrgidCalled
  const group* grp = getgrgid(gid);
  name += grp != nullptr ? grp->gr_name : std::to_string(gid);
  return name;
}

// Gives the file at `fd` the owner and group of `old`, as far as the
// running user may: root sets both, another user sets the group when it is
// one of the user's own. When either differs afterwards, `warning` is set
// to the line that says so.
ErrorCode keepOwner(int fd, const struct stat& old, const std::string& path, std::string& warning) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0) {
    (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  struct stat now;
  if (fstat(fd, &now) != 0) return lastError();
  if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return 0;
  warning = "Warning: " + path + " was owned by " + ownerName(old.st_uid, old.st_gid) +
            "; the new file is owned by " + ownerName(now.st_uid, now.st_gid) + ".\n";
  return 0;
}

// Gives the file at `to` the POSIX access ACL of the file at `from`. When
// `from` has none, `to` loses any that it took from its directory's default
// ACL, so that the new file never grants more than the old one did.
ErrorCode copyAcl([[maybe_unused]] int from, [[maybe_unused]] int to) {
#ifdef __linux__
  std::vector<char> value;
  for (;;) {
    const ssize_t size = fgetxattr(from, AclAttribute, nullptr, 0);
    if (size < 0 && (errno == ENODATA || errno == ENOTSUP)) {
      if (fremovexattr(to, AclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return lastError();
      }
      return 0;
    }
    if (size < 0) return lastError();
    value.resize(static_cast<size_t>(size));
    const ssize_t got = fgetxattr(from, AclAttribute, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      break;
    }
    // The ACL grew between the two calls: ask again.
    if (errno != ERANGE) return lastError();
  }
  if (fsetxattr(to, AclAttribute, value.data(), value.size(), 0) != 0) return lastError();
#endif
  return 0;
}

// The old control file is written straight into, or the temporary file
// takes its place at the commit.
class PosixReplacement final : public Replacement {
 public:
  // A control file that is written straight into.
  explicit PosixReplacement(std::unique_ptr<PosixFile> file) : file_(std::move(file)) {}

  // A temporary file at `tempPath` that is to take the place of
  // `finalPath`. `old` is the old control file, open, or none; `newMode` is
  // the mode of a first control file.
  PosixReplacement(std::unique_ptr<PosixFile> file, std::string tempPath, bool recorded,
                   std::string finalPath, Descriptor old, mode_t newMode)
      : file_(std::move(file)),
        tempPath_(std::move(tempPath)),
        recorded_(recorded),
        finalPath_(std::move(finalPath)),
        old_(std::move(old)),
        newMode_(newMode) {}

  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;
  ~PosixReplacement() override { discard(); }

  File& file() override { return *file_; }

  ErrorCode commit(const File* configuration) override {
    if (tempPath_.empty()) return file_->close();
    // Made before the rename: after it nothing may fail for want of memory.
    const std::string directory = directoryOf(finalPath_);
    std::string warning;
    if (const ErrorCode code = putInPlace(configuration, warning); code != 0) {
      discard();
      return code;
    }
    // Make the rename itself last: sync the directory that holds the entry.
    // A failure here is not reported: the new control file is already in
    // place and complete, and the old one is gone.
    const Descriptor dir(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen()) (void)fsync(dir.get());
    old_.reset();
    if (!warning.empty()) (void)std::fputs(warning.c_str(), stderr);
    return 0;
  }

 private:
  // Everything of the commit up to the rename; on success the temporary
  // file has become the control file.
  ErrorCode putInPlace(const File* configuration, std::string& warning) {
    const int fd = file_->descriptor();
    if (fd < 0) return EBADF;

    mode_t mode = newMode_;
    if (old_.isOpen()) {
      struct stat old;
      if (fstat(old_.get(), &old) != 0) return lastError();
      if (const ErrorCode code = keepOwner(fd, old, finalPath_, warning); code != 0) return code;
      if (const ErrorCode code = copyAcl(old_.get(), fd); code != 0) return code;
      mode = old.st_mode & 07777;
    }
    // Until now the file was 0600; a change of owner above clears the
    // set-user-ID and set-group-ID bits, so the bits are set after it.
    if (fchmod(fd, mode) != 0) return lastError();
    // The text, and the owner and bits just set, reach the disk before the
    // file takes the old one's place.
    if (const ErrorCode code = file_->sync(); code != 0) return code;
    if (const ErrorCode code = file_->close(); code != 0) return code;

    // The rename moves whatever the temporary name holds now; someone who
    // may write the directory could have put another file there.
    struct stat named;
    if (lstat(tempPath_.c_str(), &named) != 0) return lastError();
    if (!file_->isFile(named)) return EEXIST;

    // The control file may have become the configuration since the two
    // were compared at the start: the rename would then destroy it.
    if (configuration != nullptr) {
      const auto* config = dynamic_cast<const PosixFile*>(configuration);
      if (config == nullptr) return EINVAL;
      struct stat target;
      if (lstat(finalPath_.c_str(), &target) == 0 && config->isFile(target)) {
        return WouldReplaceConfiguration;
      }
    }

    const SignalsHeld held;
    if (rename(tempPath_.c_str(), finalPath_.c_str()) != 0) return lastError();
    dropTemporary();
    return 0;
  }

  // Lets the signal handler forget the temporary file and clears its name.
  // Call with signals held.
  void dropTemporary() {
    if (recorded_) forgetTemporary();
    recorded_ = false;
    tempPath_.clear();
  }

  // Closes the file and removes the temporary file, if there is one.
  void discard() {
    (void)file_->close();
    old_.reset();
    if (tempPath_.empty()) return;
    const SignalsHeld held;
    (void)unlink(tempPath_.c_str());
    dropTemporary();
  }

  std::unique_ptr<PosixFile> file_;
  // Empty for a file written straight into, and once the temporary file is
  // gone or in place.
  std::string tempPath_;
  // Whether the signal handler knows of the temporary file.
  bool recorded_ = false;
  std::string finalPath_;
  Descriptor old_;
  mode_t newMode_ = 0;
};

// Opens the control file at `path`, which is not a regular file (a device,
// a FIFO), to be written straight into.
ErrorCode openDirect(const std::string& path, std::unique_ptr<Replacement>& replacement) {
  // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
  // waiting for one. O_NOFOLLOW: the links were followed already, and a
  // link in this place now was not there when they were.
  Descriptor fd(open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.isOpen()) return lastError();
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return lastError();
  // A regular file here now took the place of what was looked at; it
  // would be written over, not replaced.
  if (S_ISREG(st.st_mode)) return EEXIST;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return lastError();
  replacement = std::make_unique<PosixReplacement>(std::make_unique<PosixFile>(std::move(fd), st));
  return 0;
}

// Opens the old control file at `path`, a regular file, to read its owner,
// mode and ACL at the commit. Write access will do where reading is not
// allowed; opening a regular file does not change it.
ErrorCode openOld(const std::string& path, Descriptor& old) {
  constexpr int Flags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  old = Descriptor(open(path.c_str(), O_RDONLY | Flags));
  if (!old.isOpen() && errno == EACCES) old = Descriptor(open(path.c_str(), O_WRONLY | Flags));
  if (!old.isOpen()) return lastError();
  struct stat st;
  if (fstat(old.get(), &st) != 0) return lastError();
  if (!S_ISREG(st.st_mode)) return EEXIST;
  return 0;
}

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(mode_t newMode) : newMode_(newMode) {}

  ErrorCode openForReading(std::string_view path, std::unique_ptr<File>& file) override {
    file.reset();
    std::string name;
    if (!toPath(path, name)) return NoSuchFile;
    // Read access only. O_NONBLOCK keeps a FIFO without a writer from
    // holding up the open; such a file is then refused as not regular.
    Descriptor fd(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen()) return lastError();
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return lastError();
    if (!S_ISREG(st.st_mode)) return NoSuchFile;
    file = std::make_unique<PosixFile>(std::move(fd), st);
    return 0;
  }

  ErrorCode createReplacement(std::string_view path,
                              std::unique_ptr<Replacement>& replacement) override {
    replacement.reset();
    std::string target;
    if (!toPath(path, target)) return NoSuchFile;
    struct stat st;
    bool exists = false;
    if (const ErrorCode code = followLinks(target, st, exists); code != 0) return code;
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    if (exists && !S_ISREG(st.st_mode)) return openDirect(target, replacement);
    if (exists && access(target.c_str(), W_OK) != 0) return lastError();

    const std::string directory = directoryOf(target);
    struct stat dirSt;
    if (stat(directory.c_str(), &dirSt) != 0) return lastError();
    if (!S_ISDIR(dirSt.st_mode)) return ENOTDIR;
    if (access(directory.c_str(), W_OK | X_OK) != 0) return lastError();

    Descriptor old;
    if (exists) {
      if (const ErrorCode code = openOld(target, old); code != 0) return code;
    }

    std::string tempPath = directory;
    if (tempPath.back() != '/') tempPath += '/';
    tempPath += TempName;
    // mkostemp creates the file once, with O_CREAT | O_EXCL and mode 0600,
    // under a name taken from the system's random source, and tries names
    // until one is free. With O_EXCL a symbolic link in the name's place is
    // never followed; the create fails, as O_NOFOLLOW would make it. The
    // BSDs accept no open flag here but a few such as O_CLOEXEC.
    Descriptor fd;
    struct stat tempSt;
    bool recorded = false;
    {
      const SignalsHeld held;
      fd = Descriptor(mkostemp(tempPath.data(), O_CLOEXEC));
      if (!fd.isOpen()) return lastError();
      if (fstat(fd.get(), &tempSt) != 0) {
        const ErrorCode code = lastError();
        (void)unlink(tempPath.c_str());
        return code;
      }
      recorded = recordTemporary(tempPath);
    }
    try {
      replacement = std::make_unique<PosixReplacement>(
          std::make_unique<PosixFile>(std::move(fd), tempSt), std::move(tempPath), recorded,
          std::move(target), std::move(old), newMode_);
    } catch (...) {
      // Out of memory: the temporary file goes before the failure is passed
      // on. A descriptor not yet handed over closes by itself.
      const SignalsHeld held;
      (void)unlink(tempPath.c_str());
      if (recorded) forgetTemporary();
      throw;
    }
    return 0;
  }

  FileKind kindOf(std::string_view path) override {
    std::string name;
    struct stat st;
    if (!toPath(path, name) || stat(name.c_str(), &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    return FileKind::Other;
  }

  bool sameFile(std::string_view a, std::string_view b) override {
    std::string nameA, nameB;
    struct stat sa, sb;
    return toPath(a, nameA) && toPath(b, nameB) && stat(nameA.c_str(), &sa) == 0 &&
           stat(nameB.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

 private:
  mode_t newMode_;
};

}  // namespace

std::unique_ptr<FileSystem> makePosixFileSystem() {
  // A first control file gets 0666 less the umask, as a plain create would
  // give it. The temporary file is created 0600, so the umask is read here;
  // it can only be read by setting it.
  const mode_t mask = umask(0);
  umask(mask);
  return std::make_unique<PosixFileSystem>(static_cast<mode_t>(0666 & ~mask));
}

std::unique_ptr<FileSystem> makeProcessFileSystem() {
  prepareProcess();
  return makePosixFileSystem();
}

}  // namespace tarvolin
