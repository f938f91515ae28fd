// The whole program as a user runs it, measured side by side with the limit
// of the machine. For three shapes of configuration (the generator's, full
// of findings; a clean one without any; one of the mail tool's own
// statements, read with --native) it starts the built program as a process
// on the real file system: once with no control file, as a first run, and
// once over the control file of the run before, as a nightly run meets it.
// The control file is committed (written, synced, renamed) and the findings
// are computed, as always.
//
// The limit is what the run cannot do without: reading the configuration
// once per pass, in reads of 64 KiB with memchr for every line end, and
// writing and syncing a file of the control file's size once. The passes
// are counted, not assumed: an untimed run in this process, through a file
// system that logs its calls, counts the times the configuration is read
// from its start.
//
// Each figure is the median of the runs (3 unless given); the limit is
// measured right before each run, so that both see the same load.
//
//   whole_run_bench PROGRAM [SIZE_MIB] [RUNS]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config_generator.h"
#include "platform/files_faults.h"
#include "platform/files_posix.h"
#include "support/in_process_run.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t BlockSize = 65536;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "whole_run_bench: %s\n", what.c_str());
  std::exit(1);
}

// Reads `path` once in blocks of 64 KiB and finds every line end; gives
// the number of lines, so that the work is not optimised away.
uint64_t readOnce(const std::string& path, std::vector<char>& buffer) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path);
  uint64_t lines = 0;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    const char* p = buffer.data();
    const char* end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
      ++lines;
      ++p;
    }
  }
  close(fd);
  return lines;
}

// Writes `bytes` bytes to a new file at `path` in blocks of 64 KiB, syncs
// it and removes it.
void writeAndSync(const std::string& path, uint64_t bytes, const std::vector<char>& block) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot create " + path);
  for (uint64_t left = bytes; left > 0;) {
    const ssize_t n = write(fd, block.data(), std::min<uint64_t>(left, block.size()));
    if (n <= 0) fail("cannot write " + path);
    left -= static_cast<uint64_t>(n);
  }
  if (fsync(fd) != 0) fail("cannot sync " + path);
  close(fd);
  unlink(path.c_str());
}

// The limit's seconds: `passes` reads of `config`, then the control file's
// bytes written and synced once.
double limitSeconds(const std::string& config, int passes, uint64_t controlBytes,
                    const std::string& scratch) {
  static std::vector<char> buffer(BlockSize);
  static uint64_t lines = 0;
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < passes; ++i) lines += readOnce(config, buffer);
  writeAndSync(scratch, controlBytes, buffer);
  return secondsSince(start);
}

// The program's seconds for one run on `args`, its output discarded.
double runSeconds(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    fail("cannot start " + program);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  const double seconds = secondsSince(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a run of " + program + " failed");
  return seconds;
}

// How many times a run on `args` reads the configuration at `config`: an
// untimed run in this process, through a file system that logs its calls.
// It leaves the control file for the first nightly run.
int passesOf(const std::vector<std::string>& args, const std::string& config) {
  const std::unique_ptr<tarvolin::FileSystem> posix = tarvolin::makePosixFileSystem();
  tarvolin::FaultInjectingFileSystem files(*posix);
  if (runInProcess(files, args).status != 0) fail("the counting run failed");
  int passes = 0;
  for (const tarvolin::FileCall& call : files.calls()) {
    if (call.path == config && (call.operation == "openForReading" || call.operation == "rewind")) {
      ++passes;
    }
  }
  return passes;
}

struct Shape {
  const char* name;
  bool native;
  bool (*write)(const std::string&, uint64_t, uint32_t);
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: whole_run_bench PROGRAM [SIZE_MIB] [RUNS]\n");
    return 2;
  }
  const std::string program = argv[1];
  const double mib = argc > 2 ? std::strtod(argv[2], nullptr) : 100;
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const uint64_t bytes = static_cast<uint64_t>(mib * 1024 * 1024);

  std::string dir = (std::filesystem::temp_directory_path() / "tarvolin-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) fail("cannot make a directory for the files");
  const std::string config = dir + "/squish.cfg";
  const std::string control = dir + "/msgarea.ctl";
  const std::string scratch = dir + "/limit.ctl";

  const Shape shapes[] = {
      {"adversarial", false, writeConfiguration},
      {"clean", false, writeCleanConfiguration},
      {"native", true, writeNativeConfiguration},
  };
  std::printf("Whole runs of %s, %.0f MiB, median of %d, side by side with the limit\n",
              program.c_str(), mib, runs);
  std::printf("%-12s %6s %9s %9s %8s %6s %11s %6s\n", "shape", "passes", "limit", "first run",
              "ratio", "", "nightly run", "ratio");
  for (const Shape& shape : shapes) {
    if (!shape.write(config, bytes, 1)) fail("cannot write " + config);
    std::filesystem::remove(control);
    std::vector<std::string> args = {"--quiet", config, control};
    if (shape.native) args.insert(args.begin(), "--native");
    // The counting run also puts the configuration in the page cache.
    const int passes = passesOf(args, config);
    const uint64_t controlBytes = std::filesystem::file_size(control);
    std::vector<double> limits, firsts, nightlies;
    for (int i = 0; i < runs; ++i) {
      limits.push_back(limitSeconds(config, passes, controlBytes, scratch));
      std::filesystem::rename(control, control + ".kept");
      firsts.push_back(runSeconds(program, args));
      std::filesystem::rename(control + ".kept", control);
      nightlies.push_back(runSeconds(program, args));
    }
    const double limit = median(limits);
    std::printf("%-12s %6d %8.3fs %8.3fs %7.2fx %6s %10.3fs %5.2fx\n", shape.name, passes, limit,
                median(firsts), median(firsts) / limit, "", median(nightlies),
                median(nightlies) / limit);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
