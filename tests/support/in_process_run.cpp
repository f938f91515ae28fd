// The in-process run.
#include "support/in_process_run.h"

#include "conversion/run_sequence.h"

int runInProcess(tarvolin::FileSystem& files, RecordingConsole& console,
                 const std::vector<std::string>& args, std::chrono::milliseconds lockWait) {
  std::vector<const char*> argv{"tarvolin"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return tarvolin::run(static_cast<int>(argv.size()), argv.data(), files, console, lockWait);
}

InProcessRun runInProcess(tarvolin::FileSystem& files, const std::vector<std::string>& args) {
  InProcessRun result;
  result.status = runInProcess(files, result.console, args);
  return result;
}
