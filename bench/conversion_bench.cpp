// Reading a large configuration 21 times, measured side by side with the
// limit of the machine: the same 21 reads in the same block size with
// nothing done but finding every line end. The configuration is generated
// into a temporary directory and read once first, so that every measurement
// reads it from the page cache. The native case does the same with a
// configuration of the mail tool's own statements in 26 groups, which
// --native reads 27 times: once for the divisions and once per division.
//
// Each benchmark reports bytes per second (its number of reads times the
// file's size per iteration). The line reader and the whole conversions
// also report `ratio`: each of their iterations runs its limit first, right
// before the work measured, so that both see the same load on a shared
// machine; the ratio is the best time of the work over the best time of the
// limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config_generator.h"
#include "conversion/configuration_line.h"
#include "conversion/run_sequence.h"
#include "platform/files_posix.h"
#include "support/in_process_run.h"
#include "text/line_reader.h"

namespace {

using namespace tarvolin;

/// Reads of the configuration in a conversion with twenty groups: the group
/// pass and one area pass per group.
constexpr int Passes = 21;
/// Reads of the native configuration: the pass that finds the divisions and
/// one pass per division, 26 of them.
constexpr int NativePasses = 27;

struct Setup {
  std::string dir;
  std::string config;
  std::string control;
  uint64_t size = 0;
  std::string nativeConfig;
  uint64_t nativeSize = 0;
};

Setup TheSetup;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Lines counted by the limit; kept so that the counting is not optimised away.
uint64_t countLines(const std::string& path, std::vector<char>& buffer) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  uint64_t lines = 0;
  ssize_t n;
  while ((n = read(fd, buffer.data(), buffer.size())) > 0) {
    const char* p = buffer.data();
    const char* end = p + n;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr) {
      ++lines;
      ++p;
    }
  }
  close(fd);
  return lines;
}

void readLines(LineReader& reader, FileSystem& files) {
  BoundedString line = configurationLine();
  if (!openForReading(reader, files, TheSetup.config).ok()) std::abort();
  while (!atEnd(reader)) {
    readLine(reader, line);
    benchmark::DoNotOptimize(line.len);
  }
}

// The control file's stand-in: a file that takes every byte and keeps none.
class SinkFile final : public File {
 public:
  Status read(char*, size_t, size_t& got) override {
    got = 0;
    return failedWith(StatusKind::IoError, EBADF, "the sink cannot be read");
  }
  Status write(const char*, size_t n, size_t& put) override {
    put = n;
    return {};
  }
  Status rewind() override { return failedWith(StatusKind::IoError, EBADF, "the sink cannot be read"); }
  Status stamp(FileStamp& stamp) override {
    stamp = {};
    return {};
  }
  Status sync() override { return {}; }
  Status close() override { return {}; }
  FileIdentity identity() const override { return {}; }
};

// A first control file, written into the sink; its commit only closes it.
class SinkReplacement final : public Replacement {
 public:
  File& file() override { return file_; }
  Status readOldStart(char*, size_t, size_t& got) override {
    got = 0;
    return {};
  }
  Status readOldAt(uint64_t, char*, size_t, size_t& got) override {
    got = 0;
    return {};
  }
  void findLeftovers(std::vector<std::string>&) override {}
  Status commit(std::span<const FileIdentity>) override { return file_.close(); }

 private:
  SinkFile file_;
};

// The configuration is read from the disk's cache as the program reads it;
// the control file goes to a sink that takes every byte and keeps none, so
// that what is measured is the conversion and not the disk's write-back or
// the growth of a copy of the file.
class BenchFiles final : public ForwardingFileSystem {
 public:
  explicit BenchFiles(FileSystem& disk) : ForwardingFileSystem(disk) {}

  Status createReplacement(std::string_view /*path*/,
                           std::unique_ptr<Replacement>& replacement) override {
    replacement = std::make_unique<SinkReplacement>();
    return {};
  }
};

// The disk, as the program's own run reaches it.
FileSystem& theDisk() {
  static FileSystem& disk = *makePosixFileSystem().release();
  return disk;
}

void convert() {
  static BenchFiles& files = *new BenchFiles(theDisk());
  if (runInProcess(files, {TheSetup.config, TheSetup.control}).status != ExitSuccess) std::abort();
}

void convertNative() {
  static BenchFiles& files = *new BenchFiles(theDisk());
  if (runInProcess(files, {"--native", TheSetup.nativeConfig, TheSetup.control}).status !=
      ExitSuccess) {
    std::abort();
  }
}

template <class Work>
double timed(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return secondsSince(start);
}

// The limit: `passes` reads of the configuration at `path` in blocks of the
// reader's size, every line end found with memchr.
void runLimitOf(const std::string& path, int passes) {
  static std::vector<char> buffer(ReadBlockSize);
  uint64_t lines = 0;
  for (int pass = 0; pass < passes; ++pass) lines += countLines(path, buffer);
  benchmark::DoNotOptimize(lines);
}

void runLimit() { runLimitOf(TheSetup.config, Passes); }

void runNativeLimit() { runLimitOf(TheSetup.nativeConfig, NativePasses); }

void reportBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Passes * TheSetup.size));
}

void reportNativeBytes(benchmark::State& state) {
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * NativePasses * TheSetup.nativeSize));
}

// Times `work` once per iteration, each time right after `limitOf`, and
// reports the ratio of the best times. `prepare` runs untimed before both.
template <class Prepare, class Work>
void measureAgainstLimit(benchmark::State& state, Prepare&& prepare, Work&& work,
                         void (*limitOf)() = runLimit) {
  double bestLimit = 0, bestWork = 0;
  for (auto _ : state) {
    prepare();
    const double limit = timed(limitOf);
    const double seconds = timed(work);
    state.SetIterationTime(seconds);
    bestLimit = bestLimit == 0 ? limit : std::min(bestLimit, limit);
    bestWork = bestWork == 0 ? seconds : std::min(bestWork, seconds);
  }
  state.counters["ratio"] = bestWork / bestLimit;
}

void Limit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(timed(runLimit));
  reportBytes(state);
  state.counters["ratio"] = 1;
}

void LineReaderPasses(benchmark::State& state) {
  const std::unique_ptr<FileSystem> files = makePosixFileSystem();
  LineReader reader;
  measureAgainstLimit(state, [] {}, [&] {
    for (int pass = 0; pass < Passes; ++pass) readLines(reader, *files);
  });
  reportBytes(state);
}

// Each conversion replaces the control file of the iteration before, as a
// run of the program does.
void WholeConversion(benchmark::State& state) {
  measureAgainstLimit(state, [] {}, [] { convert(); });
  reportBytes(state);
}

void NativeLimit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(timed(runNativeLimit));
  reportNativeBytes(state);
  state.counters["ratio"] = 1;
}

// The whole --native run against the limit of its 27 reads.
void NativeWholeConversion(benchmark::State& state) {
  measureAgainstLimit(
      state, [] {}, [] { convertNative(); }, runNativeLimit);
  reportNativeBytes(state);
}

constexpr int Iterations = 5;
BENCHMARK(Limit)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LineReaderPasses)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WholeConversion)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NativeLimit)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(NativeWholeConversion)
    ->Iterations(Iterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

// The size of the configuration in MiB comes from TARVOLIN_BENCH_MIB
// (100 when unset).
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const char* mib = std::getenv("TARVOLIN_BENCH_MIB");
  const uint64_t bytes = static_cast<uint64_t>((mib != nullptr ? std::atof(mib) : 100.0) * 1024 * 1024);
  std::string dir = (std::filesystem::temp_directory_path() / "tarvolin-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  TheSetup.dir = dir;
  TheSetup.config = dir + "/large.cfg";
  TheSetup.control = dir + "/large.ctl";
  if (!writeConfiguration(TheSetup.config, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", TheSetup.config.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }
  TheSetup.size = std::filesystem::file_size(TheSetup.config);
  TheSetup.nativeConfig = dir + "/native.cfg";
  if (!writeNativeConfiguration(TheSetup.nativeConfig, bytes)) {
    std::fprintf(stderr, "cannot write %s\n", TheSetup.nativeConfig.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }
  TheSetup.nativeSize = std::filesystem::file_size(TheSetup.nativeConfig);
  benchmark::AddCustomContext("configuration_bytes", std::to_string(TheSetup.size));
  benchmark::AddCustomContext("passes", std::to_string(Passes));
  benchmark::AddCustomContext("native_configuration_bytes", std::to_string(TheSetup.nativeSize));
  benchmark::AddCustomContext("native_passes", std::to_string(NativePasses));
  // One read puts each whole file in the page cache.
  std::vector<char> buffer(ReadBlockSize);
  countLines(TheSetup.config, buffer);
  countLines(TheSetup.nativeConfig, buffer);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
