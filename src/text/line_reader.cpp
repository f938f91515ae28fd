// The line reader: blocks of the file, a vector scan for line ends, and the
// rules by which a line ends.
#include "text/line_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/control_marks.h"
#include "text/vector_instructions.h"

namespace tarvolin {

namespace {

// Where a line's characters go: `capacity` of them at most, into storage of
// `storage` bytes (at least the capacity), which a short line may fill
// beyond its length with bytes that follow it.
struct LineDestination {
  char* chars;
  size_t capacity;
  size_t storage;
};

// The first CR, LF or Ctrl-Z among the `n` bytes at `p`, or nullptr.
const char* findLineStop(const char* p, size_t n) {
  const char* end = p + n;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(CR);
  const __m128i lf = _mm_set1_epi8(LF);
  const __m128i eof = _mm_set1_epi8(CtrlZ);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
        _mm_cmpeq_epi8(v, eof));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + std::countr_zero(static_cast<unsigned>(mask));
  }
#endif
  for (; p < end; ++p) {
    if (*p == CR || *p == LF || *p == CtrlZ) return p;
  }
  return nullptr;
}

// Reads the block that follows the present one. A read of 0 bytes before the data end means the file has shrunk:
// the data ends there.
Status readNextBlock(LineReader& f) {
  f.blockStart += f.blockLength;
  f.blockLength = 0;
  const uint64_t want = std::min<uint64_t>(f.block.size(), f.dataEnd - f.blockStart);
  if (want == 0) return {};
  size_t n = 0;
  if (Status status = f.file->readBlock(f.block, static_cast<size_t>(want), n); !status.ok()) {
    return status;
  }
  f.blockLength = n;
  addToHash(f.readHash, f.block.data(), n);
  std::fill(f.marked.begin(), f.marked.end(), 0);
  if (n == 0) f.dataEnd = f.blockStart;
  return {};
}

// Makes the byte at the position available; false at the data end.
bool fetch(LineReader& f, const Where& where) {
  if (f.position < f.blockStart + f.blockLength) return true;
  if (f.position >= f.dataEnd) return false;
  if (const Status status = readNextBlock(f); !status.ok()) {
    throwIoFailure(InOutError, status, where);
  }
  return f.blockLength > 0;
}

// Passes over the rest of the present line and its line end: CR LF, CR or
// LF. Stops in front of a Ctrl-Z and sets the end mark. Tells whether any
// character of the line was passed over in front of its line end.
bool skipRestOfLine(LineReader& f, const Where& where) {
  enum { InLine, AfterCR, AfterLF } state = InLine;
  bool skipped = false;
  while (fetch(f, where)) {
    const char* p = f.block.data() + (f.position - f.blockStart);
    const uint64_t available = f.blockStart + f.blockLength - f.position;
    if (state == InLine) {
      const char* stop = findLineStop(p, available);
      if (stop == nullptr) {
        f.position += available;
        skipped = true;
        continue;
      }
      skipped = skipped || stop != p;
      f.position += static_cast<uint64_t>(stop - p);
      if (*stop == CtrlZ) {
        f.endMark = true;
        return skipped;
      }
      f.position += 1;
      state = *stop == CR ? AfterCR : AfterLF;
      continue;
    }
    if (*p == CtrlZ) {
      f.endMark = true;
      return skipped;
    }
    if (state == AfterCR && *p == LF) {
      f.position += 1;
      state = AfterLF;
      continue;
    }
    return skipped;
  }
  return skipped;
}

}  // namespace

void markRunOf(LineReader& f, size_t word) {
  // The block's storage is a whole number of runs of 64-byte words.
  const size_t wordRun = word / MarkedAtOnce;
  f.mark(f.block.data() + 64 * MarkedAtOnce * wordRun, MarkedAtOnce,
         f.marks.data() + MarkedAtOnce * wordRun);
  f.marked[wordRun / 64] |= uint64_t{1} << (wordRun % 64);
}

namespace {

// The file offset of the first CR, LF or Ctrl-Z from the position on
// within the block, by the block's marks; UINT64_MAX when there is none.
uint64_t findNextStop(LineReader& f) {
  if (f.position < f.blockStart || f.position - f.blockStart >= f.blockLength) return UINT64_MAX;
  const auto blockLength = static_cast<size_t>(f.blockLength);
  const auto offset = static_cast<size_t>(f.position - f.blockStart);
  size_t word = offset / 64;
  // Bytes in front of the position belong to lines already read.
  uint64_t stops = marksOf(f, word) & (~uint64_t{0} << (offset % 64));
  while (stops == 0) {
    if (++word * 64 >= blockLength) return UINT64_MAX;
    stops = marksOf(f, word);
  }
  const size_t at = word * 64 + static_cast<size_t>(std::countr_zero(stops));
  return at < blockLength ? f.blockStart + at : UINT64_MAX;
}

// Reads the next line when the line, its line end and the byte after it all
// lie in the present block, and no Ctrl-Z stands among the characters that
// the value takes: the common case, which needs no fetch and no state table.
// False, with the position and the end mark unchanged, in every other case;
// the general reading then takes the line.
// With `Copy` false the characters are not copied: `at` gets where they
// stand in the block.
template <bool Copy>
bool takeLineInBlock(LineReader& f, const LineDestination& dest, size_t& got, const char*& at) {
  const uint64_t stopAt = findNextStop(f);
  if (stopAt == UINT64_MAX) return false;
  const size_t offset = static_cast<size_t>(f.position - f.blockStart);
  const char* p = f.block.data() + offset;
  const char* stop = f.block.data() + (stopAt - f.blockStart);
  const size_t available = f.blockLength - offset;
  const size_t capacity = dest.capacity;
  const size_t lineLength = static_cast<size_t>(stop - p);

  // A line longer than the value gives its first `capacity` characters (none
  // of them a stop), and the rest is passed over up to its line end, or up
  // to a Ctrl-Z, which is not passed over and sets the end mark.
  const size_t taken = std::min(lineLength, capacity);
  if (*stop == CtrlZ && lineLength <= capacity) return false;
  if constexpr (Copy) {
    // A short value is copied as one fixed-size piece, which may take bytes
    // after the line along; they lie beyond the value's length.
    if (taken <= 128 && dest.storage >= 128 && offset + 128 <= f.block.size()) {
      std::memcpy(dest.chars, p, 128);
    } else {
      std::memcpy(dest.chars, p, taken);
    }
  }
  at = p;
  if (*stop == CtrlZ) {
    got = taken;
    f.position = stopAt;
    f.endMark = true;
    f.lineCut = lineLength > capacity;
    return true;
  }
  size_t next = lineLength + 1;
  if (*stop == CR && next < available && p[next] == LF) ++next;
  // The byte after the line end decides the end mark.
  if (next >= available) return false;
  got = taken;
  f.position += next;
  f.endMark = p[next] == CtrlZ;
  f.lineCut = lineLength > capacity;
  return true;
}

// readLine for every case: byte by byte through fetch and the state table.
// Kept out of line, so that the common case in readLine stays small.
[[gnu::noinline]] size_t readLineGenerally(LineReader& f, const LineDestination& dest,
                                           const Where& where) {
  size_t len = 0;
  f.lineCut = false;
  if (!isOpen(f)) throwIoFailure(InOutError, notOpen(), where);
  f.endMark = false;
  f.lineNumber += 1;

  // Take the line's characters, at most the destination's capacity.
  bool stopped = false;
  while (len < dest.capacity && fetch(f, where)) {
    const char* p = f.block.data() + (f.position - f.blockStart);
    const uint64_t available = f.blockStart + f.blockLength - f.position;
    const size_t n = std::min<uint64_t>(available, dest.capacity - len);
    const char* stop = findLineStop(p, n);
    const size_t taken = stop != nullptr ? static_cast<size_t>(stop - p) : n;
    std::memcpy(dest.chars + len, p, taken);
    len += taken;
    f.position += taken;
    if (stop == nullptr) continue;
    stopped = true;
    if (*stop == CtrlZ) {
      // A Ctrl-Z inside a line ends its value and is passed over; on its
      // own it is the value.
      f.position += 1;
      if (len == 0) {
        dest.chars[0] = CtrlZ;
        len = 1;
      }
    }
    break;
  }

  f.endMark = false;
  // Characters passed over after a full value are the rest of a long line;
  // after a Ctrl-Z inside the line they are not.
  const bool skipped = skipRestOfLine(f, where);
  f.lineCut = !stopped && len == dest.capacity && skipped;
  return len;
}

// Sets the reader to the first line of its open file, whose data ends at
// the size noted at the opening, and reads the first block.
Status startAtFirstLine(LineReader& f) {
  // A small file needs no block of full size; the block is kept for the
  // next start when its size suits that one too.
  const size_t blockSize =
      static_cast<size_t>(std::min<uint64_t>(ReadBlockSize, (f.opened.size / 4096 + 1) * 4096));
  if (f.block.size() != blockSize) {
    f.block.assign(blockSize, 0);
    f.marks.assign(blockSize / 64, 0);
    f.marked.assign((blockSize / 64 / MarkedAtOnce + 63) / 64, 0);
  }
  f.mark = controlMarking();
  f.blockStart = 0;
  f.blockLength = 0;
  f.position = 0;
  f.dataEnd = f.opened.size;
  f.endMark = false;
  f.lineCut = false;
  f.lineNumber = 0;
  f.readHash = startHash();
  return readNextBlock(f);
}

}  // namespace

namespace {

// Takes `file`, just opened at `path`, into the reader.
Status takeOpenFile(LineReader& f, std::unique_ptr<File> file, std::string_view path) {
  if (Status status = file->stamp(f.opened); !status.ok()) return status;
  if (f.opened.size > MaxFileSize) {
    return failedWith(StatusKind::TooLarge, 0, "larger than the program reads", std::string(path));
  }
  f.file = std::move(file);
  f.firstPassDone = false;
  if (Status status = startAtFirstLine(f); !status.ok()) {
    f.file.reset();
    return status;
  }
  return {};
}

}  // namespace

Status openForReading(LineReader& f, FileSystem& files, std::string_view path) {
  // A file that is still open is let go first, quietly.
  f.file.reset();
  std::unique_ptr<File> file;
  if (Status status = files.openForReading(path, file); !status.ok()) return status;
  return takeOpenFile(f, std::move(file), path);
}

Status openForReadingAs(LineReader& f, FileSystem& files, std::string_view path,
                        const FileOwner& reader) {
  f.file.reset();
  std::unique_ptr<File> file;
  if (Status status = files.openForReadingAs(path, file, reader); !status.ok()) return status;
  return takeOpenFile(f, std::move(file), path);
}

void checkUnchanged(LineReader& f, const Where& where) {
  if (!isOpen(f)) throwIoFailure(InOutError, notOpen(), where);
  FileStamp now;
  if (const Status status = f.file->stamp(now); !status.ok()) {
    throwIoFailure(InOutError, status, where);
  }
  if (now != f.opened) throwIoFailure(InOutError, changedSinceOpened(), where);
  // Every pass reads the same blocks of an unchanged file, so the passes
  // that read the text to its end read the same bytes.
  if (!atEnd(f, where)) return;
  const uint64_t read = hashValue(f.readHash);
  if (!f.firstPassDone) {
    f.firstPassHash = read;
    f.firstPassDone = true;
  } else if (read != f.firstPassHash) {
    throwIoFailure(InOutError, changedSinceOpened(), where);
  }
}

void readAgain(LineReader& f, const Where& where) {
  checkUnchanged(f, where);
  if (const Status status = f.file->rewind(); !status.ok()) {
    throwIoFailure(InOutError, status, where);
  }
  if (const Status status = startAtFirstLine(f); !status.ok()) {
    throwIoFailure(InOutError, status, where);
  }
}

void atEndOfUnopened(const Where& where) { throwIoFailure(InOutError, notOpen(), where); }

void readLine(LineReader& f, BoundedString& dest, const Where& where) {
  const LineDestination into{dest.chars, static_cast<size_t>(dest.capacity), sizeof dest.chars};
  size_t taken = 0;
  const char* at = nullptr;
  if (isOpen(f) && takeLineInBlock<true>(f, into, taken, at)) {
    f.lineNumber += 1;
  } else {
    taken = readLineGenerally(f, into, where);
  }
  dest.len = static_cast<int>(taken);
}

size_t readLineInto(LineReader& f, char* chars, size_t capacity, const Where& where) {
  const LineDestination into{chars, capacity, capacity};
  size_t taken = 0;
  const char* at = nullptr;
  if (isOpen(f) && takeLineInBlock<true>(f, into, taken, at)) {
    f.lineNumber += 1;
    return taken;
  }
  return readLineGenerally(f, into, where);
}

std::string_view readLineView(LineReader& f, char* chars, size_t capacity, const Where& where) {
  const LineDestination into{chars, capacity, capacity};
  size_t taken = 0;
  const char* at = nullptr;
  if (isOpen(f) && takeLineInBlock<false>(f, into, taken, at)) {
    f.lineNumber += 1;
    return {at, taken};
  }
  return {chars, readLineGenerally(f, into, where)};
}

size_t takeBlockLines(LineReader& f, size_t capacity, BlockLine* lines, size_t max) {
  size_t taken = 0;
  if (max == 0) return 0;
  return takeBlockLinesWith(f, capacity, [&](std::string_view line, uint64_t /*number*/, bool cut) {
    lines[taken++] = {line, cut};
    return taken < max;
  });
}

void moveTo(LineReader& f, const ReadingPlace& place, const Where& where) {
  if (!isOpen(f)) throwIoFailure(InOutError, notOpen(), where);
  if (place.position < f.position) throwIoFailure(InOutError, changedSinceOpened(), where);
  // The block that holds the place's line, and the blocks up to the bytes
  // read there; a file that ends sooner has changed, which the check after
  // the pass finds.
  while (f.blockStart + f.blockLength <= place.position ||
         f.blockStart + f.blockLength < place.read) {
    const uint64_t before = f.blockStart + f.blockLength;
    if (before >= f.dataEnd) break;
    if (const Status status = readNextBlock(f); !status.ok()) {
      throwIoFailure(InOutError, status, where);
    }
    if (f.blockLength == 0) break;
  }
  f.position = std::max(place.position, f.blockStart);
  f.lineNumber = place.lineNumber;
  f.endMark = place.endMark;
  f.lineCut = false;
}

void closeReader(LineReader& f, const Where& where) {
  if (!isOpen(f)) throwIoFailure(InOutError, notOpen(), where);
  const std::unique_ptr<File> file = std::move(f.file);
  if (const Status status = file->close(); !status.ok()) {
    throwIoFailure(InOutError, status, where);
  }
}

}  // namespace tarvolin
