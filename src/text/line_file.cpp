// Line files. Reading fetches the file in large blocks and finds line ends
// with a vector scan; writing collects text and hands it to the file in
// chunks of 32,760 bytes.
#include "text/line_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_services.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool ioChecking = true;
uint32_t ioResult = 0;

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;

// Records a failure: throws while checking is on, else leaves the code.
void fail(std::string_view message, uint32_t code, const Where& where) {
  ioResult = code == 0 ? NotOpenCode : code;
  if (ioChecking) throw IoFailure{message, ioResult, placeOf(where)};
}

uint32_t lastError() { return static_cast<uint32_t>(errno); }

// Whether `f` is in `wanted`; else records the failure for an operation
// that is not allowed in the file's state.
bool require(const LineFile& f, FileState wanted, std::string_view notBound,
             const Where& where) {
  if (f.state == wanted) return true;
  if (f.state == FileState::NotBound) {
    fail(notBound, NotBoundCode, where);
  } else {
    fail(InOutError, NotOpenCode, where);
  }
  return false;
}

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
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p < end; ++p) {
    if (*p == CR || *p == LF || *p == CtrlZ) return p;
  }
  return nullptr;
}

// Reads the block that follows the present one; 0 or the system's error
// code. A read of 0 bytes before the data end means the file has shrunk:
// the data ends there.
uint32_t readNextBlock(LineFile& f) {
  f.blockStart += f.blockLength;
  f.blockLength = 0;
  f.scanStart = UINT64_MAX;
  const uint64_t want = std::min<uint64_t>(f.block.size(), f.dataEnd - f.blockStart);
  if (want == 0) return 0;
  ssize_t n;
  do {
    n = Files.read(f.fd, f.block.data(), want);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return lastError();
  f.blockLength = static_cast<uint64_t>(n);
  if (n == 0) f.dataEnd = f.blockStart;
  return 0;
}

// Makes the byte at the position available; false at the data end.
bool fetch(LineFile& f, const Where& where) {
  if (f.position < f.blockStart + f.blockLength) return true;
  if (f.position >= f.dataEnd) return false;
  if (const uint32_t code = readNextBlock(f); code != 0) {
    fail(InOutError, code, where);
    return false;
  }
  return f.blockLength > 0;
}

// Passes over the rest of the present line and its line end: CR LF, CR or
// LF. Stops in front of a Ctrl-Z and sets the end mark. Tells whether any
// character of the line was passed over in front of its line end.
bool skipRestOfLine(LineFile& f, const Where& where) {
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

// The bytes up to 26 (Ctrl-Z) among the 64 at `p`, as a mask with bit i for
// byte i. CR, LF and Ctrl-Z are among them, found with one comparison per 16
// bytes instead of three; the others (a tab, a byte 0) are rare in a
// configuration and are told apart afterwards.
uint64_t findControls64(const char* p) {
#if defined(__SSE2__)
  const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
  uint64_t mask = 0;
  for (size_t i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    // A byte minus 26, floored at 0, is 0 exactly for the bytes up to 26.
    const __m128i low = _mm_cmpeq_epi8(_mm_subs_epu8(v, ctrlZ), _mm_setzero_si128());
    mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(low))) << (16 * i);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) {
    if (static_cast<unsigned char>(p[i]) <= CtrlZ) mask |= uint64_t{1} << i;
  }
  return mask;
#endif
}

bool isLineStop(char c) { return c == CR || c == LF || c == CtrlZ; }

// The file offset of the first CR, LF or Ctrl-Z from the position on,
// looked for in steps of 64 bytes from where the latest search left off.
// UINT64_MAX when the search would reach the end of the block.
uint64_t findNextStop(LineFile& f) {
  const uint64_t blockEnd = f.blockStart + f.blockLength;
  uint64_t start = f.scanStart;
  uint64_t mask = f.scanMask;
  if (start > f.position || f.position - start >= 64) {
    start = f.position;
    if (start + 64 > blockEnd) return UINT64_MAX;
    mask = findControls64(f.block.data() + (start - f.blockStart));
  }
  // Bytes in front of the position belong to lines already read.
  uint64_t candidates = mask & (~uint64_t{0} << (f.position - start));
  for (;;) {
    for (; candidates != 0; candidates &= candidates - 1) {
      const uint64_t at = start + static_cast<uint64_t>(__builtin_ctzll(candidates));
      if (isLineStop(f.block[at - f.blockStart])) {
        f.scanStart = start;
        f.scanMask = mask;
        return at;
      }
    }
    start += 64;
    if (start + 64 > blockEnd) return UINT64_MAX;
    mask = candidates = findControls64(f.block.data() + (start - f.blockStart));
  }
}

// Reads the next line when the line, its line end and the byte after it all
// lie in the present block, and no Ctrl-Z stands among the characters that
// the value takes: the common case, which needs no fetch and no state table.
// False, with the position and the end mark unchanged, in every other case;
// the general reading then takes the line.
bool takeLineInBlock(LineFile& f, BoundedString& dest) {
  const uint64_t stopAt = findNextStop(f);
  if (stopAt == UINT64_MAX) return false;
  const size_t offset = static_cast<size_t>(f.position - f.blockStart);
  const char* p = f.block.data() + offset;
  const char* stop = f.block.data() + (stopAt - f.blockStart);
  const size_t available = f.blockLength - offset;
  const size_t capacity = static_cast<size_t>(dest.capacity);
  const size_t lineLength = static_cast<size_t>(stop - p);

  // A line longer than the value gives its first `capacity` characters (none
  // of them a stop), and the rest is passed over up to its line end, or up
  // to a Ctrl-Z, which is not passed over and sets the end mark.
  const size_t taken = std::min(lineLength, capacity);
  if (*stop == CtrlZ && lineLength <= capacity) return false;
  // A short value is copied as one fixed-size piece, which may take bytes
  // after the line along; they lie beyond the value's length.
  if (taken <= 128 && offset + 128 <= f.block.size()) {
    std::memcpy(dest.chars, p, 128);
  } else {
    std::memcpy(dest.chars, p, taken);
  }
  if (*stop == CtrlZ) {
    dest.len = static_cast<int>(taken);
    f.position = stopAt;
    f.endMark = true;
    f.lineCut = lineLength > capacity;
    return true;
  }
  size_t next = lineLength + 1;
  if (*stop == CR && next < available && p[next] == LF) ++next;
  // The byte after the line end decides the end mark.
  if (next >= available) return false;
  dest.len = static_cast<int>(taken);
  f.position += next;
  f.endMark = p[next] == CtrlZ;
  f.lineCut = lineLength > capacity;
  return true;
}

// Passes the write buffer to the file; false with errno set on failure.
bool passPending(LineFile& f) {
  size_t done = 0;
  while (done < f.pending.size()) {
    const ssize_t n = Files.write(f.fd, f.pending.data() + done, f.pending.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write that moves nothing would be asked again for ever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  f.pending.clear();
  return true;
}

void append(LineFile& f, std::string_view text, const Where& where) {
  if (!require(f, FileState::Writing, InOutError, where)) return;
  if (text.empty()) return;
  f.pending.insert(f.pending.end(), text.begin(), text.end());
  const uint64_t before = f.written;
  f.written += text.size();
  if (f.written / WriteChunkSize != before / WriteChunkSize && !passPending(f)) {
    fail(InOutError, lastError(), where);
  }
}

// Closes an open file before it is opened again; a failure is ignored.
void closeQuietly(LineFile& f, const Where& where) {
  if (f.state != FileState::Reading && f.state != FileState::Writing) return;
  const bool checking = ioChecking;
  ioChecking = false;
  close(f, where);
  ioChecking = checking;
  if (f.state != FileState::Closed) {
    // The buffer could not be passed on; drop it and let the file go.
    Files.close(f.fd);
    f.fd = -1;
    f.state = FileState::Closed;
  }
}

// The file name as a C string for the system.
struct PathText {
  char chars[MaxCapacity + 1];
};

PathText pathOf(const LineFile& f) {
  PathText p;
  std::memcpy(p.chars, f.fileName.chars, static_cast<size_t>(f.fileName.len));
  p.chars[f.fileName.len] = '\0';
  return p;
}

}  // namespace

uint32_t placeOf(const Where& where) {
  std::string_view file = where.file_name();
  file = file.substr(file.find_last_of('/') + 1);
  uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : file) {
    // cppcheck-suppress useStlAlgorithm ; the hash reads plainest as a loop
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return ((hash ^ (hash >> 16)) << 16) | (where.line() & 0xFFFFu);
}

void bindPath(LineFile& f, std::string_view path) {
  assign(f.fileName, path);
  f.state = FileState::Closed;
  f.fd = -1;
}

void openForReading(LineFile& f, const Where& where) {
  if (f.state == FileState::NotBound) return fail(InvalidFileName, NotBoundCode, where);
  closeQuietly(f, where);

  // Read access only. O_NONBLOCK keeps a FIFO without a writer from
  // holding up the open; such a file is then refused as not regular.
  const PathText path = pathOf(f);
  const int fd = Files.open(path.chars, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return fail(FileNotFound, lastError(), where);

  bool isRegular = false;
  const off_t size = Files.size(fd, &isRegular);
  if (size >= 0 && !isRegular) {
    Files.close(fd);
    return fail(FileNotFound, ENOENT, where);
  }
  if (size < 0) {
    const uint32_t code = lastError();
    Files.close(fd);
    return fail(InOutError, code, where);
  }

  f.fd = fd;
  f.state = FileState::Reading;
  if (f.block.size() != ReadBlockSize) f.block.assign(ReadBlockSize, 0);
  f.blockStart = 0;
  f.blockLength = 0;
  f.position = 0;
  f.dataEnd = static_cast<uint64_t>(size);
  f.endMark = false;
  if (const uint32_t code = readNextBlock(f); code != 0) {
    Files.close(fd);
    f.fd = -1;
    f.state = FileState::Closed;
    return fail(InOutError, code, where);
  }
  ioResult = 0;
}

void create(LineFile& f, const Where& where) {
  if (f.state == FileState::NotBound) return fail(InvalidFileName, NotBoundCode, where);
  closeQuietly(f, where);

  const PathText path = pathOf(f);
  const int fd = Files.open(path.chars, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(FileNotFound, lastError(), where);
  f.fd = fd;
  f.state = FileState::Writing;
  f.pending.clear();
  f.pending.reserve(WriteChunkSize + MaxCapacity);
  f.written = 0;
  ioResult = 0;
}

bool atEndOfUnreadable(const LineFile& f, const Where& where) {
  require(f, FileState::Reading, InvalidFileName, where);
  return true;
}

namespace {

// readLine for every case: byte by byte through fetch and the state table.
// Kept out of line, so that the common case in readLine stays small.
[[gnu::noinline]] void readLineGenerally(LineFile& f, BoundedString& dest, const Where& where) {
  dest.len = 0;
  f.lineCut = false;
  if (!require(f, FileState::Reading, InvalidFileName, where)) return;
  f.endMark = false;

  // Take the line's characters, at most the destination's capacity.
  bool stopped = false;
  while (dest.len < dest.capacity && fetch(f, where)) {
    const char* p = f.block.data() + (f.position - f.blockStart);
    const uint64_t available = f.blockStart + f.blockLength - f.position;
    const size_t n = std::min<uint64_t>(available, static_cast<uint64_t>(dest.capacity - dest.len));
    const char* stop = findLineStop(p, n);
    const size_t taken = stop != nullptr ? static_cast<size_t>(stop - p) : n;
    std::memcpy(dest.chars + dest.len, p, taken);
    dest.len += static_cast<int>(taken);
    f.position += taken;
    if (stop == nullptr) continue;
    stopped = true;
    if (*stop == CtrlZ) {
      // A Ctrl-Z inside a line ends its value and is passed over; on its
      // own it is the value.
      f.position += 1;
      if (dest.len == 0) {
        dest.chars[0] = CtrlZ;
        dest.len = 1;
      }
    }
    break;
  }

  f.endMark = false;
  // Characters passed over after a full value are the rest of a long line;
  // after a Ctrl-Z inside the line they are not.
  const bool skipped = skipRestOfLine(f, where);
  f.lineCut = !stopped && dest.len == dest.capacity && skipped;
}

}  // namespace

void readLine(LineFile& f, BoundedString& dest, const Where& where) {
  if (f.state == FileState::Reading && takeLineInBlock(f, dest)) return;
  readLineGenerally(f, dest, where);
}

void write(LineFile& f, std::string_view text, const Where& where) {
  append(f, text, where);
}

void writeLineEnd(LineFile& f, const Where& where) {
  append(f, f.lineEnd == LineEnd::Lf ? "\n" : "\r\n", where);
}

void close(LineFile& f, const Where& where) {
  if (f.state != FileState::Reading && f.state != FileState::Writing) {
    return fail(f.state == FileState::NotBound ? InvalidFileName : InOutError,
                f.state == FileState::NotBound ? NotBoundCode : NotOpenCode, where);
  }
  if (f.state == FileState::Writing && !passPending(f)) {
    return fail(InOutError, lastError(), where);
  }
  const int fd = f.fd;
  f.fd = -1;
  f.state = FileState::Closed;
  if (Files.close(fd) != 0) fail(InOutError, lastError(), where);
}

void flushToDisk(LineFile& f, const Where& where) {
  if (!require(f, FileState::Writing, InOutError, where)) return;
  if (!passPending(f) || Files.fsync(f.fd) != 0) fail(InOutError, lastError(), where);
}
