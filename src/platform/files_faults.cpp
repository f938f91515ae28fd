// The wrapper that counts, logs, shortens and fails the calls through the
// seam: a file system, a file and a replacement that each enter a call
// before they hand it on.
#include "platform/files_faults.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvolin {

namespace {

// A call on a replacement, or on its file, after a failing commit took the
// one underneath away: as on a closed file.
Status goneFile(std::string_view path) {
  return failedWith(StatusKind::IoError, EBADF, std::strerror(EBADF), std::string(path));
}

}  // namespace

// Returns null exactly when `status` holds a failure, so callers need test only the pointer. The
// call is entered before the target is looked at: it is counted and logged even on a gone file,
// and a failure set for it wins over EBADF.
template <class Target>
Target* FaultInjectingFileSystem::reach(Target* target, std::string_view operation,
                                        std::string_view path, std::string_view& loggedPath,
                                        Status& status) {
  status = enter(operation, path, loggedPath);
  if (status.ok() && target == nullptr) status = goneFile(path);
  return status.ok() ? target : nullptr;
}

// Calls go through `target_`, whether the wrapper owns the file in `owned_` or borrows it from a
// replacement; only a borrowed file is ever forgotten.
class FaultInjectingFileSystem::WrappedFile final : public File {
 public:
  // A file opened for reading, which the wrapper owns.
  WrappedFile(FaultInjectingFileSystem& fs, std::unique_ptr<File> owned, std::string path)
      : WrappedFile(fs, *owned, std::move(path)) {
    // Moving the owner moves the pointer and not the file, so `target_`, set by the other
    // constructor from `*owned`, still points at it.
    owned_ = std::move(owned);
  }
  // A replacement's file, which the replacement underneath owns.
  WrappedFile(FaultInjectingFileSystem& fs, File& target, std::string path)
      : fs_(fs), target_(&target), identity_(target.identity()), path_(std::move(path)) {}

  Status read(char* buffer, size_t n, size_t& got) override {
    // Zeroed first, so that a call that fails before it reaches the file reports no bytes.
    got = 0;
    Status status;
    File* file = fs_.reach(target_, "read", path_, loggedPath_, status);
    return file == nullptr ? status : file->read(buffer, fs_.limited(n), got);
  }

  Status write(const char* buffer, size_t n, size_t& put) override {
    put = 0;
    Status status;
    File* file = fs_.reach(target_, "write", path_, loggedPath_, status);
    return file == nullptr ? status : file->write(buffer, fs_.limited(n), put);
  }

  Status rewind() override {
    Status status;
    File* file = fs_.reach(target_, "rewind", path_, loggedPath_, status);
    return file == nullptr ? status : file->rewind();
  }

  Status stamp(FileStamp& stamp) override {
    stamp = {};
    Status status;
    File* file = fs_.reach(target_, "stamp", path_, loggedPath_, status);
    return file == nullptr ? status : file->stamp(stamp);
  }

  Status sync() override {
    Status status;
    File* file = fs_.reach(target_, "sync", path_, loggedPath_, status);
    return file == nullptr ? status : file->sync();
  }

  // A failing close still closes the file underneath.
  Status close() override {
    // Not through `reach`, which gives no target on a made failure and would leave the file
    // underneath open. A made failure is what the caller sees, even when the real close fails too.
    const Status status = fs_.enter("close", path_, loggedPath_);
    if (target_ == nullptr) return status.ok() ? goneFile(path_) : status;
    Status closed = target_->close();
    return status.ok() ? closed : status;
  }

  FileIdentity identity() const override { return identity_; }

  /// The file underneath is gone with its replacement: every later call
  /// fails.
  void forget() { target_ = nullptr; }

 private:
  // Each operation calls back into the file system, which must therefore outlive its wrappers.
  FaultInjectingFileSystem& fs_;
  std::unique_ptr<File> owned_;
  File* target_;
  FileIdentity identity_;
  std::string path_;
  // Points into the file system's `loggedPaths_` once a logged call has filled it, which spares
  // later calls the lookup.
  std::string_view loggedPath_;
};

class FaultInjectingFileSystem::WrappedReplacement final : public Replacement {
 public:
  WrappedReplacement(FaultInjectingFileSystem& fs, std::unique_ptr<Replacement> target,
                     std::string_view path, std::string temporary)
      : fs_(fs),
        target_(std::move(target)),
        path_(path),
        file_(fs, target_->file(), std::move(temporary)) {}

  WrappedReplacement(const WrappedReplacement&) = delete;
  WrappedReplacement& operator=(const WrappedReplacement&) = delete;

  File& file() override { return file_; }

  Status readOldStart(char* buffer, size_t n, size_t& got) override {
    got = 0;
    Status status;
    Replacement* replacement = reach("readOldStart", status);
    return replacement == nullptr ? status : replacement->readOldStart(buffer, n, got);
  }

  Status readOldAt(uint64_t offset, char* buffer, size_t n, size_t& got) override {
    got = 0;
    Status status;
    Replacement* replacement = reach("readOldAt", status);
    return replacement == nullptr ? status : replacement->readOldAt(offset, buffer, n, got);
  }

  // With no status to return, a made failure shows only as `names` left unchanged.
  void findLeftovers(std::vector<std::string>& names) override {
    Status status;
    if (Replacement* replacement = reach("findLeftovers", status))
      replacement->findLeftovers(names);
  }

  // A failing commit still removes the temporary file: the replacement
  // underneath, destroyed uncommitted, removes it.
  Status commit(std::span<const FileIdentity> inputs) override {
    Status status;
    // A commit that fails underneath returns here with `target_` kept; only a failure from `reach`
    // goes on to drop the replacement.
    if (Replacement* replacement = reach("commit", status)) return replacement->commit(inputs);
    // The reset destroys the file that `file_` points to, so the pointer is dropped first;
    // references from `file()` stay usable, and calls on them fail.
    file_.forget();
    target_.reset();
    return status;
  }

  std::vector<std::string> warnings() const override {
    return target_ == nullptr ? std::vector<std::string>() : target_->warnings();
  }

  void makeLike(Replacement& like) override {
    if (target_ == nullptr) return;
    auto* wrapped = dynamic_cast<WrappedReplacement*>(&like);
    if (wrapped == nullptr) {
      target_->makeLike(like);
    } else if (wrapped->target_ != nullptr) {
      target_->makeLike(*wrapped->target_);
    }
  }

 private:
  Replacement* reach(std::string_view operation, Status& status) {
    return fs_.reach(target_.get(), operation, path_, loggedPath_, status);
  }

  FaultInjectingFileSystem& fs_;
  std::unique_ptr<Replacement> target_;
  std::string path_;
  std::string_view loggedPath_;
  // Must stay below `target_`: members are initialized in declaration order, and this one is built
  // from `target_->file()`, the parameter `target` being empty by then.
  WrappedFile file_;
};

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& target,
                                                   TemporaryPathOf temporaryPathOf)
    : ForwardingFileSystem(target), temporaryPathOf_(std::move(temporaryPathOf)) {}

FaultInjectingFileSystem::FaultInjectingFileSystem(MemoryFileSystem& memory)
    : FaultInjectingFileSystem(memory, [&memory](const Replacement& replacement) {
        return memory.temporaryPath(replacement);
      }) {}

Status FaultInjectingFileSystem::openForReading(std::string_view path,
                                                std::unique_ptr<File>& file) {
  file.reset();
  if (Status status = enter("openForReading", path); !status.ok()) return status;
  std::unique_ptr<File> opened;
  if (Status status = target().openForReading(path, opened); !status.ok()) return status;
  file = std::make_unique<WrappedFile>(*this, std::move(opened), std::string(path));
  return {};
}

Status FaultInjectingFileSystem::createReplacement(std::string_view path,
                                                   std::unique_ptr<Replacement>& replacement) {
  replacement.reset();
  if (Status status = enter("createReplacement", path); !status.ok()) return status;
  std::unique_ptr<Replacement> made;
  if (Status status = target().createReplacement(path, made); !status.ok()) return status;
  // Asked while `made` is still at hand, before the wrapper takes it. Without a function the path
  // is empty, and the file's calls are logged under an empty path.
  std::string temporary = temporaryPathOf_ ? temporaryPathOf_(*made) : std::string();
  // A hook that throws, or memory that runs out, destroys `made`
  // uncommitted, which removes its temporary file.
  if (temporaryHook_) temporaryHook_(temporary);
  replacement =
      std::make_unique<WrappedReplacement>(*this, std::move(made), path, std::move(temporary));
  return {};
}

// A bool carries no status, so a made failure reads as two different files. Only `a` is logged.
bool FaultInjectingFileSystem::sameFile(std::string_view a, std::string_view b) {
  return enter("sameFile", a).ok() && target().sameFile(a, b);
}

Status FaultInjectingFileSystem::lockControlFile(std::string_view path,
                                                 std::chrono::milliseconds wait,
                                                 std::unique_ptr<ControlFileLock>& lock) {
  lock.reset();
  if (Status status = enter("lockControlFile", path); !status.ok()) return status;
  return target().lockControlFile(path, wait, lock);
}

// `k` counts from 1 since the last `clearCalls`: with 3, two calls pass, the third fails and the
// fourth passes again. 0 matches no call.
void FaultInjectingFileSystem::failCall(uint64_t k, SystemCode code) {
  failingCall_ = k;
  failingCode_ = code;
}

void FaultInjectingFileSystem::limitTransfers(size_t bytes) { transferLimit_ = bytes; }

void FaultInjectingFileSystem::onTemporaryCreated(TemporaryHook hook) {
  temporaryHook_ = std::move(hook);
}

void FaultInjectingFileSystem::onCall(CallHook hook) { callHook_ = std::move(hook); }

void FaultInjectingFileSystem::setLogging(bool on) { logging_ = on; }

// `loggedPaths_` stays, because open wrappers hold views into it. `failingCall_` stays too, so the
// same number can fail again in the new count.
void FaultInjectingFileSystem::clearCalls() {
  calls_.clear();
  callCount_ = 0;
}

Status FaultInjectingFileSystem::enter(std::string_view operation, std::string_view path,
                                       std::string_view& loggedPath) {
  // The hook runs before the count, so a `failCall` made inside it can still pick this very call;
  // a hook that throws leaves the call uncounted.
  if (callHook_) callHook_(operation, path);
  ++callCount_;
  if (logging_) {
    // A default view has no data; a kept "" has.
    if (loggedPath.data() == nullptr) {
      auto it = loggedPaths_.find(path);
      if (it == loggedPaths_.end()) it = loggedPaths_.emplace(path).first;
      loggedPath = *it;
    }
    calls_.push_back({operation, loggedPath});
  }
  if (callCount_ != failingCall_) return {};
  return failedWith(StatusKind::IoError, failingCode_, "a failure made by the test",
                    std::string(path));
}

Status FaultInjectingFileSystem::enter(std::string_view operation, std::string_view path) {
  std::string_view loggedPath;
  return enter(operation, path, loggedPath);
}

size_t FaultInjectingFileSystem::limited(size_t n) const {
  // 0 means no limit; otherwise the smaller wins: with a limit of 7, 100 becomes 7 and 5 stays 5.
  return transferLimit_ == 0 ? n : std::min(n, transferLimit_);
}

}  // namespace tarvolin
