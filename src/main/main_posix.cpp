// Tarvolin: writes a message-area control file from the echo areas of a
// mail tool's configuration.
#include <new>

#include "conversion/run_sequence.h"
#include "platform/console_posix.h"
#include "platform/files_posix.h"
#include "platform/memory_reserve.h"

int main(int argc, char** argv) {
  // The console takes no memory, so that memory that runs out can always be
  // reported.
  tarvolin::PosixConsole console;
  if (!tarvolin::reserveMemoryForFailure()) return tarvolin::reportNotEnoughMemory(console);
  try {
    const std::unique_ptr<tarvolin::FileSystem> files = tarvolin::makeProcessFileSystem();
    return tarvolin::run(argc, argv, *files, console);
  } catch (const std::bad_alloc&) {
    return tarvolin::reportNotEnoughMemory(console);
  }
}
