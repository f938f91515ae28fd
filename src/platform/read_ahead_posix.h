// Reading ahead on a POSIX system: while the program works through one block
// of a file, a second thread reads the block that follows, so that the copy
// out of the system's cache is made on another processor.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvolin {

struct ReadAheadWorker;

/// The block read ahead for one open regular file: at most one at a time,
/// read with pread into a buffer of its own, so that a block that is never
/// taken changes nothing. Every signal is held back on the thread that
/// reads, so that signals are handled on the program's own thread only.
/// Where no thread can be started, nothing is read ahead.
class ReadAhead {
 public:
  ReadAhead() = default;
  ~ReadAhead() { drop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  /// Starts reading `size` bytes of the open descriptor `fd` at `offset`.
  /// Whatever was read ahead before is let go. The descriptor must stay open
  /// until the block is taken or let go.
  void start(int fd, uint64_t offset, size_t size);

  /// The block read ahead at `offset`, when there is one of at least `n`
  /// bytes asked for and `block` has the size of its buffer: waits for it,
  /// exchanges `block`'s storage for its buffer and gives in `got` the bytes
  /// read, at most `n`, or in `error` the error number of a read that
  /// failed (0 when none did). False, with `block` as it was, when there is
  /// no such block; whatever was read ahead is let go either way.
  bool take(uint64_t offset, size_t n, std::vector<char>& block, size_t& got, int& error);

  /// Lets go of whatever was read ahead, waiting for a read in progress.
  void drop();

 private:
  friend struct ReadAheadWorker;
  enum class State { Idle, Queued, Reading, Done };
  // Changed only with the worker's lock held.
  State state_ = State::Idle;
  int fd_ = -1;
  uint64_t offset_ = 0;
  size_t size_ = 0;
  size_t got_ = 0;
  int error_ = 0;
  std::vector<char> buffer_;
  // Whether the state is Done, looked at without the lock.
  std::atomic<bool> done_{false};
};

}  // namespace tarvolin
