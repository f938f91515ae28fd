// Replacing the control file through a temporary file and a rename.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_services.h"

namespace {

// The temporary file that an interrupt must remove, kept where a signal
// handler can reach it without allocating.
char InterruptedTemp[PATH_MAX + 64];
volatile sig_atomic_t HaveTemp = 0;
struct sigaction OldInt, OldTerm;

void removeTempAndDie(int sig) {
  if (HaveTemp) unlink(InterruptedTemp);
  // The handler was reset to the default on entry; the signal raised here
  // is delivered when the handler returns and ends the process.
  (void)raise(sig);
}

void watchInterrupts(const std::string& tempPath) {
  if (tempPath.size() >= sizeof InterruptedTemp) return;
  std::memcpy(InterruptedTemp, tempPath.c_str(), tempPath.size() + 1);
  HaveTemp = 1;
  struct sigaction action {};
  action.sa_handler = removeTempAndDie;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &OldInt);
  sigaction(SIGTERM, &action, &OldTerm);
}

void unwatchInterrupts() {
  if (!HaveTemp) return;
  sigaction(SIGINT, &OldInt, nullptr);
  sigaction(SIGTERM, &OldTerm, nullptr);
  HaveTemp = 0;
}

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Follows symbolic links from `path` to the file they end at, which may not
// exist yet. False when the chain cannot be followed.
bool followLinks(std::string& path, struct stat& st, bool& exists) {
  exists = false;
  for (int hops = 0; hops <= 40; ++hops) {
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return true;
    }
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n < 0 || static_cast<size_t>(n) == sizeof link) return false;
    const std::string target(link, static_cast<size_t>(n));
    if (target.front() == '/') {
      path = target;
    } else {
      path = directoryOf(path);
      path += '/';
      path += target;
    }
  }
  return false;
}

std::string randomName() {
  static unsigned seed = static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr));
  static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".tarvolin-";
  for (int i = 0; i < 6; ++i) {
    seed = seed * 1103515245u + 12345u;
    name += digits[(seed >> 16) % 36];
  }
  return name;
}

// Longest path a line file can be bound to.
constexpr size_t MaxBoundPath = 255;

}  // namespace

bool prepareReplace(std::string_view outputPath, ReplaceTarget& target) {
  target = ReplaceTarget{};
  std::string path(outputPath);
  struct stat st {};
  bool exists = false;
  if (!followLinks(path, st, exists)) return false;
  if (exists && S_ISDIR(st.st_mode)) return false;
  if (exists && !S_ISREG(st.st_mode)) {
    target.direct = true;
    target.finalPath = target.writePath = std::string(outputPath);
    return true;
  }
  if (exists && access(path.c_str(), W_OK) != 0) return false;

  const std::string dir = directoryOf(path);
  struct stat dirSt {};
  if (stat(dir.c_str(), &dirSt) != 0 || !S_ISDIR(dirSt.st_mode) ||
      access(dir.c_str(), W_OK | X_OK) != 0) {
    return false;
  }
  target.finalPath = path;

  // A temporary path too long for a line file is named through an open
  // handle of the directory instead.
  std::string prefix = dir + "/";
  if (prefix.size() + 16 > MaxBoundPath) {
    target.dirFd = Files.open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (target.dirFd < 0) return false;
    prefix = "/proc/self/fd/" + std::to_string(target.dirFd) + "/";
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = prefix + randomName();
    const int fd = Files.open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    target.writePath = candidate;
    watchInterrupts(candidate);
    // The new file keeps the permission bits of the one it replaces; a
    // first control file gets 0666 less the umask from the create above.
    if (exists) fchmod(fd, st.st_mode & 07777);
    Files.close(fd);
    return true;
  }
  discardReplace(target);
  return false;
}

int commitReplace(ReplaceTarget& target) {
  if (target.direct) return 0;
  if (Files.rename(target.writePath.c_str(), target.finalPath.c_str()) != 0) {
    const int code = errno;
    discardReplace(target);
    return code;
  }
  target.writePath.clear();
  // Make the rename itself last: sync the directory that holds the entry.
  // A failure here is not reported: the new control file is already in place
  // and complete, and the old one is gone.
  const int dirFd =
      Files.open(directoryOf(target.finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dirFd >= 0) {
    Files.fsync(dirFd);
    Files.close(dirFd);
  }
  discardReplace(target);
  return 0;
}

void discardReplace(ReplaceTarget& target) {
  if (!target.direct && !target.writePath.empty()) Files.unlink(target.writePath.c_str());
  target.writePath.clear();
  unwatchInterrupts();
  if (target.dirFd >= 0) Files.close(target.dirFd);
  target.dirFd = -1;
}
