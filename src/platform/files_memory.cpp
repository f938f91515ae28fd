// The file system in memory: a map from path to node, and files that read
// and append straight on a node's bytes.
#include "platform/files_memory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tarvolin {

namespace {

// The failures of the file system in memory, with the <cerrno> codes and
// texts that a POSIX system would give.
Status memoryFailure(StatusKind kind, int code, std::string_view path) {
  // The code goes into the status as given, and its text comes from strerror, so the two cannot
  // disagree.
  return failedWith(kind, static_cast<SystemCode>(code), std::strerror(code), std::string(path));
}
Status badFile(std::string_view path) { return memoryFailure(StatusKind::IoError, EBADF, path); }
Status notPermitted(std::string_view path) {
  return memoryFailure(StatusKind::NotPermitted, EACCES, path);
}
Status notFound(std::string_view path) { return memoryFailure(StatusKind::NotFound, ENOENT, path); }
Status notRegular(std::string_view path) {
  // No system call failed here, so the code is 0 and the text is fixed.
  return failedWith(StatusKind::NotRegularFile, 0, "not a regular file", std::string(path));
}

// What a node is: a regular file, a directory, or a device.
enum class NodeKind { Regular, Directory, Other };

constexpr std::string_view TemporaryPrefix = ".tarvolin-";
constexpr size_t TemporaryDigits = 6;
constexpr uint64_t TemporaryNames = 999999;

// The text before the last '/', or "" for a path without one.
std::string_view directoryOf(std::string_view path) {
  // A path such as "out" or "/out" gives "", the key under which the constructor stores the root
  // directory, so both find a parent node.
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

// One node is shared by the names in the map, the files opened on it and the replacements that
// hold it. Removing or replacing a name therefore leaves an open file with its bytes.
struct MemoryFileSystem::Node {
  explicit Node(NodeKind k) : kind(k) {}

  NodeKind kind;
  /// The bytes of a regular file.
  std::string bytes;
  /// Counts the changes of a regular file's bytes: its modification time.
  int64_t changes = 0;
  /// Counts every change of the file, to its bytes, its times, its names
  /// or its marks: its change time.
  int64_t statusChanges = 0;
  // On a file it refuses createReplacement, and commit carries it over to the new file. On a
  // directory it refuses both creation and commit. Reading, setFile and removeFile take no notice
  // of it.
  bool readOnly = false;
  /// Set while the file is the temporary file of a replacement in progress.
  bool beingWritten = false;
};

namespace {

// A node's identity: the node itself, which lives as long as a name or an
// open file has it.
FileIdentity identityOf(const void* node) {
  // Addresses tell nodes apart only while both exist: once the last owner lets a node go, a new
  // one may get the same number.
  return {0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node))};
}

}  // namespace

// Each opening has its own position and open flag, while the bytes and counters belong to the
// shared node. Closing only clears the flag; the node is held until the object is destroyed.
class MemoryFileSystem::MemoryFile final : public File {
 public:
  enum class Mode { Reading, Writing };

  MemoryFile(std::shared_ptr<Node> node, std::string path, Mode mode)
      : node_(std::move(node)), path_(std::move(path)), mode_(mode) {}

  Status read(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (!open_ || mode_ != Mode::Reading) return badFile(path_);
    const std::string& bytes = node_->bytes;
    // The bytes can shrink under an open file, since setFile replaces them in place; a position
    // beyond the new end counts as nothing left. With 40 bytes and a 16-byte buffer, reads give
    // 16, 16, 8 and then 0, which marks the end.
    const size_t left = position_ < bytes.size() ? bytes.size() - position_ : 0;
    got = std::min(n, left);
    std::memcpy(buffer, bytes.data() + position_, got);
    position_ += got;
    return {};
  }

  Status write(const char* buffer, size_t n, size_t& put) override {
    put = 0;
    if (!open_ || mode_ != Mode::Writing) return badFile(path_);
    put = n;
    // The bytes land in the node at once, so fileContents shows them under the temporary name
    // before any sync or close. Even a write of no bytes counts as a change.
    node_->bytes.append(buffer, put);
    node_->changes += 1;
    node_->statusChanges += 1;
    return {};
  }

  Status rewind() override {
    if (!open_ || mode_ != Mode::Reading) return badFile(path_);
    position_ = 0;
    return {};
  }

  Status stamp(FileStamp& stamp) override {
    stamp = {};
    if (!open_) return badFile(path_);
    // The stamp describes the node as it is now, so changes made through setFile or another name
    // since the opening show up in it.
    stamp = {node_->bytes.size(), node_->changes, node_->statusChanges};
    return {};
  }

  Status sync() override { return open_ ? Status{} : badFile(path_); }

  // The exchange clears the flag and returns its old value, so the first close succeeds and a
  // second one gives EBADF.
  Status close() override { return std::exchange(open_, false) ? Status{} : badFile(path_); }

  // This works on a closed file too, which lets a copy close its input and still pass the identity
  // to commit.
  FileIdentity identity() const override { return identityOf(node_.get()); }

  void closeQuietly() { open_ = false; }
  const Node* node() const { return node_.get(); }

 private:
  std::shared_ptr<Node> node_;
  std::string path_;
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
        file_(std::move(node), temporary_, MemoryFile::Mode::Writing),
        old_(std::move(old)) {
    // Registered by address so that temporaryPath can find the name from the interface alone; the
    // destructor takes the entry out again.
    fs_.temporaries_.emplace(this, temporary_);
  }

  ~MemoryReplacement() override {
    // A replacement dropped without a commit removes its temporary file; after a commit that name
    // is no longer its own.
    if (!done_) discard();
    fs_.temporaries_.erase(this);
  }

  MemoryReplacement(const MemoryReplacement&) = delete;
  MemoryReplacement& operator=(const MemoryReplacement&) = delete;

  File& file() override { return file_; }

  Status readOldStart(char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (old_ == nullptr) return {};
    // The start comes from the node held since creation, so it can still be read after the control
    // file's name was removed or given to another node. Each call starts at the first byte again.
    got = std::min({n, OldStartSize, old_->bytes.size()});
    std::memcpy(buffer, old_->bytes.data(), got);
    return {};
  }

  Status readOldAt(uint64_t offset, char* buffer, size_t n, size_t& got) override {
    got = 0;
    if (old_ == nullptr || offset >= old_->bytes.size()) return {};
    got = std::min<size_t>(n, old_->bytes.size() - offset);
    std::memcpy(buffer, old_->bytes.data() + offset, got);
    return {};
  }

  void findLeftovers(std::vector<std::string>& names) override {
    const std::string_view directory = directoryOf(target_);
    const std::string prefix = directory.empty() ? std::string() : std::string(directory) + '/';
    // The map is ordered by path, so the names with this prefix stand together and the walk can
    // stop at the first one without it. For "d/out" it starts at "d/.tarvolin-", and
    // "d/.tarvolin-000007" is reported as ".tarvolin-000007".
    for (auto it = fs_.entries_.lower_bound(prefix + std::string(TemporaryPrefix));
         it != fs_.entries_.end() && it->first.starts_with(prefix + std::string(TemporaryPrefix));
         ++it) {
      const std::string_view name = std::string_view(it->first).substr(prefix.size());
      // The name must be 10 + 6 characters long. Temporary files of replacements still in
      // progress, this one's included, are passed over.
      if (name.size() == TemporaryPrefix.size() + TemporaryDigits &&
          name.find('/') == std::string_view::npos && it->second->kind == NodeKind::Regular &&
          !it->second->beingWritten) {
        names.emplace_back(name);
      }
    }
  }

  Status commit(std::span<const FileIdentity> inputs) override {
    if (done_) return badFile(target_);
    // A refusal is final: the temporary file goes, and a later commit or write gives EBADF.
    if (Status refused = check(inputs); !refused.ok()) {
      discard();
      return refused;
    }
    file_.closeQuietly();
    done_ = true;
    // The temporary file takes the control file's name, and with it what
    // the control file had of permissions.
    auto temporary = fs_.entries_.find(temporary_);
    // The check has just found this replacement's own node under the temporary name, so the
    // iterator is valid. The node is moved out before its entry is erased.
    std::shared_ptr<Node> node = std::move(temporary->second);
    fs_.entries_.erase(temporary);
    node->beingWritten = false;
    // Looked up anew instead of taken from old_, because the control file may have been replaced
    // or removed since creation. It must be read before the next assignment replaces it; without a
    // control file the new one is writable.
    const Node* old = fs_.find(target_);
    node->readOnly = old != nullptr && old->readOnly;
    fs_.entries_.insert_or_assign(target_, std::move(node));
    return {};
  }

 private:
  // Why the temporary file cannot take the control file's place now.
  Status check(std::span<const FileIdentity> inputs) const {
    // The checks run again at commit because the tree may have changed since createReplacement.
    // None of them changes anything.
    const Node* target = fs_.find(target_);
    if (target != nullptr &&
        std::find(inputs.begin(), inputs.end(), identityOf(target)) != inputs.end()) {
      return failedWith(StatusKind::IsConfiguration, 0, "the file is one that the run reads",
                        target_);
    }
    if (target != nullptr && target->kind == NodeKind::Directory) {
      return memoryFailure(StatusKind::NotRegularFile, EISDIR, target_);
    }
    const Node* directory = fs_.find(directoryOf(target_));
    if (directory == nullptr || directory->kind != NodeKind::Directory) return notFound(target_);
    if (directory->readOnly) return notPermitted(target_);
    // Another file put under the temporary name is not ours to move.
    if (fs_.find(temporary_) != file_.node()) return notFound(temporary_);
    return {};
  }

  void discard() {
    file_.closeQuietly();
    // The entry goes only if it still holds this replacement's node; a file that was put there
    // since stays.
    fs_.removeIfStill(temporary_, file_.node());
    done_ = true;
  }

  MemoryFileSystem& fs_;
  std::string target_;
  std::string temporary_;
  // Declared after temporary_ because it is initialised from that member; the constructor's
  // parameter has been moved from by then.
  MemoryFile file_;
  std::shared_ptr<Node> old_;
  bool done_ = false;
};

MemoryFileSystem::MemoryFileSystem() {
  entries_.emplace("", std::make_shared<Node>(NodeKind::Directory));
}

MemoryFileSystem::~MemoryFileSystem() = default;

Status MemoryFileSystem::openForReading(std::string_view path, std::unique_ptr<File>& file) {
  file.reset();
  const auto it = entries_.find(path);
  if (it == entries_.end()) return notFound(path);
  if (it->second->kind != NodeKind::Regular) return notRegular(path);
  file = std::make_unique<MemoryFile>(it->second, std::string(path), MemoryFile::Mode::Reading);
  return {};
}

Status MemoryFileSystem::createReplacement(std::string_view path,
                                              std::unique_ptr<Replacement>& replacement) {
  replacement.reset();
  const std::string_view directoryPath = directoryOf(path);
  const Node* directory = find(directoryPath);
  if (directory == nullptr) return notFound(path);
  if (directory->kind != NodeKind::Directory) return memoryFailure(StatusKind::NotFound, ENOTDIR, path);
  std::shared_ptr<Node> old;
  // Everything that can refuse the creation is tested before the temporary file is entered, so a
  // refusal leaves the tree as it was.
  if (const auto target = entries_.find(path); target != entries_.end()) {
    if (target->second->kind != NodeKind::Regular) return notRegular(path);
    if (target->second->readOnly) return notPermitted(path);
    old = target->second;
  }
  if (directory->readOnly) return notPermitted(path);
  std::string temporary = newTemporaryPath(directoryPath);
  auto node = std::make_shared<Node>(NodeKind::Regular);
  // Set before the node gets its name, so that findLeftovers does not take it for an abandoned
  // file.
  node->beingWritten = true;
  entries_.emplace(temporary, node);
  try {
    replacement = std::make_unique<MemoryReplacement>(*this, path, temporary, node, std::move(old));
  } catch (...) {
    // Memory that runs out leaves no temporary file.
    removeIfStill(temporary, node.get());
    throw;
  }
  return {};
}

bool MemoryFileSystem::sameFile(std::string_view a, std::string_view b) {
  const Node* node = find(a);
  // Two missing paths are not the same file, though both lookups give null.
  return node != nullptr && node == find(b);
}

void MemoryFileSystem::setFile(std::string_view path, std::string bytes) {
  if (path.empty()) return;
  const auto it = entries_.find(path);
  if (it != entries_.end() && it->second->kind == NodeKind::Regular) {
    // Changed in place, so links and open files see the new bytes and the identity stays. A new or
    // non-regular path gets a fresh node below.
    it->second->bytes = std::move(bytes);
    it->second->changes += 1;
    it->second->statusChanges += 1;
    return;
  }
  makeParents(path);
  auto node = std::make_shared<Node>(NodeKind::Regular);
  node->bytes = std::move(bytes);
  entries_.insert_or_assign(std::string(path), std::move(node));
}

std::optional<std::string> MemoryFileSystem::fileContents(std::string_view path) const {
  const Node* node = find(path);
  if (node == nullptr || node->kind != NodeKind::Regular) return std::nullopt;
  return node->bytes;
}

void MemoryFileSystem::makeDirectory(std::string_view path) {
  makeParents(path);
  if (!exists(path)) entries_.emplace(path, std::make_shared<Node>(NodeKind::Directory));
}

void MemoryFileSystem::makeDevice(std::string_view path) {
  if (path.empty()) return;
  makeParents(path);
  entries_.insert_or_assign(std::string(path), std::make_shared<Node>(NodeKind::Other));
}

bool MemoryFileSystem::link(std::string_view existing, std::string_view newPath) {
  const auto it = entries_.find(existing);
  if (it == entries_.end() || it->second->kind == NodeKind::Directory || exists(newPath)) {
    return false;
  }
  makeParents(newPath);
  it->second->statusChanges += 1;
  // Both names share one node, so bytes, marks and counters are common to them.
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
  if (it == entries_.end() || it->second->kind == NodeKind::Directory) return false;
  // Counted before the entry goes, since the node may live on under another link or in an open
  // file.
  it->second->statusChanges += 1;
  entries_.erase(it);
  return true;
}

int64_t MemoryFileSystem::modifiedTime(std::string_view path) const {
  const Node* node = find(path);
  return node == nullptr || node->kind != NodeKind::Regular ? 0 : node->changes;
}

bool MemoryFileSystem::setModifiedTime(std::string_view path, int64_t modified) {
  Node* node = find(path);
  if (node == nullptr || node->kind != NodeKind::Regular) return false;
  node->changes = modified;
  // The change count still moves on, so setting the old modification time again leaves a stamp
  // that differs.
  node->statusChanges += 1;
  return true;
}

bool MemoryFileSystem::exists(std::string_view path) const { return find(path) != nullptr; }

std::vector<std::string> MemoryFileSystem::paths() const {
  std::vector<std::string> all;
  all.reserve(entries_.size());
  for (const auto& [path, node] : entries_) {
    // The root's empty key is an internal entry and is left out.
    if (!path.empty()) all.push_back(path);
  }
  return all;
}

std::string MemoryFileSystem::temporaryPath(const Replacement& replacement) const {
  const auto it = temporaries_.find(&replacement);
  return it == temporaries_.end() ? std::string() : it->second;
}

MemoryFileSystem::Node* MemoryFileSystem::find(std::string_view path) const {
  const auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : it->second.get();
}

void MemoryFileSystem::makeParents(std::string_view path) {
  for (size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', slash + 1)) {
    // For "a/b/c" this makes "a" and then "a/b", but not the path itself. A leading '/' gives an
    // empty name, which is skipped.
    const std::string_view directory = path.substr(0, slash);
    if (!directory.empty() && !exists(directory)) {
      entries_.emplace(directory, std::make_shared<Node>(NodeKind::Directory));
    }
  }
}

std::string MemoryFileSystem::newTemporaryPath(std::string_view directory) {
  std::string prefix(directory);
  if (!prefix.empty()) prefix += '/';
  prefix += TemporaryPrefix;
  for (;;) {
    // The counter runs from 1 to 999999 and then starts at 1 again, so a number has at most six
    // digits and the padding below cannot go negative: 7 becomes "000007".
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
