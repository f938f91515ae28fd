// The program's memory does not grow with the size of the configuration: its
// peak resident memory on a 200 MiB configuration stays within 1 MiB of its
// peak on a 1 MiB one. Memory that runs out, wherever it does, gives the
// report and status 1. Checks of memory, not of time.
// With --native it grows by a few bytes per area, for the table of tags.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "config_generator.h"
#include "support/address_sanitizer.h"
#include "support/program_run.h"
#include "support/test_files.h"
#include "support/transcript.h"

namespace {

struct ProgramRun {
  int status = -1;
  long peakKiB = -1;
};

// Runs the program through peak_memory on `config`, writing `control`, with
// --native when `native` is set.
ProgramRun runProgram(const std::string& config, const std::string& control, bool native = false) {
  std::vector<std::string> args{TARVOLIN_BINARY, config, control};
  if (native) args.insert(args.begin() + 1, "--native");
  const ProgramResult r = collect(startProgram(PEAK_MEMORY, args));
  return {r.status, std::strtol(r.err.c_str(), nullptr, 10)};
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
  // Both are first runs: a nightly run keeps some bytes for each area of
  // the old control file.
  std::remove((dir / "msgarea.ctl").c_str());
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

// The status of the program run on `config` and `control` with its address
// space limited to `kib` KiB, and what it wrote.
struct LimitedRun {
  int status = -1;  // -1 when a signal ended it
  std::string out;
};

// Exit status of a program that the system could not load (its libraries
// do not fit the limit); the program itself never gives it.
constexpr int NotLoaded = 127;

LimitedRun runLimited(const std::string& config, const std::string& control, rlim_t kib) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    const rlimit limit{kib * 1024, kib * 1024};
    setrlimit(RLIMIT_AS, &limit);
    execl(TARVOLIN_BINARY, TARVOLIN_BINARY, config.c_str(), control.c_str(),
          static_cast<char*>(nullptr));
    _exit(NotLoaded);
  }
  close(out[1]);
  LimitedRun r;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

// Address-space limits from just below the least that loads the program up
// to the least that lets it finish: memory runs out at every step of the
// way, in main, in the set-up, at the openings and in the passes, and each
// time the run reports it and keeps the old control file.
TEST(Memory, RunningOutAnywhereGivesTheReport) {
#if defined(TARVOLIN_ASAN)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit tried here";
#endif
  ScratchDir dir;
  ASSERT_TRUE(writeConfiguration(dir / "in.cfg", uint64_t{256} << 10));
  const std::string control = dir / "msgarea.ctl";
  writeFile(control, previousControl());

  // Under the least limits the loader itself dies of a signal before the
  // program writes anything; that, too, is a program not loaded.
  const auto notLoaded = [](const LimitedRun& r) {
    return r.status == NotLoaded || (r.status == -1 && r.out.empty());
  };
  rlim_t loaded = 1024;
  while (loaded < 256 * 1024 && notLoaded(runLimited(dir / "in.cfg", control, loaded))) {
    loaded += 256;
  }
  ASSERT_LT(loaded, 256 * 1024u) << "the program never loaded";
  int reported = 0;
  bool finished = false;
  for (rlim_t kib = loaded - 256; kib < loaded + 16 * 1024 && !finished; kib += 8) {
    SCOPED_TRACE("limit " + std::to_string(kib) + " KiB");
    const LimitedRun r = runLimited(dir / "in.cfg", control, kib);
    if (r.status == NotLoaded) continue;
    finished = r.status == 0;
    if (finished) break;
    ++reported;
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(r.out.ends_with("Not enough memory; nothing was written. Aborting...\r\n"))
        << r.out;
    EXPECT_EQ(readFile(control), previousControl());
    // The lock file stays once a run has made it, as after every run.
    std::vector<std::string> left = listDir(dir.path);
    std::erase(left, ".msgarea.ctl.lock");
    EXPECT_EQ(left, (std::vector<std::string>{"in.cfg", "msgarea.ctl"}));
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(reported, 0);
  std::printf("memory ran out under %d limits\n", reported);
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
  const ProgramRun small = runProgram(dir / "small.cfg", dir / "small.ctl", true);
  ASSERT_TRUE(writeNativeConfiguration(dir / "large.cfg", uint64_t{50} << 20));
  const ProgramRun large = runProgram(dir / "large.cfg", dir / "large.ctl", true);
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
