// The in-process run.
#include "support/in_process_run.h"

#include "conversion/run_sequence.h"
#include "support/console_fake.h"

int runInProcess(tarvolin::FileSystem& files, const std::vector<std::string>& args) {
  resetConsoleFake();
  std::vector<const char*> argv{"tarvolin"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return tarvolin::run(static_cast<int>(argv.size()), argv.data(), files);
}
