// The thread that reads ahead, and the blocks that wait for it.
#include "platform/read_ahead_posix.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/files_posix_signals.h"

namespace tarvolin {
namespace {

// How long a thread looks for the other's work to be ready before it
// sleeps: about as long as a block takes to read. A block goes back and
// forth between the threads every few microseconds, far sooner than a
// sleeping thread is woken.
constexpr int SpinsBeforeSleep = 4096;

// Waits a little, and lets the other thread of the same core go on.
inline void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Looks at `ready` for a while; true as soon as it holds.
template <class Ready>
bool spinFor(Ready ready) {
  for (int i = 0; i < SpinsBeforeSleep; ++i) {
    if (ready()) return true;
    pause();
  }
  return false;
}

// Holds the program's new-handler back for its lifetime: an allocation
// that fails throws at once, and whatever the handler would free for the
// report of a shortage stays.
class NewHandlerHeld {
 public:
  NewHandlerHeld() : saved_(std::set_new_handler(nullptr)) {}
  ~NewHandlerHeld() { std::set_new_handler(saved_); }
  NewHandlerHeld(const NewHandlerHeld&) = delete;
  NewHandlerHeld& operator=(const NewHandlerHeld&) = delete;

 private:
  std::new_handler saved_;
};

}  // namespace

// The one thread that reads ahead for every file, and what it has to do.
// It is started at the first block asked for and runs until the process
// ends.
struct ReadAheadWorker {
  enum class Thread { NotStarted, Running, Failed };

  std::mutex lock;
  // The worker waits on `work` for a block to read; the files wait on
  // `done` for the block they asked for.
  std::condition_variable work;
  std::condition_variable done;
  // The blocks asked for, oldest first, and the one being read.
  std::vector<ReadAhead*> queue;
  ReadAhead* reading = nullptr;
  // The length of the queue, looked at without the lock.
  std::atomic<size_t> queued{0};
  Thread thread = Thread::NotStarted;

  // Kept for the life of the process, as the thread may still wait on its
  // lock while the process ends; in storage of its own, so that no file
  // needs memory to let go of its block.
  static ReadAheadWorker& get() {
    alignas(ReadAheadWorker) static unsigned char storage[sizeof(ReadAheadWorker)];
    static ReadAheadWorker& worker = *new (storage) ReadAheadWorker;
    return worker;
  }

  static void* run(void*) {
    ReadAheadWorker& w = get();
    std::unique_lock<std::mutex> held(w.lock);
    for (;;) {
      if (w.queue.empty()) {
        held.unlock();
        spinFor([&w] { return w.queued.load(std::memory_order_acquire) != 0; });
        held.lock();
      }
      w.work.wait(held, [&w] { return !w.queue.empty(); });
      ReadAhead& a = *w.queue.front();
      w.queue.erase(w.queue.begin());
      w.queued.store(w.queue.size(), std::memory_order_release);
      a.state_ = ReadAhead::State::Reading;
      w.reading = &a;
      const int fd = a.fd_;
      const auto offset = static_cast<off_t>(a.offset_);
      const size_t size = std::min(a.size_, MaxTransfer);
      char* into = a.buffer_.data();
      held.unlock();
      ssize_t r;
      do {
        r = pread(fd, into, size, offset);
      } while (r < 0 && errno == EINTR);
      const int error = r < 0 ? (errno != 0 ? errno : EIO) : 0;
      held.lock();
      a.got_ = r < 0 ? 0 : static_cast<size_t>(r);
      a.error_ = error;
      a.state_ = ReadAhead::State::Done;
      a.done_.store(true, std::memory_order_release);
      w.reading = nullptr;
      w.done.notify_all();
    }
  }

  // Around a fork: the child has no worker, so the blocks it inherits are
  // let go and a thread of its own is started when it asks for one.
  static void beforeFork() { get().lock.lock(); }
  static void afterForkInParent() { get().lock.unlock(); }
  static void afterForkInChild() {
    ReadAheadWorker& w = get();
    for (ReadAhead* a : w.queue) a->state_ = ReadAhead::State::Idle;
    if (w.reading != nullptr) w.reading->state_ = ReadAhead::State::Idle;
    w.queue.clear();
    w.queued.store(0);
    w.reading = nullptr;
    // No thread of the child waits on them.
    new (&w.work) std::condition_variable;
    new (&w.done) std::condition_variable;
    w.thread = Thread::NotStarted;
    w.lock.unlock();
  }

  // Starts the thread, with every signal held back on it; false when it
  // cannot be started, or a fork could not let go of its blocks. Called
  // with the lock held.
  bool started(bool forkHandled) {
    if (thread == Thread::NotStarted) {
      thread = Thread::Failed;
      pthread_attr_t attributes;
      if (forkHandled && pthread_attr_init(&attributes) == 0) {
        // The thread needs little of a stack: a few calls deep, no buffers.
        (void)pthread_attr_setstacksize(&attributes, std::max<size_t>(PTHREAD_STACK_MIN, 65536));
        (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        const SignalsHeld held;
        pthread_t id;
        if (pthread_create(&id, &attributes, run, nullptr) == 0) thread = Thread::Running;
        pthread_attr_destroy(&attributes);
      }
    }
    return thread == Thread::Running;
  }

  // Takes `a` out of the queue, or waits for its read to end. Called with
  // the lock held.
  void cancel(ReadAhead& a, std::unique_lock<std::mutex>& held) {
    if (a.state_ == ReadAhead::State::Queued) {
      queue.erase(std::find(queue.begin(), queue.end(), &a));
      queued.store(queue.size(), std::memory_order_release);
    }
    done.wait(held, [&a] { return a.state_ != ReadAhead::State::Reading; });
    a.state_ = ReadAhead::State::Idle;
  }
};

void ReadAhead::start(int fd, uint64_t offset, size_t size) {
  // Registered once, before the worker's lock is taken: a fork takes the
  // lock of the registered handlers first, and then the worker's.
  static const bool forkHandled =
      pthread_atfork(ReadAheadWorker::beforeFork, ReadAheadWorker::afterForkInParent,
                     ReadAheadWorker::afterForkInChild) == 0;
  ReadAheadWorker& w = ReadAheadWorker::get();
  std::unique_lock<std::mutex> held(w.lock);
  w.cancel(*this, held);
  if (!w.started(forkHandled)) return;
  // Reading ahead is only a help: without the memory for it, none is done,
  // and the reserve kept for the report of a shortage is not spent on it.
  const NewHandlerHeld noReserve;
  if (buffer_.size() != size) {
    held.unlock();
    try {
      buffer_.assign(size, 0);
    } catch (const std::bad_alloc&) {
      buffer_.clear();
      return;
    }
    held.lock();
  }
  try {
    w.queue.push_back(this);
  } catch (const std::bad_alloc&) {
    return;
  }
  fd_ = fd;
  offset_ = offset;
  size_ = size;
  state_ = State::Queued;
  done_.store(false, std::memory_order_relaxed);
  w.queued.store(w.queue.size(), std::memory_order_release);
  w.work.notify_one();
}

bool ReadAhead::take(uint64_t offset, size_t n, std::vector<char>& block, size_t& got, int& error) {
  ReadAheadWorker& w = ReadAheadWorker::get();
  std::unique_lock<std::mutex> held(w.lock);
  if (state_ == State::Idle) return false;
  if (state_ != State::Done) {
    held.unlock();
    spinFor([this] { return done_.load(std::memory_order_acquire); });
    held.lock();
  }
  w.done.wait(held, [this] { return state_ == State::Done; });
  state_ = State::Idle;
  if (offset_ != offset || n > size_ || block.size() != buffer_.size()) return false;
  error = error_;
  got = std::min(got_, n);
  if (error == 0) block.swap(buffer_);
  return true;
}

void ReadAhead::drop() {
  ReadAheadWorker& w = ReadAheadWorker::get();
  std::unique_lock<std::mutex> held(w.lock);
  w.cancel(*this, held);
}

}  // namespace tarvolin
