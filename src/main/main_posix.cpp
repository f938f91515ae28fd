// Tarvolin: writes a message-area control file from the echo areas of a
// mail tool's configuration.
#include "conversion/run_sequence.h"
#include "platform/console_posix.h"
#include "platform/files_posix.h"

int main(int argc, char** argv) {
  const std::unique_ptr<tarvolin::FileSystem> files = tarvolin::makeProcessFileSystem();
  const std::unique_ptr<tarvolin::Console> console = tarvolin::makePosixConsole();
  return tarvolin::run(argc, argv, *files, *console);
}
