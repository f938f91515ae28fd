// Fuzz target: the line reader against the plain reference reader. For
// every capacity from 1 to 255 both must give the same values and the same
// answers to atEnd, and agree on which lines were cut. The file lives in
// memory, and each capacity reads it in reads of another size, so that lines
// fall across block ends everywhere.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/file_services.h"
#include "support/reference_reader.h"
#include "text/line_file.h"

namespace {

const uint8_t* MemoryData = nullptr;
size_t MemorySize = 0;
size_t MemoryOffset = 0;
size_t MemoryChunk = 0;
constexpr int MemoryFd = 1000;

int memoryOpen(const char*, int, mode_t) {
  MemoryOffset = 0;
  return MemoryFd;
}

ssize_t memoryRead(int, void* buf, size_t count) {
  size_t n = std::min(count, MemorySize - MemoryOffset);
  if (MemoryChunk != 0) n = std::min(n, MemoryChunk);
  if (n != 0) std::memcpy(buf, MemoryData + MemoryOffset, n);
  MemoryOffset += n;
  return static_cast<ssize_t>(n);
}

ssize_t memoryWrite(int, const void*, size_t) {
  errno = EBADF;
  return -1;
}
int memoryFsync(int) { return 0; }
int memoryRename(const char*, const char*) { return 0; }
int memoryUnlink(const char*) { return 0; }
int memoryClose(int) { return 0; }

off_t memorySize(int, bool* isRegular) {
  *isRegular = true;
  return static_cast<off_t>(MemorySize);
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Files = {memoryOpen,   memoryRead,   memoryWrite, memoryFsync,
           memoryRename, memoryUnlink, memoryClose, memorySize};
  MemoryData = data;
  MemorySize = size;

  // One line file for all capacities, so its read block is made once.
  static LineFile file;
  bind(file, "memory");
  for (int capacity = 1; capacity <= MaxCapacity; ++capacity) {
    // Whole reads for every other capacity, else reads of 1 to 61 bytes.
    MemoryChunk = capacity % 2 == 0 ? 0 : 1 + static_cast<size_t>(capacity) % 61;
    openForReading(file);
    ReferenceReader ref{data, size};
    BoundedString value = boundedString(capacity);
    // Every line takes at least one byte, so there are never more lines
    // than bytes; more would mean the reader stands still.
    for (size_t lines = 0;; ++lines) {
      const bool end = atEnd(file);
      check(end == referenceAtEnd(ref));
      if (end) break;
      check(lines <= size);
      readLine(file, value);
      char expected[MaxCapacity];
      const size_t n = referenceReadLine(ref, static_cast<size_t>(capacity), expected);
      check(text(value) == std::string_view(expected, n));
      check(file.lineCut == ref.cut);
    }
  }
  close(file);
  return 0;
}
