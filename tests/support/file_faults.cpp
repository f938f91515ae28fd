// Logging and failing file services for tests.
#include "support/file_faults.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "platform/file_services.h"

// Stands between the code under test and the real file calls. installFileFaults swaps the global
// Files table for wrappers that first log themselves through failsNow, then either fail as the
// plan says or forward to SystemFiles. Plan, the log, the stall count and the descriptor paths are
// shared globals, so one test's state lasts until the next install. removeFileFaults restores only
// the table, which leaves FileCalls readable afterwards.
std::vector<FileCall> FileCalls;

namespace {

FaultPlan Plan;
int StalledSoFar = 0;
// The path behind each descriptor opened through the services.
std::map<int, std::string> PathOfFd;

std::string pathOf(int fd) {
  const auto it = PathOfFd.find(fd);
  return it == PathOfFd.end() ? std::string() : it->second;
}

// Logs the call; true when it is the one that must fail, with errno set.
bool failsNow(const char* service, const std::string& path) {
  FileCalls.push_back({service, path});
  // The call is already logged here, so the size is its number counted from 1, and a failCall of 0
  // never matches. Only that one call fails; later ones go through.
  if (FileCalls.size() != Plan.failCall) return false;
  errno = faultError(service);
  return true;
}

int faultyOpen(const char* path, int flags, mode_t mode) {
  if (failsNow("open", path)) return -1;
  const int fd = SystemFiles.open(path, flags, mode);
  if (fd >= 0) PathOfFd[fd] = path;
  return fd;
}

ssize_t faultyRead(int fd, void* buf, size_t count) {
  if (failsNow("read", pathOf(fd))) return -1;
  if (Plan.shortChunk != 0) count = std::min(count, Plan.shortChunk);
  return SystemFiles.read(fd, buf, count);
}

ssize_t faultyWrite(int fd, const void* buf, size_t count) {
  if (failsNow("write", pathOf(fd))) return -1;
  if (Plan.stalledWrites != 0 && count != 0) {
    // With stalledWrites at 2, two writes return 0, and the third and later ones fail with EIO. No
    // bytes reach the real file.
    if (StalledSoFar++ < Plan.stalledWrites) return 0;
    errno = EIO;
    return -1;
  }
  if (Plan.shortChunk != 0) count = std::min(count, Plan.shortChunk);
  return SystemFiles.write(fd, buf, count);
}

int faultyFsync(int fd) {
  if (failsNow("fsync", pathOf(fd))) return -1;
  return SystemFiles.fsync(fd);
}

int faultyRename(const char* from, const char* to) {
  if (failsNow("rename", from)) return -1;
  return SystemFiles.rename(from, to);
}

int faultyUnlink(const char* path) {
  if (failsNow("unlink", path)) return -1;
  return SystemFiles.unlink(path);
}

// A failed close still releases the descriptor, as on Linux.
int faultyClose(int fd) {
  // The path must be looked up before the entry is erased, and the entry must go because the
  // system may reuse the descriptor number.
  const bool fails = failsNow("close", pathOf(fd));
  PathOfFd.erase(fd);
  const int result = SystemFiles.close(fd);
  if (!fails) return result;
  // Set again because the real close may have changed errno since failsNow set it.
  errno = faultError("close");
  return -1;
}

off_t faultySize(int fd, bool* isRegular) {
  if (failsNow("size", pathOf(fd))) return -1;
  return SystemFiles.size(fd, isRegular);
}

}  // namespace

void installFileFaults(const FaultPlan& plan) {
  Plan = plan;
  StalledSoFar = 0;
  FileCalls.clear();
  PathOfFd.clear();
  Files = {faultyOpen,   faultyRead,  faultyWrite, faultyFsync,
           faultyRename, faultyUnlink, faultyClose, faultySize};
}

void removeFileFaults() { Files = SystemFiles; }

int faultError(const std::string& service) {
  if (service == "write") return ENOSPC;
  if (service == "open" || service == "rename" || service == "unlink") return EACCES;
  return EIO;
}

int openDescriptors() {
  int count = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (const dirent* e = readdir(d)) count += e->d_name[0] != '.';
    closedir(d);
  }
  // The directory stream's own descriptor was open while counting.
  return count - 1;
}
