// The program's memory does not grow with the size of the configuration: its
// peak resident memory on a 200 MiB configuration stays within 1 MiB of its
// peak on a 1 MiB one. A check of memory, not of time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config_generator.h"
#include "support/program_run.h"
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
ProgramRun runProgram(const std::string& config) {
  const ProgramResult r = collect(startProgram(PEAK_MEMORY, {TARVOLIN_BINARY, config, "/dev/null"}));
  return {r.status, std::strtol(r.err.c_str(), nullptr, 10)};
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

}  // namespace
