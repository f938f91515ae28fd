// The file system in memory: a map from path to node, files that read and
// append straight on a node's bytes, and the count, log and faults of the
// calls through the seam.
#include "platform/files_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvolin {

namespace {

constexpr ErrorCode BadFile = EBADF;
constexpr ErrorCode NotPermitted = EACCES;
constexpr ErrorCode IsDirectory = EISDIR;
constexpr ErrorCode NotDirectory = ENOTDIR;

constexpr std::string_view TemporaryPrefix = ".tarvolin-";
constexpr size_t TemporaryDigits = 6;
constexpr uint64_t TemporaryNames = 999999;

// The text before the last '/', or "" for a path without one.
std::string_view directoryOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

struct MemoryFileSystem::Node {
  explicit Node(FileKind k) : kind(k) {}

  FileKind kind;
  /// The bytes of a regular file.
  std::string bytes;
  /// Counts the changes of a regular file's bytes: its modification time.
  int64_t changes = 0;
  /// Counts every change of the file, to its bytes, its times, its names
  /// or its marks: its change time.
  int64_t statusChanges = 0;
  bool readOnly = false;
  /// Set while the file is the temporary file of a replacement in progress.
  bool beingWritten = false;
};

class MemoryFileSystem::MemoryFile final : public File {
 public:
  enum class Mode { Reading, Writing };

  MemoryFile(MemoryFileSystem& fs, std::shared_ptr<Node> node, std::string path, Mode mode)
      : fs_(fs), node_(std::move(node)), path_(std::move(path)), mode_(mode) {}

  ErrorCode read(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (const ErrorCode e = enter("read")) return e;
    if (!open_ || mode_ != Mode::Reading) return BadFile;
    const std::string& bytes = node_->bytes;
    const size_t left = position_ < bytes.size() ? bytes.size() - position_ : 0;
    got = fs_.limited(std::min(n, left));
    std::memcpy(buffer, bytes.data() + position_, got);
    position_ += got;
    return 0;
  }

  ErrorCode write(const char* buffer, size_t n, size_t& put) override {
    put = 0;
    if (const ErrorCode e = enter("write")) return e;
    if (!open_ || mode_ != Mode::Writing) return BadFile;
    put = fs_.limited(n);
    node_->bytes.append(buffer, put);
    node_->changes += 1;
    node_->statusChanges += 1;
    return 0;
  }

  ErrorCode rewind() override {
    if (const ErrorCode e = enter("rewind")) return e;
    if (!open_ || mode_ != Mode::Reading) return BadFile;
    position_ = 0;
    return 0;
  }

  ErrorCode stamp(FileStamp& stamp) override {
    stamp = {};
    if (const ErrorCode e = enter("stamp")) return e;
    if (!open_) return BadFile;
    stamp = {node_->bytes.size(), node_->changes, node_->statusChanges};
    return 0;
  }

  ErrorCode sync() override {
    if (const ErrorCode e = enter("sync")) return e;
    return open_ ? 0 : BadFile;
  }

  ErrorCode close() override {
    const ErrorCode e = enter("close");
    const bool wasOpen = std::exchange(open_, false);
    if (e != 0) return e;
    return wasOpen ? 0 : BadFile;
  }

  void closeQuietly() { open_ = false; }
  const Node* node() const { return node_.get(); }
  const std::string& path() const { return path_; }

 private:
  ErrorCode enter(std::string_view operation) { return fs_.enter(operation, path_, loggedPath_); }

  MemoryFileSystem& fs_;
  std::shared_ptr<Node> node_;
  std::string path_;
  std::string_view loggedPath_;
  size_t position_ = 0;
  Mode mode_;
  bool open_ = true;
};

class MemoryFileSystem::MemoryReplacement final : public Replacement {
 public:
  // `old` is the old control file, or null when there is none.
  MemoryReplacement(MemoryFileSystem& fs, std::string_view target, std::string temporary,
                    std::shared_ptr<Node> node, std::shared_ptr<Node> old)
      : fs_(fs),
        target_(target),
        temporary_(std::move(temporary)),
        file_(fs, std::move(node), temporary_, MemoryFile::Mode::Writing),
        old_(std::move(old)) {}

  ~MemoryReplacement() override {
    if (!done_) discard();
  }

  MemoryReplacement(const MemoryReplacement&) = delete;
  MemoryReplacement& operator=(const MemoryReplacement&) = delete;

  File& file() override { return file_; }

  ErrorCode readOldStart(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (const ErrorCode e = fs_.enter("readOldStart", target_, loggedTarget_)) return e;
    if (old_ == nullptr) return 0;
    got = std::min({n, OldStartSize, old_->bytes.size()});
    std::memcpy(buffer, old_->bytes.data(), got);
    return 0;
  }

  void findLeftovers(std::vector<std::string>& names) override {
    if (fs_.enter("findLeftovers", target_, loggedTarget_) != 0) return;
    const std::string_view directory = directoryOf(target_);
    const std::string prefix = directory.empty() ? std::string() : std::string(directory) + '/';
    for (auto it = fs_.entries_.lower_bound(prefix + std::string(TemporaryPrefix));
         it != fs_.entries_.end() && it->first.starts_with(prefix + std::string(TemporaryPrefix));
         ++it) {
      const std::string_view name = std::string_view(it->first).substr(prefix.size());
      if (name.size() == TemporaryPrefix.size() + TemporaryDigits &&
          name.find('/') == std::string_view::npos && it->second->kind == FileKind::Regular &&
          !it->second->beingWritten) {
        names.emplace_back(name);
      }
    }
  }

  ErrorCode commit(std::span<const File* const> inputs) override {
    if (const ErrorCode e = fs_.enter("commit", target_, loggedTarget_)) {
      if (!done_) discard();
      return e;
    }
    if (done_) return BadFile;
    if (const ErrorCode refused = check(inputs)) {
      discard();
      return refused;
    }
    file_.closeQuietly();
    done_ = true;
    // The temporary file takes the control file's name, and with it what
    // the control file had of permissions.
    auto temporary = fs_.entries_.find(temporary_);
    std::shared_ptr<Node> node = std::move(temporary->second);
    fs_.entries_.erase(temporary);
    node->beingWritten = false;
    const Node* old = fs_.find(target_);
    node->readOnly = old != nullptr && old->readOnly;
    fs_.entries_.insert_or_assign(target_, std::move(node));
    return 0;
  }

 private:
  // Why the temporary file cannot take the control file's place now, or 0.
  ErrorCode check(std::span<const File* const> inputs) const {
    const Node* target = fs_.find(target_);
    for (const File* input : inputs) {
      const auto* open = dynamic_cast<const MemoryFile*>(input);
      if (open != nullptr && target == open->node()) return WouldReplaceConfiguration;
    }
    if (target != nullptr && target->kind == FileKind::Directory) return IsDirectory;
    const Node* directory = fs_.find(directoryOf(target_));
    if (directory == nullptr || directory->kind != FileKind::Directory) return NoSuchFile;
    if (directory->readOnly) return NotPermitted;
    // Another file put under the temporary name is not ours to move.
    if (fs_.find(temporary_) != file_.node()) return NoSuchFile;
    return 0;
  }

  void discard() {
    file_.closeQuietly();
    fs_.removeIfStill(temporary_, file_.node());
    done_ = true;
  }

  MemoryFileSystem& fs_;
  std::string target_;
  std::string_view loggedTarget_;
  std::string temporary_;
  MemoryFile file_;
  std::shared_ptr<Node> old_;
  bool done_ = false;
};

MemoryFileSystem::MemoryFileSystem() {
  entries_.emplace("", std::make_shared<Node>(FileKind::Directory));
}

MemoryFileSystem::~MemoryFileSystem() = default;

ErrorCode MemoryFileSystem::openForReading(std::string_view path, std::unique_ptr<File>& file) {
  file.reset();
  if (const ErrorCode e = enter("openForReading", path)) return e;
  const auto it = entries_.find(path);
  if (it == entries_.end() || it->second->kind != FileKind::Regular) return NoSuchFile;
  file =
      std::make_unique<MemoryFile>(*this, it->second, std::string(path), MemoryFile::Mode::Reading);
  return 0;
}

ErrorCode MemoryFileSystem::createReplacement(std::string_view path,
                                              std::unique_ptr<Replacement>& replacement) {
  replacement.reset();
  if (const ErrorCode e = enter("createReplacement", path)) return e;
  const std::string_view directoryPath = directoryOf(path);
  const Node* directory = find(directoryPath);
  if (directory == nullptr) return NoSuchFile;
  if (directory->kind != FileKind::Directory) return NotDirectory;
  std::shared_ptr<Node> old;
  if (const auto target = entries_.find(path); target != entries_.end()) {
    if (target->second->kind != FileKind::Regular) return NotRegularFile;
    if (target->second->readOnly) return NotPermitted;
    old = target->second;
  }
  if (directory->readOnly) return NotPermitted;
  std::string temporary = newTemporaryPath(directoryPath);
  auto node = std::make_shared<Node>(FileKind::Regular);
  node->beingWritten = true;
  entries_.emplace(temporary, node);
  try {
    if (temporaryHook_) temporaryHook_(temporary);
    replacement = std::make_unique<MemoryReplacement>(*this, path, temporary, node, std::move(old));
  } catch (...) {
    // A hook that throws, or memory that runs out, leaves no temporary file.
    removeIfStill(temporary, node.get());
    throw;
  }
  return 0;
}

FileKind MemoryFileSystem::kindOf(std::string_view path) {
  if (enter("kindOf", path) != 0) return FileKind::Missing;
  const Node* node = find(path);
  return node == nullptr ? FileKind::Missing : node->kind;
}

bool MemoryFileSystem::sameFile(std::string_view a, std::string_view b) {
  if (enter("sameFile", a) != 0) return false;
  const Node* node = find(a);
  return node != nullptr && node == find(b);
}

void MemoryFileSystem::setFile(std::string_view path, std::string bytes) {
  if (path.empty()) return;
  const auto it = entries_.find(path);
  if (it != entries_.end() && it->second->kind == FileKind::Regular) {
    it->second->bytes = std::move(bytes);
    it->second->changes += 1;
    it->second->statusChanges += 1;
    return;
  }
  makeParents(path);
  auto node = std::make_shared<Node>(FileKind::Regular);
  node->bytes = std::move(bytes);
  entries_.insert_or_assign(std::string(path), std::move(node));
}

std::optional<std::string> MemoryFileSystem::fileContents(std::string_view path) const {
  const Node* node = find(path);
  if (node == nullptr || node->kind != FileKind::Regular) return std::nullopt;
  return node->bytes;
}

void MemoryFileSystem::makeDirectory(std::string_view path) {
  makeParents(path);
  if (!exists(path)) entries_.emplace(path, std::make_shared<Node>(FileKind::Directory));
}

void MemoryFileSystem::makeDevice(std::string_view path) {
  if (path.empty()) return;
  makeParents(path);
  entries_.insert_or_assign(std::string(path), std::make_shared<Node>(FileKind::Other));
}

bool MemoryFileSystem::link(std::string_view existing, std::string_view newPath) {
  const auto it = entries_.find(existing);
  if (it == entries_.end() || it->second->kind == FileKind::Directory || exists(newPath)) {
    return false;
  }
  makeParents(newPath);
  it->second->statusChanges += 1;
  entries_.emplace(newPath, it->second);
  return true;
}

bool MemoryFileSystem::setReadOnly(std::string_view path, bool readOnly) {
  Node* node = find(path);
  if (node == nullptr) return false;
  node->readOnly = readOnly;
  node->statusChanges += 1;
  return true;
}

bool MemoryFileSystem::removeFile(std::string_view path) {
  const auto it = entries_.find(path);
  if (it == entries_.end() || it->second->kind == FileKind::Directory) return false;
  it->second->statusChanges += 1;
  entries_.erase(it);
  return true;
}

int64_t MemoryFileSystem::modifiedTime(std::string_view path) const {
  const Node* node = find(path);
  return node == nullptr || node->kind != FileKind::Regular ? 0 : node->changes;
}

bool MemoryFileSystem::setModifiedTime(std::string_view path, int64_t modified) {
  Node* node = find(path);
  if (node == nullptr || node->kind != FileKind::Regular) return false;
  node->changes = modified;
  node->statusChanges += 1;
  return true;
}

bool MemoryFileSystem::exists(std::string_view path) const { return find(path) != nullptr; }

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> all;
  all.reserve(entries_.size());
  for (const auto& [path, node] : entries_) {
    if (!path.empty()) all.push_back(path);
  }
  return all;
}

void MemoryFileSystem::failCall(uint64_t k, ErrorCode code) {
  failingCall_ = k;
  failingCode_ = code;
}

void MemoryFileSystem::limitTransfers(size_t bytes) { transferLimit_ = bytes; }

void MemoryFileSystem::onTemporaryCreated(TemporaryHook hook) { temporaryHook_ = std::move(hook); }

void MemoryFileSystem::onCall(CallHook hook) { callHook_ = std::move(hook); }

void MemoryFileSystem::setLogging(bool on) { logging_ = on; }

void MemoryFileSystem::clearCalls() {
  calls_.clear();
  callCount_ = 0;
}

ErrorCode MemoryFileSystem::enter(std::string_view operation, std::string_view path,
                                  std::string_view& loggedPath) {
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
  return callCount_ == failingCall_ ? failingCode_ : 0;
}

ErrorCode MemoryFileSystem::enter(std::string_view operation, std::string_view path) {
  std::string_view loggedPath;
  return enter(operation, path, loggedPath);
}

size_t MemoryFileSystem::limited(size_t n) const {
  return transferLimit_ == 0 ? n : std::min(n, transferLimit_);
}

MemoryFileSystem::Node* MemoryFileSystem::find(std::string_view path) const {
  const auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : it->second.get();
}

void MemoryFileSystem::makeParents(std::string_view path) {
  for (size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    const std::string_view directory = path.substr(0, slash);
    if (!directory.empty() && !exists(directory)) {
      entries_.emplace(directory, std::make_shared<Node>(FileKind::Directory));
    }
  }
}

std::string MemoryFileSystem::newTemporaryPath(std::string_view directory) {
  std::string prefix(directory);
  if (!prefix.empty()) prefix += '/';
  prefix += TemporaryPrefix;
  for (;;) {
    temporaryCounter_ = temporaryCounter_ % TemporaryNames + 1;
    const std::string number = std::to_string(temporaryCounter_);
    std::string path = prefix;
    path.append(TemporaryDigits - number.size(), '0');
    path += number;
    if (!exists(path)) return path;
  }
}

void MemoryFileSystem::removeIfStill(const std::string& path, const Node* node) {
  const auto it = entries_.find(path);
  if (it != entries_.end() && it->second.get() == node) entries_.erase(it);
}

}  // namespace tarvolin
