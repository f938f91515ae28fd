// Reading a large configuration 21 times, measured side by side with the
// limit of the machine: the same 21 reads in the same block size with
// nothing done but finding every line end. The configuration is generated
// into a temporary directory and read once first, so that every measurement
// reads it from the page cache.
//
// Each benchmark reports bytes per second (21 times the file's size per
// iteration). The line reader and the whole conversion also report `ratio`:
// each of their iterations runs the limit first, right before the work
// measured, so that both see the same load on a shared machine; the ratio
// is the best time of the work over the best time of the limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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
#include "conversion/area_definitions.h"
#include "conversion/control_file_output.h"
#include "conversion/group_definitions.h"
#include "conversion/run_sequence.h"
#include "text/line_file.h"

namespace {

/// Reads of the configuration in a conversion with twenty groups: the group
/// pass and one area pass per group.
constexpr int Passes = 21;

struct Setup {
  std::string dir;
  std::string config;
  std::string control;
  uint64_t size = 0;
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

void readLines(LineFile& f) {
  BoundedString line = boundedString(95);
  openForReading(f);
  while (!atEnd(f)) {
    readLine(f, line);
    benchmark::DoNotOptimize(line.len);
  }
}

// The conversion as the run sequence does it, without the console and
// without syncing the control file to the disk.
void convert() {
  resetGroupDefinitions();
  resetAreaDefinitions();
  resetControlFileOutput();
  ioChecking = true;
  ConfigFile = LineFile{};
  ControlFile = LineFile{};
  assign(InputPath, TheSetup.config);
  bind(ConfigFile, text(InputPath));
  openForReading(ConfigFile);
  bind(ControlFile, TheSetup.control);
  create(ControlFile);
  readGroups(ConfigFile);
  writeControlFile();
  if (ConfigFile.state == FileState::Reading) close(ConfigFile);
  close(ControlFile);
}

template <class Work>
double timed(Work&& work) {
  const Clock::time_point start = Clock::now();
  work();
  return secondsSince(start);
}

// The limit: 21 reads of the configuration in blocks of the reader's size,
// every line end found with memchr.
void runLimit() {
  static std::vector<char> buffer(ReadBlockSize);
  uint64_t lines = 0;
  for (int pass = 0; pass < Passes; ++pass) lines += countLines(TheSetup.config, buffer);
  benchmark::DoNotOptimize(lines);
}

void reportBytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Passes * TheSetup.size));
}

// Times `work` once per iteration, each time right after the limit, and
// reports the ratio of the best times. `prepare` runs untimed before both.
template <class Prepare, class Work>
void measureAgainstLimit(benchmark::State& state, Prepare&& prepare, Work&& work) {
  double bestLimit = 0, bestWork = 0;
  for (auto _ : state) {
    prepare();
    const double limit = timed(runLimit);
    const double seconds = timed(work);
    state.SetIterationTime(seconds);
    bestLimit = bestLimit == 0 ? limit : std::min(bestLimit, limit);
    bestWork = bestWork == 0 ? seconds : std::min(bestWork, seconds);
  }
  reportBytes(state);
  state.counters["ratio"] = bestWork / bestLimit;
}

void Limit(benchmark::State& state) {
  for (auto _ : state) state.SetIterationTime(timed(runLimit));
  reportBytes(state);
  state.counters["ratio"] = 1;
}

void LineReader(benchmark::State& state) {
  LineFile f;
  bind(f, TheSetup.config);
  measureAgainstLimit(state, [] {}, [&] {
    for (int pass = 0; pass < Passes; ++pass) readLines(f);
  });
  close(f);
}

// Each conversion writes a new control file, as a run of the program does:
// the one of the iteration before is removed first, untimed.
void WholeConversion(benchmark::State& state) {
  const auto removeControlFile = [] { std::filesystem::remove(TheSetup.control); };
  measureAgainstLimit(state, removeControlFile, [] { convert(); });
  removeControlFile();
}

constexpr int Iterations = 5;
BENCHMARK(Limit)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LineReader)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WholeConversion)->Iterations(Iterations)->UseManualTime()->Unit(benchmark::kMillisecond);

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
  benchmark::AddCustomContext("configuration_bytes", std::to_string(TheSetup.size));
  benchmark::AddCustomContext("passes", std::to_string(Passes));
  // One read puts the whole file in the page cache.
  std::vector<char> buffer(ReadBlockSize);
  countLines(TheSetup.config, buffer);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
