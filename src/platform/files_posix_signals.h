// What a signal that ends the process does to the temporary file of a
// replacement in progress: the handler removes it before the process ends;
// and the system's limits that the POSIX files share.
#pragma once

#include <limits.h>
#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <string>

namespace tarvolin {

/// The longest path the system takes, where it says.
#ifdef PATH_MAX
inline constexpr size_t PathMax = PATH_MAX;
#else
inline constexpr size_t PathMax = 4096;
#endif

/// The largest transfer asked of read, pread or write at once; more is
/// implementation-defined.
inline constexpr size_t MaxTransfer = size_t{1} << 30;

/// Holds back every signal on the calling thread for its lifetime, so that
/// a temporary file and the handler's record of it change together. The
/// only other thread, which reads ahead, holds back every signal for good
/// (platform/read_ahead_posix.h): a signal is handled on this one.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

/// Records the file `name` in the open `directory` (or AT_FDCWD) as the
/// file that a fatal signal removes. False when another file is recorded
/// already, or the name is too long to keep; this one is then not recorded.
/// Call with signals held. The directory must stay open while it is
/// recorded.
bool recordTemporary(int directory, const std::string& name);

/// Forgets the recorded file. Call with signals held.
void forgetTemporary();

/// Fills the closed standard descriptors and sets the signal actions, as
/// makeProcessFileSystem describes.
void prepareProcess();

}  // namespace tarvolin
