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

void throwIoFailure(std::string_view message, ErrorCode code, const Where& where) {
  throw IoFailure{message, code == 0 ? NotOpenCode : code, placeOf(where)};
}

}  // namespace tarvolin
