// The program's memory does not grow with the size of the configuration: its
// peak resident memory on a 200 MiB configuration stays within 1 MiB of its
// peak on a 1 MiB one. A check of memory, not of time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_generator.h"
#include "support/test_files.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVOLIN_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TARVOLIN_ASAN 1
#endif

namespace {

struct ProgramRun {
  int status = -1;
  long peakKiB = -1;
};

// Runs the program through peak_memory on `config`, writing `control`.
ProgramRun runProgram(const std::string& config, const std::string& control) {
  int err[2];
  if (pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    close(err[0]);
    execl(PEAK_MEMORY, PEAK_MEMORY, TARVOLIN_BINARY, config.c_str(), control.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ProgramRun r;
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.peakKiB = std::strtol(text.c_str(), nullptr, 10);
  return r;
}

TEST(Memory, PeakResidentMemoryDoesNotGrowWithTheConfiguration) {
#if defined(TARVOLIN_ASAN)
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make the resident "
                  "memory of a sanitized build say nothing about the program's own";
#endif
  ScratchDir dir;
  ASSERT_TRUE(writeConfiguration(dir / "small.cfg", uint64_t{1} << 20));
  const ProgramRun small = runProgram(dir / "small.cfg", dir / "msgarea.ctl");
  std::remove((dir / "small.cfg").c_str());
  ASSERT_TRUE(writeConfiguration(dir / "large.cfg", uint64_t{200} << 20));
  const ProgramRun large = runProgram(dir / "large.cfg", dir / "msgarea.ctl");
  std::remove((dir / "msgarea.ctl").c_str());

  ASSERT_EQ(small.status, 0);
  ASSERT_EQ(large.status, 0);
  ASSERT_GT(small.peakKiB, 0);
  std::printf("peak resident memory: %ld KiB on 1 MiB, %ld KiB on 200 MiB\n", small.peakKiB,
              large.peakKiB);
  RecordProperty("peak_kib_1_mib", std::to_string(small.peakKiB));
  RecordProperty("peak_kib_200_mib", std::to_string(large.peakKiB));
  EXPECT_LE(std::labs(large.peakKiB - small.peakKiB), 1024);
}

}  // namespace
