// A file system wrapped for the unit tests, the fault sweep and the fuzz
// targets: every call through the seam, on the file system and on the files
// and replacements it hands out, is counted and logged, and can be made
// short, made to fail, or watched by a hook, before it reaches the file
// system underneath.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files_memory.h"
#include "seams/file_system.h"

namespace tarvolin {

/// One call through the seam: the operation ("openForReading",
/// "createReplacement", "sameFile", "lockControlFile", "read", "write",
/// "rewind", "stamp", "sync", "close", "readOldStart", "findLeftovers",
/// "commit") and the path it worked on. A file's calls name the path it was
/// opened at, and a replacement's file the temporary file;
/// createReplacement, lockControlFile and a replacement's own calls name the
/// control file; sameFile names its first path. Replacement::file(),
/// File::identity() and Replacement::warnings() are no calls through the
/// seam: they cannot fail. The views stay valid as long as the wrapper
/// lives.
struct FileCall {
  std::string_view operation;
  std::string_view path;

  bool operator==(const FileCall&) const = default;
};

/// Wraps another file system and every file and replacement that it hands
/// out. Each call through the seam first runs the call hook, then is
/// counted and logged, and then, unless it is the one that must fail,
/// reaches the file system underneath, its reads and writes cut to the
/// transfer limit.
///
/// A failing call changes nothing underneath, except that a failing close
/// still closes the file and a failing commit still removes the temporary
/// file: it destroys the replacement underneath, which removes it, and every
/// later call on the replacement and its file fails with EBADF, as on a
/// closed file. A failing openForReading or createReplacement hands out
/// nothing, a failing read or write moves no byte, a failing findLeftovers
/// finds none, a failing sameFile answers false, and a failing
/// lockControlFile takes no lock. The failure is an I/O
/// error with the code that failCall gave, and names the path that the log
/// names.
///
/// Files and replacements that it hands out must not outlive it, nor the
/// file system underneath. It is not safe for use from several threads at
/// once.
class FaultInjectingFileSystem final : public ForwardingFileSystem {
 public:
  /// Tells the path of the temporary file that a replacement, handed out by
  /// the file system underneath, writes; "" when it cannot tell.
  using TemporaryPathOf = std::function<std::string(const Replacement& replacement)>;
  /// Called right after a replacement's temporary file is created, before
  /// createReplacement returns; given the temporary file's path.
  using TemporaryHook = std::function<void(std::string_view temporaryPath)>;
  /// Called at the start of every call through the seam, before it is
  /// counted or acts; given the operation and the path, as the log names
  /// them.
  using CallHook = std::function<void(std::string_view operation, std::string_view path)>;

  /// Wraps `target`. `temporaryPathOf` names its replacements' temporary
  /// files for the log and the temporary hook; without it they are "".
  explicit FaultInjectingFileSystem(FileSystem& target, TemporaryPathOf temporaryPathOf = {});
  /// Wraps files in memory, which name their temporary files.
  explicit FaultInjectingFileSystem(MemoryFileSystem& memory);
  FaultInjectingFileSystem(const FaultInjectingFileSystem&) = delete;
  FaultInjectingFileSystem& operator=(const FaultInjectingFileSystem&) = delete;

  Status openForReading(std::string_view path, std::unique_ptr<File>& file) override;
  /// Creates the replacement underneath and then runs the temporary hook. A
  /// hook that throws leaves no temporary file, and createReplacement
  /// passes the exception on.
  Status createReplacement(std::string_view path,
                           std::unique_ptr<Replacement>& replacement) override;
  bool sameFile(std::string_view a, std::string_view b) override;
  Status lockControlFile(std::string_view path, std::chrono::milliseconds wait,
                         std::unique_ptr<ControlFileLock>& lock) override;

  /// Makes call number `k` (from 1, counted since the last clearCalls) fail
  /// with the system code `code`; 0 for `k` fails none.
  void failCall(uint64_t k, SystemCode code);
  /// Makes each read and write move at most `bytes` bytes; 0 for no limit.
  void limitTransfers(size_t bytes);
  /// Installs `hook` (empty for none).
  void onTemporaryCreated(TemporaryHook hook);
  /// Installs `hook` (empty for none). It may change the files underneath,
  /// or throw to make the call fail as running out of memory would.
  void onCall(CallHook hook);
  /// Turns the log on (the default) or off; calls are counted either way.
  void setLogging(bool on);
  /// The number of calls since the last clearCalls.
  uint64_t callCount() const { return callCount_; }
  /// The calls since the last clearCalls, in order, while the log was on.
  const std::vector<FileCall>& calls() const { return calls_; }
  /// Empties the log and starts counting from 0 again.
  void clearCalls();

 private:
  class WrappedFile;
  class WrappedReplacement;

  /// Runs the call hook, counts and logs one call; its failure when it is
  /// the one that must fail. `loggedPath` is `path` as the log keeps it; a
  /// default view is filled in when the log is on.
  Status enter(std::string_view operation, std::string_view path, std::string_view& loggedPath);
  Status enter(std::string_view operation, std::string_view path);
  /// Enters `operation` on `path`, as `enter` does; then `target` when the
  /// call may go on to it, else null, with `status` telling why not: the
  /// call fails, or what it would reach went with a failing commit.
  template <class Target>
  Target* reach(Target* target, std::string_view operation, std::string_view path,
                std::string_view& loggedPath, Status& status);
  /// `n`, cut to the limit of a read or write.
  size_t limited(size_t n) const;

  TemporaryPathOf temporaryPathOf_;
  uint64_t callCount_ = 0;
  uint64_t failingCall_ = 0;
  SystemCode failingCode_ = 0;
  size_t transferLimit_ = 0;
  bool logging_ = true;
  TemporaryHook temporaryHook_;
  CallHook callHook_;
  std::vector<FileCall> calls_;
  /// The paths that the log names, each kept once; never emptied, so that
  /// the views in the log and in open files stay valid.
  std::set<std::string, std::less<>> loggedPaths_;
};

}  // namespace tarvolin
