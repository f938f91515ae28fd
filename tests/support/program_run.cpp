// Starting a program and collecting what it writes.
#include "support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/test_files.h"

namespace {

// Runs a program as a child process and gathers its output, exit status and peak memory.
// startProgram forks and returns the read ends of two pipes; collect drains both, then reaps the
// child through finish. A Child goes to collect only once, since that closes its pipes and waits
// for its pid.
ProgramResult finish(pid_t pid, ProgramResult r) {
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  r.maxResidentKb = usage.ru_maxrss;
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

}  // namespace

Child startProgram(const std::string& program, const std::vector<std::string>& args,
                   const TestUser* asUser, void (*prepare)()) {
  int out[2], err[2];
  if (pipe(out) != 0) return {};
  if (pipe(err) != 0) return {};
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // Groups and gid change first, because after setuid the process no longer has the privilege to
    // change them.
    if (asUser != nullptr &&
        (setgroups(0, nullptr) != 0 || setgid(asUser->gid) != 0 || setuid(asUser->uid) != 0)) {
      _exit(CannotSwitchUser);
    }
    if (prepare != nullptr) prepare();
    execv(argv[0], argv.data());
    _exit(CannotStart);
  }
  // The parent must drop its write ends: a pipe reports its end only when no writer is left, and
  // collect reads until then.
  close(out[1]);
  close(err[1]);
  return {pid, out[0], err[0]};
}

ProgramResult collect(Child child) {
  ProgramResult r;
  pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
  std::string* texts[2] = {&r.out, &r.err};
  int open = 2;
  // Waiting on both pipes at once keeps the child from blocking on a full one while the other is
  // read.
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        texts[i]->append(buf, static_cast<size_t>(n));
      } else if (!(n < 0 && errno == EINTR)) {
        close(fds[i].fd);
        // poll ignores negative descriptors, so the finished pipe drops out while the other goes
        // on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  return finish(child.pid, r);
}

const std::string& reachableCopy(const std::string& program) {
  static const ScratchDir dir;
  // Initialised once: the first call's program is copied, and later calls get the same path.
  static const std::string path = [&program] {
    const std::string copy = dir / std::filesystem::path(program).filename().string();
    chmod(dir.path.c_str(), 0755);
    std::filesystem::copy_file(program, copy);
    chmod(copy.c_str(), 0755);
    return copy;
  }();
  return path;
}
