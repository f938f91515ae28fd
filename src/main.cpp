// Tarvolin: writes a message-area control file from the echo areas of a
// mail tool's configuration.
#include <new>

#include "conversion/run_sequence.h"
#include "platform/files_posix.h"
#include "platform/memory_reserve.h"

int main(int argc, char** argv) {
  tarvolin::prepareProcess();
  if (!tarvolin::reserveMemoryForFailure()) return tarvolin::reportNotEnoughMemory();
  try {
    const std::unique_ptr<tarvolin::FileSystem> files = tarvolin::makePosixFileSystem();
    return tarvolin::run(argc, argv, *files);
  } catch (const std::bad_alloc&) {
    return tarvolin::reportNotEnoughMemory();
  }
}
