// The process set-up on a POSIX system: the standard descriptors, and the
// signal handler that removes the temporary file of a run that is killed.
#include "platform/files_posix_signals.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files_posix.h"

namespace tarvolin {
namespace {

// The temporary file that a fatal signal must remove, its directory and its
// name there, kept where the handler can reach them without allocating.
// They change only while every signal is held back, so the handler never
// sees half a name.
int SignalTempDirectory = AT_FDCWD;
char SignalTempName[PathMax];
volatile sig_atomic_t SignalTempSet = 0;

// The signals whose default action ends the process and that can be
// caught, less SIGPIPE and SIGXFSZ, which the program ignores. The
// real-time signals are added where the system has them.
constexpr int FatalSignals[] = {
    SIGABRT,   SIGALRM, SIGBUS,  SIGFPE,  SIGHUP,  SIGILL,  SIGINT,  SIGQUIT,   SIGSEGV,
    SIGSYS,    SIGTERM, SIGTRAP, SIGUSR1, SIGUSR2, SIGPROF, SIGXCPU, SIGVTALRM,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Exit status when a standard descriptor cannot be opened on /dev/null.
constexpr int CannotPrepare = 1;

void removeTemporaryAndDie(int signal) {
  if (SignalTempSet != 0) (void)unlinkat(SignalTempDirectory, SignalTempName, 0);
  // The handler was reset to the default action on entry, and every signal
  // is held back while it runs: the signal raised here ends the process as
  // soon as the handler returns.
  (void)raise(signal);
}

}  // namespace

bool recordTemporary(int directory, const std::string& name) {
  if (SignalTempSet != 0 || name.size() >= sizeof SignalTempName) return false;
  std::memcpy(SignalTempName, name.c_str(), name.size() + 1);
  SignalTempDirectory = directory;
  SignalTempSet = 1;
  return true;
}

void forgetTemporary() { SignalTempSet = 0; }

void prepareProcess() {
  // A closed standard descriptor would be handed to the next file that is
  // opened, and the console's text would go into that file. open gives the
  // lowest free descriptor, so each one is filled in its turn.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (open("/dev/null", O_RDWR) != fd) _exit(CannotPrepare);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction cleanup {};
  cleanup.sa_handler = removeTemporaryAndDie;
  cleanup.sa_flags = SA_RESETHAND;
  sigfillset(&cleanup.sa_mask);
  const auto watch = [&cleanup](int signal) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) return;
    sigaction(signal, &cleanup, nullptr);
  };
  for (const int signal : FatalSignals) watch(signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) watch(signal);
#endif
}

}  // namespace tarvolin
