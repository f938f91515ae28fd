// The program's memory does not grow with the size of the configuration: its
// peak resident memory on a 200 MiB configuration stays within 1 MiB of its
// peak on a 1 MiB one. With --native it grows by a few bytes per area, for
// the table of tags. A check of memory, not of time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// Runs the program through peak_memory on `config`, with the control file
// written to /dev/null: the figure is the same as for a file on the disk,
// and the disk holds only the configurations.
ProgramRun runProgram(const std::string& config, bool native = false) {
  int err[2];
  if (pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(err[1], 2);
    close(err[0]);
    if (native) {
      execl(PEAK_MEMORY, PEAK_MEMORY, TARVOLIN_BINARY, "--native", config.c_str(), "/dev/null",
            static_cast<char*>(nullptr));
    } else {
      execl(PEAK_MEMORY, PEAK_MEMORY, TARVOLIN_BINARY, config.c_str(), "/dev/null",
            static_cast<char*>(nullptr));
    }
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
  const ProgramRun small = runProgram(dir / "small.cfg");
  std::remove((dir / "small.cfg").c_str());
  ASSERT_TRUE(writeConfiguration(dir / "large.cfg", uint64_t{200} << 20));
  const ProgramRun large = runProgram(dir / "large.cfg");

  ASSERT_EQ(small.status, 0);
  ASSERT_EQ(large.status, 0);
  ASSERT_GT(small.peakKiB, 0);
  std::printf("peak resident memory: %ld KiB on 1 MiB, %ld KiB on 200 MiB\n", small.peakKiB,
              large.peakKiB);
  RecordProperty("peak_kib_1_mib", std::to_string(small.peakKiB));
  RecordProperty("peak_kib_200_mib", std::to_string(large.peakKiB));
  EXPECT_LE(std::labs(large.peakKiB - small.peakKiB), 1024);
}

// The area statements of a configuration: its lines that begin with
// EchoArea or LocalArea, as the generator writes them.
uint64_t areaStatementsIn(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint64_t areas = 0;
  for (std::string line; std::getline(in, line);) {
    areas += line.starts_with("EchoArea") || line.starts_with("LocalArea");
  }
  return areas;
}

// --native keeps, for each area statement, a slot of sixteen bytes in the
// table of tags, which is between three eighths and three quarters full,
// and one byte more. While the table grows it holds its old and its new
// slots at once: at most 64 bytes per area then, and nothing per byte of
// the configuration.
TEST(Memory, NativePeakGrowsByAFewBytesPerArea) {
#if defined(TARVOLIN_ASAN)
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make the resident "
                  "memory of a sanitized build say nothing about the program's own";
#endif
  ScratchDir dir;
  ASSERT_TRUE(writeNativeConfiguration(dir / "small.cfg", uint64_t{1} << 20));
  const ProgramRun small = runProgram(dir / "small.cfg", true);
  ASSERT_TRUE(writeNativeConfiguration(dir / "large.cfg", uint64_t{50} << 20));
  const ProgramRun large = runProgram(dir / "large.cfg", true);
  const uint64_t areas = areaStatementsIn(dir / "large.cfg");

  ASSERT_EQ(small.status, 0);
  ASSERT_EQ(large.status, 0);
  ASSERT_GT(small.peakKiB, 0);
  std::printf(
      "peak resident memory with --native: %ld KiB on 1 MiB, %ld KiB on 50 MiB with %llu "
      "area statements\n",
      small.peakKiB, large.peakKiB, static_cast<unsigned long long>(areas));
  EXPECT_LE(static_cast<uint64_t>(std::max(large.peakKiB - small.peakKiB, 0L)) * 1024, 68 * areas);
}

}  // namespace
