// The file system on Windows. Paths arrive in UTF-8 and become UTF-16 for
// every call, so that any file name works; the control file is replaced
// through a temporary file beside it and ReplaceFileW.
#include "platform/files_win32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvolin {
namespace {

/// The longest path Windows accepts, in UTF-16 units.
constexpr size_t MaxWidePath = 32767;

/// Paths at least this long get the "\\?\" prefix, which lifts the limit of
/// MAX_PATH (260) characters; the margin leaves room for the temporary
/// file's name.
constexpr size_t LongPath = MAX_PATH - 40;

/// Reads and writes move at most this many bytes in one call: the count of
/// ReadFile and WriteFile is a DWORD.
constexpr size_t MaxTransfer = size_t{1} << 30;

/// Opens for everything that another program may want meanwhile: reading,
/// writing and deleting or renaming.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Attempts at a free name for the temporary file.
constexpr int TemporaryNameTries = 100;

/// How often a run that waits for the lock of its control file asks again.
constexpr std::chrono::milliseconds LockRetry{50};

// The temporary file that an interrupt must remove, kept where the console
// control handler, which the system runs on a thread of its own, reaches it
// without allocating. The path is complete before the flag is set.
wchar_t InterruptTemporary[MaxWidePath + 1];
std::atomic<bool> HaveInterruptTemporary{false};

/// The kind of failure that the system's error code tells.
StatusKind kindOfError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return StatusKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return StatusKind::NotPermitted;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return StatusKind::NoSpace;
    default:
      return StatusKind::IoError;
  }
}

/// The failure that the system's error `code` tells, with the system's text
/// for it, at `path` (the path that failed, as the user gave it).
Status systemFailure(DWORD code, std::string path = {}) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string said = length != 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) (void)LocalFree(text);
  // The system's text ends with a line end.
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) {
    said.pop_back();
  }
  if (said.empty()) said = "system error " + std::to_string(code);
  return failedWith(kindOfError(code), code, std::move(said), std::move(path));
}

/// The calling thread's last error; never "no error": some calls fail
/// without setting one.
Status lastFailure(std::string path = {}) {
  const DWORD code = GetLastError();
  return systemFailure(code != 0 ? code : ERROR_GEN_FAILURE, std::move(path));
}

/// The failure of a path that names a directory or a device.
Status notRegularFile(std::string path) {
  return failedWith(StatusKind::NotRegularFile, 0, "not a regular file", std::move(path));
}

/// Converts a UTF-8 path to UTF-16. False for bytes that are not UTF-8 and
/// for a NUL character, which would end the path early.
bool widen(std::string_view path, std::wstring& wide) {
  wide.clear();
  if (path.empty()) return true;
  if (path.size() > INT_MAX || path.find('\0') != std::string_view::npos) return false;
  const int length = static_cast<int>(path.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, nullptr, 0);
  if (units <= 0) return false;
  wide.resize(static_cast<size_t>(units));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), length, wide.data(),
                             units) == units;
}

/// Converts a UTF-16 file name to UTF-8; false when it holds an unpaired
/// surrogate.
bool narrowName(const wchar_t* name, std::string& utf8) {
  const int bytes =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return false;
  utf8.assign(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name, -1, utf8.data(), bytes, nullptr,
                          nullptr) != bytes) {
    return false;
  }
  utf8.resize(static_cast<size_t>(bytes) - 1);
  return true;
}

/// The absolute form of `path`, with "\\?\" in front when it is long.
bool fullPathOf(const std::wstring& path, std::wstring& full) {
  const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;
  full.resize(needed);
  const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return false;
  full.resize(length);
  if (full.size() >= LongPath && full.rfind(L"\\\\?\\", 0) != 0 && full.rfind(L"\\\\.\\", 0) != 0) {
    // \\server\share\... becomes \\?\UNC\server\share\...
    full = full.rfind(L"\\\\", 0) == 0 ? L"\\\\?\\UNC\\" + full.substr(2) : L"\\\\?\\" + full;
  }
  return true;
}

/// An open handle, closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  /// Closes the handle.
  Status close() {
    if (!valid()) return systemFailure(ERROR_INVALID_HANDLE);
    const BOOL closed = CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
    return closed != 0 ? Status{} : lastFailure();
  }

 private:
  HANDLE handle_;
};

/// Opens whatever `path` names (a file, a directory, a device) only to ask
/// what it is. Links are followed.
Handle openToQuery(const std::wstring& path) {
  return Handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

/// Which file a handle is open on: the volume and the file's index on it.
bool identify(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info) == 0) return false;
  identity = {info.dwVolumeSerialNumber,
              (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  return true;
}

bool identifyPath(const std::wstring& path, FileIdentity& identity) {
  const Handle handle = openToQuery(path);
  return handle.valid() && identify(handle.get(), identity);
}

/// Sets `path` to the final path of the file open in `handle`, with links
/// followed; leaves it as it is where that fails (a file system that cannot
/// tell).
void takeFinalPath(HANDLE handle, std::wstring& path) {
  const DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return;
  std::wstring final(needed, L'\0');
  const DWORD length =
      GetFinalPathNameByHandleW(handle, final.data(), needed, FILE_NAME_NORMALIZED);
  if (length != 0 && length < needed) {
    final.resize(length);
    path = std::move(final);
  }
}

/// The lock of a control file: a lock with LockFileEx on the first byte of
/// the open lock file, which the system lets go when the handle is closed,
/// at the latest when the process ends.
class WindowsControlFileLock final : public ControlFileLock {
 public:
  explicit WindowsControlFileLock(Handle handle) : handle_(std::move(handle)) {}
  ~WindowsControlFileLock() override {
    OVERLAPPED at{};
    (void)UnlockFileEx(handle_.get(), 0, 1, 0, &at);
  }
  WindowsControlFileLock(const WindowsControlFileLock&) = delete;
  WindowsControlFileLock& operator=(const WindowsControlFileLock&) = delete;

 private:
  Handle handle_;
};

/// Why the lock file open in `handle` may not be used, after its path
/// `shown`: anything but a regular file with one name.
Status usableLockFile(HANDLE handle, const std::string& shown) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    return failedWith(StatusKind::LockFileNotUsable, 0, "is not a regular file", shown);
  }
  if (GetFileInformationByHandle(handle, &info) == 0) return lastFailure(shown);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return failedWith(StatusKind::LockFileNotUsable, 0, "is a symbolic link", shown);
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return failedWith(StatusKind::LockFileNotUsable, 0, "is not a regular file", shown);
  }
  if (info.nNumberOfLinks != 1) {
    return failedWith(StatusKind::LockFileNotUsable, 0, "has other names (hard links)", shown);
  }
  return {};
}

class WindowsFile final : public File {
 public:
  explicit WindowsFile(Handle handle) : handle_(std::move(handle)) {
    (void)identify(handle_.get(), identity_);
  }

  Status read(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (!handle_.valid()) return systemFailure(ERROR_INVALID_HANDLE);
    DWORD done = 0;
    if (ReadFile(handle_.get(), buffer, static_cast<DWORD>(n < MaxTransfer ? n : MaxTransfer),
                 &done, nullptr) == 0) {
      return lastFailure();
    }
    got = done;
    return {};
  }

  Status write(const char* buffer, size_t n, size_t& put) override {
    put = 0;
    if (!handle_.valid()) return systemFailure(ERROR_INVALID_HANDLE);
    if (n == 0) return {};
    DWORD done = 0;
    if (WriteFile(handle_.get(), buffer, static_cast<DWORD>(n < MaxTransfer ? n : MaxTransfer),
                  &done, nullptr) == 0) {
      return lastFailure();
    }
    // A write that moves nothing would be asked again for ever.
    if (done == 0) return systemFailure(ERROR_WRITE_FAULT);
    put = done;
    return {};
  }

  Status rewind() override {
    if (!handle_.valid()) return systemFailure(ERROR_INVALID_HANDLE);
    LARGE_INTEGER start;
    start.QuadPart = 0;
    return SetFilePointerEx(handle_.get(), start, nullptr, FILE_BEGIN) != 0 ? Status{}
                                                                            : lastFailure();
  }

  Status stamp(FileStamp& stamp) override {
    stamp = {};
    if (!handle_.valid()) return systemFailure(ERROR_INVALID_HANDLE);
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(handle_.get(), &info) == 0) return lastFailure();
    // The change time moves with every change of the file, its attributes
    // included, and is not set back with the last-write time.
    FILE_BASIC_INFO basic;
    if (GetFileInformationByHandleEx(handle_.get(), FileBasicInfo, &basic, sizeof basic) == 0) {
      return lastFailure();
    }
    // Times are counts of 100 ns since 1601.
    stamp = {(uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
             static_cast<int64_t>((uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
                                  info.ftLastWriteTime.dwLowDateTime),
             basic.ChangeTime.QuadPart};
    return {};
  }

  Status sync() override {
    if (!handle_.valid()) return systemFailure(ERROR_INVALID_HANDLE);
    // A device keeps nothing to put on a disk.
    if (GetFileType(handle_.get()) != FILE_TYPE_DISK) return {};
    return FlushFileBuffers(handle_.get()) != 0 ? Status{} : lastFailure();
  }

  Status close() override { return handle_.close(); }

  FileIdentity identity() const override { return identity_; }

  HANDLE handle() const { return handle_.get(); }
  bool isOpen() const { return handle_.valid(); }

 private:
  Handle handle_;
  FileIdentity identity_;
};

/// Remembers `temporary` for the console control handler; false when the
/// handler already watches another file or the path does not fit.
bool watchInterrupts(const std::wstring& temporary) {
  // Installed once: it acts only while a temporary file is watched.
  static const bool installed = SetConsoleCtrlHandler(handleConsoleControl, TRUE) != 0;
  if (!installed || temporary.size() > MaxWidePath) return false;
  if (HaveInterruptTemporary.load(std::memory_order_acquire)) return false;
  temporary.copy(InterruptTemporary, temporary.size());
  InterruptTemporary[temporary.size()] = L'\0';
  HaveInterruptTemporary.store(true, std::memory_order_release);
  return true;
}

void unwatchInterrupts() { HaveInterruptTemporary.store(false, std::memory_order_release); }

/// The first part of a temporary file's name, and the pattern of every name
/// that a temporary file is given.
constexpr wchar_t TemporaryPrefix[] = L".tarvolin-";
constexpr wchar_t TemporaryPattern[] = L".tarvolin-????????.tmp";

/// A new name for the temporary file, ".tarvolin-" and eight random letters
/// and digits.
std::wstring temporaryName(uint64_t& state) {
  // splitmix64: each call gives an unrelated 64-bit value.
  state += 0x9E3779B97F4A7C15u;
  uint64_t bits = state;
  bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
  bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
  bits ^= bits >> 31;
  static constexpr wchar_t Digits[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  std::wstring name = TemporaryPrefix;
  for (int i = 0; i < 8; ++i, bits /= 36) name += Digits[bits % 36];
  name += L".tmp";
  return name;
}

/// The new control file in a temporary file beside the old one.
class TemporaryReplacement final : public Replacement {
 public:
  /// `oldStart` holds the old control file's first bytes, or `oldStartError`
  /// tells why they could not be read; `started` is the time before which a
  /// temporary file counts as left over.
  TemporaryReplacement(Handle handle, std::wstring temporary, std::wstring target,
                       std::string oldStart, Status oldStartError, FILETIME started)
      : file_(std::move(handle)),
        temporary_(std::move(temporary)),
        target_(std::move(target)),
        oldStart_(std::move(oldStart)),
        oldStartError_(std::move(oldStartError)),
        started_(started) {
    watched_ = watchInterrupts(temporary_);
  }
  ~TemporaryReplacement() override { discard(); }
  TemporaryReplacement(const TemporaryReplacement&) = delete;
  TemporaryReplacement& operator=(const TemporaryReplacement&) = delete;

  File& file() override { return file_; }

  Status readOldStart(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (!oldStartError_.ok()) return oldStartError_;
    got = oldStart_.copy(buffer, n);
    return {};
  }

  // Windows keeps the name of an open file, so the old file is opened again
  // for each read, by the path its checks resolved.
  Status readOldAt(uint64_t offset, char* buffer, size_t n, size_t& got) override {
    got = 0;
    // No old file, or an empty one.
    if (oldStart_.empty() && oldStartError_.ok()) return {};
    Handle old(CreateFileW(target_.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!old.valid()) return lastFailure();
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    if (ReadFile(old.get(), buffer, static_cast<DWORD>(std::min<size_t>(n, 1u << 30)), &done, &at) == 0) {
      if (GetLastError() == ERROR_HANDLE_EOF) return {};
      return lastFailure();
    }
    got = done;
    return {};
  }

  void findLeftovers(std::vector<std::string>& names) override {
    const size_t separator = temporary_.find_last_of(L"\\/");
    const std::wstring pattern = temporary_.substr(0, separator + 1) + TemporaryPattern;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    const std::wstring own = temporary_.substr(separator + 1);
    do {
      // Windows tells no owner here; a plain file last written before this
      // run began, other than the run's own, is taken as left over.
      const bool plain =
          (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
      if (plain && own != found.cFileName &&
          CompareFileTime(&found.ftLastWriteTime, &started_) < 0) {
        std::string name;
        if (narrowName(found.cFileName, name)) names.push_back(std::move(name));
      }
    } while (FindNextFileW(search, &found) != 0);
    (void)FindClose(search);
  }

  Status commit(std::span<const FileIdentity> inputs) override {
    if (!pending_) return systemFailure(ERROR_INVALID_HANDLE);
    Status status = flushAndClose();
    FileIdentity replaced;
    if (status.ok() && identifyPath(target_, replaced) &&
        std::find(inputs.begin(), inputs.end(), replaced) != inputs.end()) {
      status = failedWith(StatusKind::IsConfiguration, 0, "the file is one that the run reads");
    }
    if (status.ok()) status = putInPlace();
    if (!status.ok()) {
      discard();
      return status;
    }
    pending_ = false;
    if (watched_) unwatchInterrupts();
    watched_ = false;
    return {};
  }

 private:
  /// Puts the written text on the disk and closes the temporary file, which
  /// must be closed before it can take the old file's place.
  Status flushAndClose() {
    if (!file_.isOpen()) {
      // Closed by the caller already: the data is flushed through a new
      // handle; the file's cache is shared by all of them.
      Handle again(CreateFileW(temporary_.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!again.valid()) return lastFailure();
      if (FlushFileBuffers(again.get()) == 0) return lastFailure();
      return again.close();
    }
    if (FlushFileBuffers(file_.handle()) == 0) return lastFailure();
    return file_.close();
  }

  Status putInPlace() {
    if (GetFileAttributesW(target_.c_str()) != INVALID_FILE_ATTRIBUTES) {
      // Keeps the old file's attributes and security. Both paths are full:
      // Wine refuses relative ones.
      if (ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) == 0) {
        return lastFailure();
      }
      return {};
    }
    if (MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
      return lastFailure();
    }
    return {};
  }

  /// Closes and then removes the temporary file (Windows keeps a file that
  /// is still open); the old control file stays as it was.
  void discard() {
    (void)file_.close();
    if (pending_ && DeleteFileW(temporary_.c_str()) == 0 && GetLastError() == ERROR_ACCESS_DENIED) {
      // A failed ReplaceFileW may have given it the old file's attributes,
      // read-only among them.
      (void)SetFileAttributesW(temporary_.c_str(), FILE_ATTRIBUTE_NORMAL);
      (void)DeleteFileW(temporary_.c_str());
    }
    pending_ = false;
    if (watched_) unwatchInterrupts();
    watched_ = false;
  }

  WindowsFile file_;
  std::wstring temporary_;
  std::wstring target_;
  std::string oldStart_;
  Status oldStartError_;
  FILETIME started_;
  bool pending_ = true;
  bool watched_ = false;
};

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem() { GetSystemTimeAsFileTime(&started_); }

  Status openForReading(std::string_view path, std::unique_ptr<File>& file) override {
    file.reset();
    std::wstring wide;
    if (!widen(path, wide)) return systemFailure(ERROR_INVALID_NAME, std::string(path));
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory does not open.
    Handle handle(CreateFileW(wide.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!handle.valid()) return lastFailure(std::string(path));
    // NUL, CON, a pipe: not a file on a disk.
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) return notRegularFile(std::string(path));
    file = std::make_unique<WindowsFile>(std::move(handle));
    return {};
  }

  Status createReplacement(std::string_view path,
                              std::unique_ptr<Replacement>& replacement) override {
    replacement.reset();
    std::wstring wide, target;
    const std::string given(path);
    if (!widen(path, wide)) return systemFailure(ERROR_INVALID_NAME, given);
    if (!fullPathOf(wide, target)) return lastFailure(given);

    Handle existing = openToQuery(target);
    std::string oldStart;
    Status oldStartError;
    if (!existing.valid()) {
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return lastFailure(given);
    } else if (GetFileType(existing.get()) != FILE_TYPE_DISK) {
      // NUL, CON, a pipe: never opened for writing, since nothing can
      // replace them.
      return notRegularFile(given);
    } else {
      if (Status status = checkWritable(existing, target, given); !status.ok()) return status;
      // The first bytes are read now, from the file just checked, and not
      // from whatever the name leads to later; the file is let go at once,
      // since Windows keeps the name of a file that is open.
      oldStartError = readStart(target, oldStart);
    }

    const size_t separator = target.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator + 1 == target.size()) {
      return systemFailure(ERROR_INVALID_NAME, given);
    }
    const std::wstring directory = target.substr(0, separator + 1);
    LARGE_INTEGER now;
    (void)QueryPerformanceCounter(&now);
    uint64_t state = static_cast<uint64_t>(now.QuadPart) ^ (uint64_t{GetCurrentProcessId()} << 32);
    for (int attempt = 0; attempt < TemporaryNameTries; ++attempt) {
      std::wstring temporary = directory + temporaryName(state);
      Handle handle(CreateFileW(temporary.c_str(), GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
      if (handle.valid()) {
        try {
          replacement = std::make_unique<TemporaryReplacement>(
              std::move(handle), temporary, std::move(target), std::move(oldStart), oldStartError,
              started_);
        } catch (...) {
          // Out of memory: the temporary file goes before the failure is
          // passed on; it is closed first, since Windows keeps an open file.
          (void)handle.close();
          (void)DeleteFileW(temporary.c_str());
          throw;
        }
        return {};
      }
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return lastFailure(given);
    }
    return systemFailure(ERROR_FILE_EXISTS, given);
  }

  bool sameFile(std::string_view a, std::string_view b) override {
    std::wstring wideA, wideB;
    FileIdentity first, second;
    return widen(a, wideA) && widen(b, wideB) && identifyPath(wideA, first) &&
           identifyPath(wideB, second) && first == second;
  }

  Status lockControlFile(std::string_view path, std::chrono::milliseconds wait,
                         std::unique_ptr<ControlFileLock>& lock) override {
    lock.reset();
    std::wstring wide, target;
    const std::string given(path);
    if (!widen(path, wide)) return systemFailure(ERROR_INVALID_NAME, given);
    if (!fullPathOf(wide, target)) return lastFailure(given);
    // The lock file stands beside the file that createReplacement replaces:
    // the one that links lead to.
    {
      Handle existing = openToQuery(target);
      if (existing.valid()) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileType(existing.get()) != FILE_TYPE_DISK) return notRegularFile(given);
        if (GetFileInformationByHandle(existing.get(), &info) == 0) return lastFailure(given);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return notRegularFile(given);
        takeFinalPath(existing.get(), target);
      } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return lastFailure(given);
      }
    }
    const size_t separator = target.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator + 1 == target.size()) {
      return systemFailure(ERROR_INVALID_NAME, given);
    }
    const std::wstring lockPath =
        target.substr(0, separator + 1) + L"." + target.substr(separator + 1) + L".lock";
    // Shown without the "\\?\" of a long or final path.
    std::string shown;
    if (!narrowName(lockPath.c_str(), shown)) shown = given;
    if (shown.rfind("\\\\?\\", 0) == 0) shown.erase(0, 4);

    // Read access is enough for the lock. No one may delete the file while
    // it is open: another run would make a new one and lock that.
    Handle handle(CreateFileW(lockPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) return lastFailure(shown);
    if (Status status = usableLockFile(handle.get(), shown); !status.ok()) return status;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      OVERLAPPED at{};
      if (LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &at) != 0) {
        break;
      }
      const DWORD code = GetLastError();
      if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING) {
        return systemFailure(code, shown);
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return failedWith(StatusKind::Locked, 0, "held by another run", shown);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
      Sleep(static_cast<DWORD>(std::min(LockRetry, left).count()) + 1);
    }
    lock = std::make_unique<WindowsControlFileLock>(std::move(handle));
    return {};
  }

 private:
  /// Reads the first OldStartSize bytes of the file at `path` into `start`.
  static Status readStart(const std::wstring& path, std::string& start) {
    Handle old(CreateFileW(path.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!old.valid()) return lastFailure();
    start.assign(OldStartSize, '\0');
    size_t filled = 0;
    while (filled < start.size()) {
      DWORD done = 0;
      if (ReadFile(old.get(), start.data() + filled, static_cast<DWORD>(start.size() - filled),
                   &done, nullptr) == 0) {
        Status status = lastFailure();
        start.clear();
        return status;
      }
      if (done == 0) break;
      filled += done;
    }
    start.resize(filled);
    return {};
  }

  /// Checks that the existing control file, open in `existing` to be asked
  /// about, can be replaced; on success `target` becomes its final path,
  /// with links followed, so that the file they lead to is replaced.
  static Status checkWritable(Handle& existing, std::wstring& target, const std::string& given) {
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(existing.get(), &info) == 0) return lastFailure(given);
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return notRegularFile(given);
    // Checked here and not left to the open below: an administrator, and
    // anyone under Wine, may open a read-only file for writing.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return systemFailure(ERROR_ACCESS_DENIED, given);
    }

    // Where that fails (a file system that cannot tell), the path as given
    // is replaced.
    takeFinalPath(existing.get(), target);
    existing.close();

    // A file that is locked or denied to this user fails now, not after the
    // new text is written.
    Handle writable(CreateFileW(target.c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    return writable.valid() ? Status{} : lastFailure(given);
  }

  FILETIME started_;
};

}  // namespace

int __stdcall handleConsoleControl(unsigned long event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (!HaveInterruptTemporary.load(std::memory_order_acquire)) return FALSE;
  // The main thread may still hold the file open; it was opened for sharing
  // deletion, so it goes when the process ends and its handles close.
  (void)DeleteFileW(InterruptTemporary);
  // TerminateProcess and not ExitProcess: the main thread stops where it is
  // and no library code runs on the way out, where it might wait for a lock
  // that the main thread holds.
  (void)TerminateProcess(GetCurrentProcess(), InterruptedExit);
  return TRUE;
}

std::unique_ptr<FileSystem> makeWindowsFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

}  // namespace tarvolin
