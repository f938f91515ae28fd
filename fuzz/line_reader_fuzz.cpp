// Fuzz target: the line reader against the plain reference reader. The
// first byte chooses the capacity of the values (1 to 255) and how many
// bytes each read of the file may move, so that lines fall across block
// ends everywhere; the rest is the file. Both readers must give the same
// values and the same answers to atEnd, and agree on which lines were cut,
// whether the lines are read one by one or a batch at a time.
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files_faults.h"
#include "platform/files_memory.h"
#include "support/reference_reader.h"
#include "text/line_reader.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvolin;
  // One file system, its wrapper and one reader for all inputs, so that
  // none is made again for each. The wrapper cuts the reads short.
  static MemoryFileSystem& memory = *new MemoryFileSystem;
  static FaultInjectingFileSystem& files = *new FaultInjectingFileSystem(memory);
  static LineReader& reader = *new LineReader;
  files.setLogging(false);

  const uint8_t choice = size > 0 ? data[0] : 94;
  const int capacity = 1 + choice % MaxCapacity;
  // Whole reads for every other choice, else reads of 1 to 61 bytes.
  files.limitTransfers(choice % 2 == 0 ? 0 : 1 + static_cast<size_t>(choice) % 61);
  const uint8_t* bytes = size > 0 ? data + 1 : data;
  const size_t length = size > 0 ? size - 1 : 0;
  memory.setFile("in", std::string(reinterpret_cast<const char*>(bytes), length));

  check(openForReading(reader, files, "in").ok());
  ReferenceReader ref{bytes, length};
  BoundedString value = boundedString(capacity);
  // Every line takes at least one byte, so there are never more lines than
  // bytes; more would mean the reader stands still.
  for (size_t lines = 0;; ++lines) {
    const bool end = atEnd(reader);
    check(end == referenceAtEnd(ref));
    if (end) break;
    check(lines <= length);
    readLine(reader, value);
    check(reader.lineNumber == lines + 1);
    char expected[MaxCapacity];
    const size_t n = referenceReadLine(ref, static_cast<size_t>(capacity), expected);
    check(text(value) == std::string_view(expected, n));
    check(reader.lineCut == ref.cut);
  }
  // Read again, the lines taken a batch at a time from the blocks: the
  // same values, numbers and cuts.
  readAgain(reader);
  ReferenceReader again{bytes, length};
  uint64_t number = 0;
  char chars[MaxCapacity];
  forEachLine(reader, chars, static_cast<size_t>(capacity),
              [&](std::string_view line, uint64_t lineNumber, bool cut) {
                check(!referenceAtEnd(again));
                char expected[MaxCapacity];
                const size_t n = referenceReadLine(again, static_cast<size_t>(capacity), expected);
                check(line == std::string_view(expected, n));
                check(cut == again.cut);
                check(lineNumber == ++number);
              });
  check(referenceAtEnd(again));
  closeReader(reader);
  return 0;
}
