// The file system on a POSIX system: open files, and the control file's
// replacement through a temporary file and a rename.
#include "platform/files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/files_posix_signals.h"
#include "platform/read_ahead_posix.h"

namespace tarvolin {
namespace {

// Longest chain of symbolic links that is followed.
constexpr int MaxLinkHops = 40;

// The temporary file's name in the control file's directory; random
// letters and digits take the place of the X's.
constexpr char TempName[] = ".tarvolin-XXXXXX";

// Names tried for the temporary file before the create gives up.
constexpr int TemporaryNameTries = 100;

// How often a run that waits for the lock of its control file asks again.
constexpr std::chrono::milliseconds LockRetry{50};

// Tries at opening the lock file while others make it or take it away.
constexpr int LockFileTries = 10;

// The extended attribute that holds a file's POSIX access ACL on Linux.
[[maybe_unused]] constexpr char AclAttribute[] = "system.posix_acl_access";

// The kind of failure that the system's error number `e` tells.
StatusKind kindOfError(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return StatusKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return StatusKind::NotPermitted;
    case ENOSPC:
    case EDQUOT:
      return StatusKind::NoSpace;
    default:
      return StatusKind::IoError;
  }
}

// The failure that error number `e` tells, with the system's text for it,
// at `path` (the path, or the part of it, that failed).
Status systemFailure(int e, std::string path = {}) {
  return failedWith(kindOfError(e), static_cast<SystemCode>(e), std::strerror(e), std::move(path));
}

// The failure of the call just made, which set errno.
Status lastFailure(std::string path = {}) { return systemFailure(errno != 0 ? errno : EIO, std::move(path)); }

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

// Nanoseconds since the epoch; only equality counts, so a wrap in the far
// future does no harm.
int64_t nanoseconds(const timespec& time) {
  return static_cast<int64_t>(static_cast<uint64_t>(time.tv_sec) * 1000000000u +
                              static_cast<uint64_t>(time.tv_nsec));
}

class PosixFile final : public File {
 public:
  // `forReading`: the file was opened to be read, from its first byte.
  PosixFile(Descriptor fd, const struct stat& st, bool forReading = false)
      : fd_(std::move(fd)),
        device_(st.st_dev),
        inode_(st.st_ino),
        owner_{static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_gid)},
        regular_(S_ISREG(st.st_mode)),
        readAt_(regular_ && forReading) {}

  // A regular file opened for reading is read at the offset that this
  // object keeps, so that a block read ahead and never taken changes
  // nothing.
  Status read(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (!fd_.isOpen()) return systemFailure(EBADF);
    ssize_t r;
    do {
      r = readAt_ ? pread(fd_.get(), buffer, std::min(n, MaxTransfer), static_cast<off_t>(offset_))
                  : ::read(fd_.get(), buffer, std::min(n, MaxTransfer));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return lastFailure();
    got = static_cast<size_t>(r);
    offset_ += got;
    return {};
  }

  // After a block that filled `block`, the block that follows it is read
  // ahead; a file that fits in one block, or its last block, is read as it
  // comes.
  Status readBlock(std::vector<char>& block, size_t n, size_t& got) override {
    got = 0;
    if (!readAt_ || !fd_.isOpen()) return read(block.data(), n, got);
    int error = 0;
    if (!ahead_.take(offset_, n, block, got, error)) {
      if (Status status = read(block.data(), n, got); !status.ok()) return status;
    } else if (error != 0) {
      return systemFailure(error);
    } else {
      offset_ += got;
    }
    if (got == n && n == block.size()) ahead_.start(fd_.get(), offset_, block.size());
    return {};
  }

  Status write(const char* buffer, size_t n, size_t& put) override {
    put = 0;
    if (!fd_.isOpen()) return systemFailure(EBADF);
    if (n == 0) return {};
    ssize_t r;
    do {
      r = ::write(fd_.get(), buffer, std::min(n, MaxTransfer));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return lastFailure();
    // A write that moves nothing would be asked again for ever.
    if (r == 0) return systemFailure(EIO);
    put = static_cast<size_t>(r);
    return {};
  }

  Status rewind() override {
    if (!fd_.isOpen()) return systemFailure(EBADF);
    ahead_.drop();
    if (lseek(fd_.get(), 0, SEEK_SET) != 0) return lastFailure();
    offset_ = 0;
    return {};
  }

  Status stamp(FileStamp& stamp) override {
    stamp = {};
    struct stat st;
    if (!fd_.isOpen()) return systemFailure(EBADF);
    if (fstat(fd_.get(), &st) != 0) return lastFailure();
    // The change time moves with every change of the file, and no user can
    // set it back, as the modification time can be with touch. Where the
    // file system keeps whole seconds only, a change in the same second as
    // the opening shows in neither time.
    stamp = {static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    return {};
  }

  Status sync() override {
    if (!fd_.isOpen()) return systemFailure(EBADF);
    int r;
    do {
      r = fsync(fd_.get());
    } while (r != 0 && errno == EINTR);
    // A device or a FIFO has nothing on a disk to wait for.
    if (r != 0 && !(errno == EINVAL && !regular_)) return lastFailure();
    return {};
  }

  Status close() override {
    if (!fd_.isOpen()) return systemFailure(EBADF);
    ahead_.drop();
    // After EINTR the descriptor is gone on the systems the program runs
    // on; closing it again could close another file.
    if (::close(fd_.release()) != 0 && errno != EINTR) return lastFailure();
    return {};
  }

  int descriptor() const { return fd_.get(); }

  FileIdentity identity() const override {
    return {static_cast<uint64_t>(device_), static_cast<uint64_t>(inode_)};
  }

  std::optional<FileOwner> owner() const override { return owner_; }

  // Whether `st` describes this file: it stays the same file while it is
  // open, so what was seen at the open still holds after a close.
  bool isFile(const struct stat& st) const { return st.st_dev == device_ && st.st_ino == inode_; }

 private:
  Descriptor fd_;
  dev_t device_;
  ino_t inode_;
  FileOwner owner_;
  bool regular_;
  // A regular file opened for reading is read at offset_, where the next
  // read starts.
  bool readAt_;
  uint64_t offset_ = 0;
  // Let go before the descriptor is closed.
  ReadAhead ahead_;
};

// The control file's place: the directory that holds it, open, and its
// name there, once every symbolic link on the way has been followed.
struct ControlPlace {
  // AT_FDCWD, for the current directory, is a negative number that the
  // descriptor never closes; the program never changes its directory.
  Descriptor directory{AT_FDCWD};
  std::string name;
  bool exists = false;
  // What `name` is, when it exists.
  struct stat st {};
  // The directory's path as the walk reached it, for the messages only: ""
  // for the current directory.
  std::string walked;
};

// Puts the parts of `path` on `pending`, a stack whose next part is at its
// back. A path that ends in '/' names a directory: it gets a last part ".".
void pushParts(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start) parts.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (!path.empty() && path.back() == '/') parts.emplace_back(".");
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Reads the symbolic link `name` in `directory`, which `st` describes. In a
// sticky directory that anyone may write (/tmp) a link is followed only
// when it belongs to the running user or to the directory's owner, as the
// kernel's protected-symlinks rule would have it; another user's link
// there is refused with EACCES. The rule is applied here, at every part of
// the path, because the program, not the kernel, follows the links: the
// rename must replace the file at the end of the chain and leave the links
// as they are, and systems without that kernel rule have only this one.
Status readTrustedLink(int directory, const std::string& name, const struct stat& st,
                          std::string& target) {
  struct stat dirSt;
  if (fstatat(directory, ".", &dirSt, 0) != 0) return lastFailure();
  const bool shared = (dirSt.st_mode & S_ISVTX) != 0 && (dirSt.st_mode & S_IWOTH) != 0;
  if (shared && st.st_uid != geteuid() && st.st_uid != dirSt.st_uid) return systemFailure(EACCES);

  std::vector<char> text(PathMax);
  const ssize_t n = readlinkat(directory, name.c_str(), text.data(), text.size());
  if (n < 0) return lastFailure();
  if (n == 0) return systemFailure(ENOENT);
  if (static_cast<size_t>(n) == text.size()) return systemFailure(ENAMETOOLONG);
  // A link cannot be changed, only replaced: the same link still there
  // means that the text read is the one whose owner was looked at.
  struct stat again;
  if (fstatat(directory, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) return lastFailure();
  if (again.st_dev != st.st_dev || again.st_ino != st.st_ino) return systemFailure(EAGAIN);
  target.assign(text.data(), static_cast<size_t>(n));
  return {};
}

// The name of the user `uid`, or its number where the system knows no name.
// Only the program's own thread calls this, so the system's shared answer
// buffer serves; the answer is copied before the next question.
std::string userName(uid_t uid) {
  // cppcheck-suppress getpwuidCalled
  const passwd* user = getpwuid(uid);
  return user != nullptr ? user->pw_name : std::to_string(uid);
}

// A link of another user that the walk follows on the condition that its
// owner also owns what it leads to. Its text is on the walk's stack above
// `level` parts: once the stack is back at `level`, the walk stands at
// what the link leads to.
struct LinkToCheck {
  size_t level = 0;
  uid_t owner = 0;
  std::string link;
};

// Whether what the links of `checks` at `level` lead to, owned by `owner`,
// is their owners' own; if not, LinkNotFollowed for the first link that
// fails. The links checked are taken off `checks`.
Status leadsToOwnFile(std::vector<LinkToCheck>& checks, size_t level, uid_t owner) {
  while (!checks.empty() && checks.back().level == level) {
    LinkToCheck check = std::move(checks.back());
    checks.pop_back();
    if (check.owner != owner) {
      return failedWith(StatusKind::LinkNotFollowed, 0,
                        "belongs to " + userName(check.owner) + " and leads to a file of " +
                            userName(owner) + "'s",
                        std::move(check.link));
    }
  }
  return {};
}

// The failure of a path that names something other than a regular file.
Status notRegularFile(std::string path) {
  return failedWith(StatusKind::NotRegularFile, 0, "not a regular file", std::move(path));
}

// The path of `name` in the directory whose path, as walked, is `directory`.
std::string joinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Walks `path` from its start (the root, or the current directory), one
// part at a time: each directory is opened relative to the one before with
// O_NOFOLLOW, so that no name is looked up twice and a later change of a
// name cannot move the walk elsewhere. A symbolic link met on the way, as a
// directory or as the last part, is read under the rule of readTrustedLink
// and the walk goes on with its text. A link that belongs to neither the
// superuser nor the running user is followed only to a file of its owner's
// (for a missing file, to a directory of its owner's): else LinkNotFollowed. Otherwise the owner of a directory that may be
// written by others could point the control file at any file of the
// running user's. The last part may not exist yet. NotRegularFile when the
// path names a directory.
Status findPlace(const std::string& path, ControlPlace& place) {
  if (path.empty()) return systemFailure(ENOENT);
  std::vector<std::string> pending;
  pushParts(path, pending);
  // The directory where the walk stands, as a path; for the messages only.
  std::string& walked = place.walked;
  if (path.front() == '/') {
    place.directory = Descriptor(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!place.directory.isOpen()) return lastFailure();
    walked.assign(1, '/');
  }
  std::vector<LinkToCheck> checks;
  // Whether the links whose text ends here lead to their owners' own
  // directory, the one the walk stands in.
  const auto directoryIsTheirs = [&]() -> Status {
    if (checks.empty() || checks.back().level != pending.size()) return {};
    struct stat dirSt;
    if (fstatat(place.directory.get(), ".", &dirSt, 0) != 0) return lastFailure(walked);
    return leadsToOwnFile(checks, pending.size(), dirSt.st_uid);
  };
  int links = 0;
  while (!pending.empty()) {
    const bool last = pending.size() == 1;
    std::string part = std::move(pending.back());
    pending.pop_back();
    const int dir = place.directory.get();
    int openError = 0;
    if (!last || part == "." || part == "..") {
      if (part != ".") {
        Descriptor next(
            openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
        if (next.isOpen()) {
          place.directory = std::move(next);
          walked = joinPath(walked, part);
          if (last) return notRegularFile(walked);
          if (Status status = directoryIsTheirs(); !status.ok()) return status;
          continue;
        }
        // A link gives ELOOP, or on some systems ENOTDIR or EMLINK: the
        // part is looked at to tell.
        openError = errno;
      } else {
        if (last) return notRegularFile(walked);
        if (Status status = directoryIsTheirs(); !status.ok()) return status;
        continue;
      }
    }
    struct stat st;
    if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (last && errno == ENOENT) {
        // A missing file would be made in this directory.
        struct stat dirSt;
        if (!checks.empty()) {
          if (fstatat(dir, ".", &dirSt, 0) != 0) return lastFailure(walked);
          if (Status status = leadsToOwnFile(checks, 0, dirSt.st_uid); !status.ok()) return status;
        }
        place.name = std::move(part);
        return {};
      }
      return lastFailure(joinPath(walked, part));
    }
    if (!S_ISLNK(st.st_mode)) {
      if (!last) return systemFailure(openError != 0 ? openError : ENOTDIR, joinPath(walked, part));
      if (Status status = leadsToOwnFile(checks, 0, st.st_uid); !status.ok()) return status;
      place.name = std::move(part);
      place.exists = true;
      place.st = st;
      return {};
    }
    if (++links > MaxLinkHops) return systemFailure(ELOOP, joinPath(walked, part));
    std::string target;
    if (Status status = readTrustedLink(dir, part, st, target); !status.ok()) return status;
    if (st.st_uid != 0 && st.st_uid != geteuid()) {
      checks.push_back({pending.size(), st.st_uid, joinPath(walked, part)});
    }
    if (target.front() == '/') {
      place.directory = Descriptor(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (!place.directory.isOpen()) return lastFailure();
      walked.assign(1, '/');
    }
    pushParts(target, pending);
  }
  return systemFailure(ENOENT);
}

// Whether `name` has the form of a temporary file's name.
bool isTemporaryName(std::string_view name) {
  constexpr std::string_view Form = TempName;
  const size_t fixed = Form.find('X');
  return name.size() == Form.size() && name.substr(0, fixed) == Form.substr(0, fixed) &&
         std::all_of(name.begin() + static_cast<ptrdiff_t>(fixed), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Creates the temporary file in `directory` with openat, O_CREAT | O_EXCL
// and mode 0600, under a name whose X's become characters from the
// system's random source; a name that is taken gives a new one. With O_EXCL
// a symbolic link in the name's place is never followed: the create fails.
Status createTemporary(int directory, std::string& name, Descriptor& fd) {
  static constexpr char Characters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr size_t Choices = sizeof Characters - 1;
  name = TempName;
  const size_t first = name.find('X');
  try {
    std::random_device source;
    for (int attempt = 0; attempt < TemporaryNameTries; ++attempt) {
      for (size_t i = first; i < name.size(); ++i) name[i] = Characters[source() % Choices];
      fd =
          Descriptor(openat(directory, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
      if (fd.isOpen()) return {};
      if (errno != EEXIST) return lastFailure();
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    // The system has no random source to give.
    return systemFailure(EIO);
  }
  return systemFailure(EEXIST);
}

// "user:group" for the ids, by name where the system knows one.
std::string ownerName(uid_t uid, gid_t gid) {
  std::string name = userName(uid);
  name += ':';
  // cppcheck-suppress getgrgidCalled
  const group* grp = getgrgid(gid);
  name += grp != nullptr ? grp->gr_name : std::to_string(gid);
  return name;
}

// Gives the file at `fd` the owner and group of `old`, as far as the
// running user may: root sets both, another user sets the group when it is
// one of the user's own. `groupKept` tells whether the group is the old one
// now. When either differs afterwards, `warning` is set to the line that
// says so, for `path`, the control file as the user named it.
Status keepOwner(int fd, const struct stat& old, const std::string& path, bool& groupKept,
                    std::string& warning) {
  // Both at once, or else the group alone; the file is looked at again
  // below to learn what came of it.
  bool groupSet = fchown(fd, old.st_uid, old.st_gid) == 0;
  if (!groupSet) groupSet = fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
  struct stat now;
  if (fstat(fd, &now) != 0) return lastFailure();
  groupKept = groupSet && now.st_gid == old.st_gid;
  if (now.st_uid == old.st_uid && groupKept) return {};
  warning = "Warning: " + path + " was owned by " + ownerName(old.st_uid, old.st_gid) +
            "; the new file is owned by " + ownerName(now.st_uid, now.st_gid) +
            (groupKept ? "." : ", and its group gets no access.");
  return {};
}

// Gives the file at `to` the POSIX access ACL of the file at `from`. When
// `from` has none, `to` loses any that it took from its directory's default
// ACL, so that the new file never grants more than the old one did.
Status copyAcl([[maybe_unused]] int from, [[maybe_unused]] int to) {
#ifdef __linux__
  std::vector<char> value;
  for (;;) {
    const ssize_t size = fgetxattr(from, AclAttribute, nullptr, 0);
    if (size < 0 && (errno == ENODATA || errno == ENOTSUP)) {
      if (fremovexattr(to, AclAttribute) != 0 && errno != ENODATA && errno != ENOTSUP) {
        return lastFailure();
      }
      return {};
    }
    if (size < 0) return lastFailure();
    value.resize(static_cast<size_t>(size));
    const ssize_t got = fgetxattr(from, AclAttribute, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<size_t>(got));
      break;
    }
    // The ACL grew between the two calls: ask again.
    if (errno != ERANGE) return lastFailure();
  }
  if (fsetxattr(to, AclAttribute, value.data(), value.size(), 0) != 0) return lastFailure();
#endif
  return {};
}

// The warning that the old control file at `path` keeps `others` names
// besides the one replaced.
std::string otherNamesWarning(const std::string& path, nlink_t others) {
  return "Warning: " + path + " had " + std::to_string(others) +
         (others == 1 ? " other name (a hard link), which keeps" : " other names (hard links), which keep") +
         " the old text; only " + path + " has the new one.";
}

// The temporary file, which takes the old control file's place at the
// commit. Every name it uses is relative to the directory that the walk
// opened, so that no change of a name on the way can move it elsewhere.
class PosixReplacement final : public Replacement {
 public:
  // `file` is open on the temporary file `tempName` in `directory`, to
  // take the place of `finalName` there; `path` is the control file as the
  // user named it. `old` is the old control file, open, or none; `newMode`
  // is the mode of a first control file; `started` the time before which a
  // temporary file counts as left over.
  PosixReplacement(std::unique_ptr<PosixFile> file, Descriptor directory, std::string tempName,
                   bool recorded, std::string finalName, std::string path, Descriptor old,
                   mode_t newMode, const timespec& started)
      : file_(std::move(file)),
        directory_(std::move(directory)),
        tempName_(std::move(tempName)),
        recorded_(recorded),
        finalName_(std::move(finalName)),
        path_(std::move(path)),
        old_(std::move(old)),
        hadOld_(old_.isOpen()),
        newMode_(newMode),
        started_(started) {}

  PosixReplacement(const PosixReplacement&) = delete;
  PosixReplacement& operator=(const PosixReplacement&) = delete;
  ~PosixReplacement() override { discard(); }

  File& file() override { return *file_; }

  Status readOldStart(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (!hadOld_) return {};
    if (!old_.isOpen()) return systemFailure(EBADF);
    n = std::min(n, OldStartSize);
    size_t filled = 0;
    while (filled < n) {
      ssize_t r;
      do {
        r = pread(old_.get(), buffer + filled, std::min(n - filled, MaxTransfer),
                  static_cast<off_t>(filled));
      } while (r < 0 && errno == EINTR);
      if (r < 0) return lastFailure();
      if (r == 0) break;
      filled += static_cast<size_t>(r);
    }
    got = filled;
    return {};
  }

  Status readOldAt(uint64_t offset, char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (!hadOld_) return {};
    if (!old_.isOpen()) return systemFailure(EBADF);
    ssize_t r;
    do {
      r = pread(old_.get(), buffer, std::min(n, MaxTransfer), static_cast<off_t>(offset));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return lastFailure();
    got = static_cast<size_t>(r);
    return {};
  }

  void findLeftovers(std::vector<std::string>& names) override {
    // The directory is read through a descriptor of its own, which closedir
    // closes.
    const int copy = directory_.get() == AT_FDCWD ? open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                                  : fcntl(directory_.get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(copy), closedir);
    if (listing == nullptr) {
      (void)::close(copy);
      return;
    }
    rewinddir(listing.get());
    // Only the program's own thread reads directories, and readdir_r is
    // marked obsolete.
    // cppcheck-suppress readdirCalled
    while (const dirent* entry = readdir(listing.get())) {
      const std::string_view name = entry->d_name;
      if (!isTemporaryName(name) || name == tempName_) continue;
      struct stat st;
      if (fstatat(dirfd(listing.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      // POSIX offers no way to tell whether another process holds the file
      // open: a file last written before this run began is taken as left
      // over by a run that was killed.
      const bool older =
          st.st_mtim.tv_sec < started_.tv_sec ||
          (st.st_mtim.tv_sec == started_.tv_sec && st.st_mtim.tv_nsec < started_.tv_nsec);
      if (S_ISREG(st.st_mode) && st.st_uid == geteuid() && older) names.emplace_back(name);
    }
  }

  Status commit(std::span<const FileIdentity> inputs) override {
    if (tempName_.empty()) return systemFailure(EBADF);
    std::vector<std::string> told;
    if (Status status = putInPlace(inputs, told); !status.ok()) {
      discard();
      return status;
    }
    // Make the rename itself last: sync the directory that holds the entry.
    // A failure here is not reported: the new control file is already in
    // place and complete, and the old one is gone.
    if (directory_.get() == AT_FDCWD) {
      const Descriptor here(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (here.isOpen()) (void)fsync(here.get());
    } else {
      (void)fsync(directory_.get());
    }
    old_.reset();
    like_.reset();
    warnings_ = std::move(told);
    return {};
  }

  std::vector<std::string> warnings() const override { return warnings_; }

  void makeLike(Replacement& like) override {
    const auto* other = dynamic_cast<const PosixReplacement*>(&like);
    if (hadOld_ || other == nullptr || !other->old_.isOpen()) return;
    like_ = Descriptor(fcntl(other->old_.get(), F_DUPFD_CLOEXEC, 0));
  }

 private:
  // Everything of the commit up to the rename; on success the temporary
  // file has become the control file.
  Status putInPlace(std::span<const FileIdentity> inputs, std::vector<std::string>& told) {
    const int fd = file_->descriptor();
    if (fd < 0) return systemFailure(EBADF);
    const int dir = directory_.get();

    mode_t mode = newMode_;
    // The old file's permissions, or for a new file those it is made like.
    const int from = old_.isOpen() ? old_.get() : like_.get();
    if (from >= 0) {
      struct stat old;
      if (fstat(from, &old) != 0) return lastFailure();
      bool groupKept = true;
      std::string warning;
      if (Status status = keepOwner(fd, old, path_, groupKept, warning); !status.ok()) {
        return status;
      }
      if (!warning.empty()) told.push_back(std::move(warning));
      if (Status status = copyAcl(from, fd); !status.ok()) return status;
      // A control file is text that no one runs: a set-user-ID or
      // set-group-ID bit that the old file had is never given to the new
      // one, whose text may come from other users.
      mode = old.st_mode & 07777 & ~static_cast<mode_t>(S_ISUID | S_ISGID);
      // A group that is not the old one gets nothing: no group bits, which
      // with an ACL are its mask, so that no entry of the ACL grants more
      // than the old file did.
      if (!groupKept) mode &= ~static_cast<mode_t>(S_IRWXG);
      // The rename gives the new file this name only: the old file's other
      // names go on naming the old text.
      if (old_.isOpen() && old.st_nlink > 1) {
        told.push_back(otherNamesWarning(path_, old.st_nlink - 1));
      }
    }
    // Until now the file was 0600; the bits are set after the change of
    // owner above.
    if (fchmod(fd, mode) != 0) return lastFailure();
    // The text, and the owner and bits just set, reach the disk before the
    // file takes the old one's place.
    if (Status status = file_->sync(); !status.ok()) return status;
    if (Status status = file_->close(); !status.ok()) return status;

    // The rename moves whatever the temporary name holds now; someone who
    // may write the directory could have put another file there.
    if (!holdsTemporary()) return systemFailure(EEXIST);

    // The control file may have become the configuration or a file it
    // includes since the two were compared by name: the rename would then
    // destroy it.
    struct stat target;
    if (fstatat(dir, finalName_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
      const FileIdentity replaced{static_cast<uint64_t>(target.st_dev),
                                  static_cast<uint64_t>(target.st_ino)};
      if (std::find(inputs.begin(), inputs.end(), replaced) != inputs.end()) {
        return failedWith(StatusKind::IsConfiguration, 0, "the file is one that the run reads",
                          path_);
      }
    }

    const SignalsHeld held;
    if (renameat(dir, tempName_.c_str(), dir, finalName_.c_str()) != 0) return lastFailure();
    dropTemporary();
    return {};
  }

  // Whether the temporary name still leads to the file that was written.
  bool holdsTemporary() const {
    struct stat named;
    return fstatat(directory_.get(), tempName_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           file_->isFile(named);
  }

  // Lets the signal handler forget the temporary file and clears its name.
  // Call with signals held.
  void dropTemporary() {
    if (recorded_) forgetTemporary();
    recorded_ = false;
    tempName_.clear();
  }

  // Closes the files and removes the temporary file, if there is one and
  // its name still leads to it.
  void discard() {
    (void)file_->close();
    old_.reset();
    like_.reset();
    if (tempName_.empty()) return;
    const SignalsHeld held;
    if (holdsTemporary()) (void)unlinkat(directory_.get(), tempName_.c_str(), 0);
    dropTemporary();
  }

  std::unique_ptr<PosixFile> file_;
  Descriptor directory_;
  // Empty once the temporary file is gone or in place.
  std::string tempName_;
  // Whether the signal handler knows of the temporary file.
  bool recorded_ = false;
  std::string finalName_;
  std::string path_;
  Descriptor old_;
  bool hadOld_ = false;
  // For a new file: the old file of the replacement it is made like.
  Descriptor like_;
  mode_t newMode_ = 0;
  timespec started_;
  // Set by a commit that has something to tell of the new file.
  std::vector<std::string> warnings_;
};

// Why the lock file that `st` describes may not be used, after its path
// `shown`: the file of another user, who could hold the lock for ever, or
// anything but a regular file with one name.
Status usableLockFile(const struct stat& st, const std::string& shown) {
  std::string why;
  if (st.st_uid != geteuid()) {
    why = "belongs to " + userName(st.st_uid);
  } else if (S_ISLNK(st.st_mode)) {
    why = "is a symbolic link";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_nlink != 1) {
    why = "has other names (hard links)";
  } else {
    return {};
  }
  return failedWith(StatusKind::LockFileNotUsable, 0, std::move(why), shown);
}

// Opens the lock file `name` in `directory`, as `shown` names it, for
// reading and writing; a missing one is made 0600. What stands in its place
// is looked at before it is opened, and only a regular file is opened (a
// device's driver never runs); O_NOFOLLOW, O_NONBLOCK and the look after
// the open refuse whatever took its place meanwhile. `fd` is left closed
// on failure.
Status openLockFile(int directory, const std::string& name, const std::string& shown,
                    Descriptor& fd) {
  constexpr int Flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < LockFileTries; ++attempt) {
    struct stat before;
    const bool existed = fstatat(directory, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existed && errno != ENOENT) return lastFailure(shown);
    if (existed) {
      if (Status status = usableLockFile(before, shown); !status.ok()) return status;
    }
    fd = Descriptor(existed ? openat(directory, name.c_str(), Flags)
                            : openat(directory, name.c_str(), Flags | O_CREAT | O_EXCL, 0600));
    if (!fd.isOpen()) {
      // Made, or taken away, since it was looked at: look again.
      if (errno == (existed ? ENOENT : EEXIST)) continue;
      return lastFailure(shown);
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return lastFailure(shown);
    if (existed && (st.st_dev != before.st_dev || st.st_ino != before.st_ino)) {
      fd.reset();
      continue;
    }
    if (Status status = usableLockFile(st, shown); !status.ok()) {
      fd.reset();
      return status;
    }
    return {};
  }
  return systemFailure(EAGAIN, shown);
}

// The lock of a control file: a lock with flock on the open lock file,
// which the system lets go when the descriptor is closed, at the latest
// when the process ends.
class PosixControlFileLock final : public ControlFileLock {
 public:
  explicit PosixControlFileLock(Descriptor fd) : fd_(std::move(fd)) {}

 private:
  Descriptor fd_;
};

// Whether `reader` may read the file that `st` describes, by its owner,
// group and mode bits: the owner's bits for its owner, the group's for a
// member of its group (the user's own group or one of the others listed for
// the user), the others' for everyone else.
bool mayRead(const FileOwner& reader, const struct stat& st) {
  if (st.st_uid == reader.user) return (st.st_mode & S_IRUSR) != 0;
  bool member = st.st_gid == reader.group;
  // Only the program's own thread calls this, so the system's shared
  // answer buffer serves.
  // cppcheck-suppress getpwuidCalled
  if (const passwd* user = getpwuid(reader.user); !member && user != nullptr) {
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0 && count > 0) {
      groups.resize(static_cast<size_t>(count));
      (void)getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
    }
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    member = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
  }
  if (member) return (st.st_mode & S_IRGRP) != 0;
  return (st.st_mode & S_IROTH) != 0;
}

// Opens the old control file `name` in `directory`, a regular file, to read
// its first bytes and, at the commit, its owner, mode and ACL. Write access
// will do where reading is not allowed; opening a regular file does not
// change it. O_NONBLOCK and O_NOFOLLOW: should something else have taken
// its place since it was looked at (a FIFO, a link), the open neither waits
// nor goes elsewhere, and the file is refused.
Status openOld(int directory, const std::string& name, Descriptor& old) {
  constexpr int Flags = O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
  old = Descriptor(openat(directory, name.c_str(), O_RDONLY | Flags));
  if (!old.isOpen() && errno == EACCES) {
    old = Descriptor(openat(directory, name.c_str(), O_WRONLY | Flags));
  }
  if (!old.isOpen()) return lastFailure();
  struct stat st;
  if (fstat(old.get(), &st) != 0) return lastFailure();
  if (!S_ISREG(st.st_mode)) return notRegularFile(name);
  return {};
}

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem(mode_t newMode, const timespec& started) : newMode_(newMode), started_(started) {}

  Status openForReading(std::string_view path, std::unique_ptr<File>& file) override {
    file.reset();
    std::string name;
    if (!toPath(path, name)) return systemFailure(ENOENT, std::string(path));
    // What the path names is looked at before anything opens it: opening a
    // device runs its driver, and opening a FIFO lets a writer waiting on it
    // go on.
    struct stat before;
    if (stat(name.c_str(), &before) != 0) return lastFailure(name);
    if (!S_ISREG(before.st_mode)) return notRegularFile(name);
    // Read access only. O_NONBLOCK keeps a FIFO put in its place meanwhile
    // from holding up the open; the file opened must be the one looked at.
    Descriptor fd(open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen()) return lastFailure(name);
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return lastFailure(name);
    if (!S_ISREG(st.st_mode) || st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
      return notRegularFile(name);
    }
    file = std::make_unique<PosixFile>(std::move(fd), st, true);
    return {};
  }

  Status openForReadingAs(std::string_view path, std::unique_ptr<File>& file,
                          const FileOwner& reader) override {
    file.reset();
    if (geteuid() != 0 || reader.user == 0) return openForReading(path, file);
    // One answer for every refusal: what the user may not read, and what is
    // missing in a directory the user may not look into, are alike.
    Status refused = failedWith(StatusKind::NotPermitted, EACCES,
                                      "not a file that the configuration's owner may read",
                                      std::string(path));
    std::string name;
    struct stat st;
    if (!toPath(path, name) || stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !mayRead(reader, st)) {
      return refused;
    }
    if (Status status = openForReading(path, file); !status.ok()) return refused;
    // The file opened must be the one whose bits were looked at.
    if (file->identity() !=
        FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}) {
      file.reset();
      return refused;
    }
    return {};
  }

  Status createReplacement(std::string_view path,
                              std::unique_ptr<Replacement>& replacement) override {
    replacement.reset();
    std::string given;
    if (!toPath(path, given)) return systemFailure(ENOENT, std::string(path));
    ControlPlace place;
    if (Status status = findPlace(given, place); !status.ok()) return status;
    // A FIFO, a socket, a device or a directory is never opened: opening a
    // FIFO could wait for ever, and none of them can be replaced.
    if (place.exists && !S_ISREG(place.st.st_mode)) return notRegularFile(given);
    const int dir = place.directory.get();

    Descriptor old;
    if (place.exists) {
      if (faccessat(dir, place.name.c_str(), W_OK, 0) != 0) return lastFailure(given);
      if (Status status = openOld(dir, place.name, old); !status.ok()) return status;
    }

    std::string tempName;
    Descriptor fd;
    struct stat tempSt;
    bool recorded = false;
    {
      const SignalsHeld held;
      if (Status status = createTemporary(dir, tempName, fd); !status.ok()) return status;
      if (fstat(fd.get(), &tempSt) != 0) {
        Status status = lastFailure();
        (void)unlinkat(dir, tempName.c_str(), 0);
        return status;
      }
      recorded = recordTemporary(dir, tempName);
    }
    try {
      replacement = std::make_unique<PosixReplacement>(
          std::make_unique<PosixFile>(std::move(fd), tempSt), std::move(place.directory), tempName,
          recorded, std::move(place.name), std::move(given), std::move(old), newMode_, started_);
    } catch (...) {
      // Out of memory: the temporary file goes before the failure is passed
      // on. A descriptor not yet handed over closes by itself.
      const SignalsHeld held;
      (void)unlinkat(dir, tempName.c_str(), 0);
      if (recorded) forgetTemporary();
      throw;
    }
    return {};
  }

  bool sameFile(std::string_view a, std::string_view b) override {
    std::string nameA, nameB;
    struct stat sa, sb;
    return toPath(a, nameA) && toPath(b, nameB) && stat(nameA.c_str(), &sa) == 0 &&
           stat(nameB.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }

  Status lockControlFile(std::string_view path, std::chrono::milliseconds wait,
                         std::unique_ptr<ControlFileLock>& lock) override {
    lock.reset();
    std::string given;
    if (!toPath(path, given)) return systemFailure(ENOENT, std::string(path));
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      // The lock file stands where createReplacement will put the new
      // control file, found by the same walk.
      ControlPlace place;
      if (Status status = findPlace(given, place); !status.ok()) return status;
      if (place.exists && !S_ISREG(place.st.st_mode)) return notRegularFile(given);
      const int dir = place.directory.get();
      const std::string name = "." + place.name + ".lock";
      const std::string shown = joinPath(place.walked, name);
      Descriptor fd;
      if (Status status = openLockFile(dir, name, shown, fd); !status.ok()) return status;
      for (;;) {
        if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP) {
          // A file system that keeps no locks (some network file systems).
          return failedWith(StatusKind::LockFileNotUsable, static_cast<SystemCode>(errno),
                            std::string("cannot be locked (") + std::strerror(errno) + ")", shown);
        }
        if (errno != EWOULDBLOCK) return lastFailure(shown);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
          return failedWith(StatusKind::Locked, 0, "held by another run", shown);
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(LockRetry, deadline - now));
      }
      // Someone may have removed the lock file, or put another in its
      // place, while this run waited: the lock counts only on the file that
      // the name leads to.
      struct stat held, named;
      if (fstat(fd.get(), &held) != 0) return lastFailure(shown);
      if (fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        lock = std::make_unique<PosixControlFileLock>(std::move(fd));
        return {};
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        return failedWith(StatusKind::Locked, 0, "held by another run", shown);
      }
    }
  }

 private:
  mode_t newMode_;
  timespec started_;
};

}  // namespace

std::unique_ptr<FileSystem> makePosixFileSystem() {
  // A first control file gets 0666 less the umask, as a plain create would
  // give it. The temporary file is created 0600, so the umask is read here;
  // it can only be read by setting it.
  const mode_t mask = umask(0);
  umask(mask);
  // Temporary files last written before now are left over from earlier runs.
  timespec started{};
  (void)clock_gettime(CLOCK_REALTIME, &started);
  return std::make_unique<PosixFileSystem>(static_cast<mode_t>(0666 & ~mask), started);
}

std::unique_ptr<FileSystem> makeProcessFileSystem() {
  prepareProcess();
  return makePosixFileSystem();
}

}  // namespace tarvolin
