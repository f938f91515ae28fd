// The fatal file failure and its place number.
#include "text/io_failure.h"

namespace tarvolin {

uint32_t placeOf(const Where& where) {
  std::string_view file = where.fileName;
  // Only the file's own name counts, so that the number does not depend on
  // where the source tree lies; both kinds of separator are cut.
  file = file.substr(file.find_last_of("/\\") + 1);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : file) {
    // cppcheck-suppress useStlAlgorithm ; the hash reads plainest as a loop
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return ((hash ^ (hash >> 16)) << 16) | (where.lineNumber & 0xFFFFu);
}

Status notOpen() { return failedWith(StatusKind::IoError, 0, "the file is not open"); }

Status nothingWritten() { return failedWith(StatusKind::IoError, 0, "a write moved no byte"); }

Status changedSinceOpened() {
  return failedWith(StatusKind::Changed, 0, "the file changed after it was opened");
}

void throwIoFailure(std::string_view message, const Status& status, const Where& where) {
  const StatusKind kind = status.ok() ? StatusKind::IoError : status.kind;
  throw IoFailure{message, kind, status.code, placeOf(where), status.text};
}

}  // namespace tarvolin
