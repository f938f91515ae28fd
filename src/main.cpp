// Tarvolin: writes a message-area control file from the echo areas of a
// mail tool's configuration.
#include "conversion/run_sequence.h"
#include "platform/files_posix.h"

int main(int argc, char** argv) {
  tarvolin::prepareProcess();
  const std::unique_ptr<tarvolin::FileSystem> files = tarvolin::makePosixFileSystem();
  return tarvolin::run(argc, argv, *files);
}
