// peak_memory PROGRAM [ARGUMENTS...]: runs the program with standard input,
// output and error on /dev/null, then writes the peak resident memory of its
// process in KiB to standard error and exits with the program's status.
//
// A process starts with the resident memory of the one that forked it, and
// that counts towards its peak. This helper uses nothing of the C++ library,
// so its own memory stays well below the program's, and the figure is the
// program's own.
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: peak_memory PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 2;
  fprintf(stderr, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
