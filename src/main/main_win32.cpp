// Tarvolin on Windows: the command line arrives in UTF-16 through wmain and
// is handed to the run sequence in UTF-8, converted once, with the Windows
// file system and console.
#include <windows.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "conversion/run_sequence.h"
#include "platform/console_win32.h"
#include "platform/files_win32.h"
#include "platform/memory_reserve.h"

namespace tarvolin {
namespace {

/// The UTF-8 form of a UTF-16 argument. An unpaired surrogate, which no
/// UTF-8 can hold, becomes U+FFFD.
std::string narrow(const wchar_t* argument) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, argument, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string utf8(static_cast<size_t>(bytes), '\0');
  (void)WideCharToMultiByte(CP_UTF8, 0, argument, -1, utf8.data(), bytes, nullptr, nullptr);
  utf8.resize(static_cast<size_t>(bytes) - 1);
  return utf8;
}

/// The run on the UTF-16 arguments.
int runWide(int argc, wchar_t** argv, Console& console) {
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) arguments.push_back(narrow(argv[i]));
  // Taken once every argument is in place: adding one may move the others.
  std::vector<const char*> pointers(arguments.size() + 1, nullptr);
  std::transform(arguments.begin(), arguments.end(), pointers.begin(),
                 [](const std::string& argument) { return argument.c_str(); });

  const std::unique_ptr<FileSystem> files = makeWindowsFileSystem();
  return run(argc, pointers.data(), *files, console);
}

}  // namespace
}  // namespace tarvolin

int wmain(int argc, wchar_t** argv) {
  // The console takes no memory, so that memory that runs out can always be
  // reported.
  tarvolin::WindowsConsole console;
  if (!tarvolin::reserveMemoryForFailure()) return tarvolin::reportNotEnoughMemory(console);
  try {
    return tarvolin::runWide(argc, argv, console);
  } catch (const std::bad_alloc&) {
    return tarvolin::reportNotEnoughMemory(console);
  }
}
