// A plain line reader, written byte by byte straight from the rules of line
// reading, with none of the block and scanning work of the real one: the
// tests and the fuzz targets check what the real reader gives against it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ReferenceReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  /// Set when the latest line stopped in front of a Ctrl-Z.
  bool endMark = false;
  /// Set when the latest line held more characters, before its line end, a
  /// Ctrl-Z or the data end, than the value took.
  bool cut = false;
};

inline constexpr uint8_t RefCR = 13;     // carriage return
inline constexpr uint8_t RefLF = 10;     // line feed
inline constexpr uint8_t RefCtrlZ = 26;  // end mark of a text file

// The reference is the yardstick and not what is explored: its branches
// are left out of the coverage that steers the fuzzer, which also keeps it
// fast.
#if defined(__clang__)
#define REFERENCE_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define REFERENCE_UNTRACED
#endif

REFERENCE_UNTRACED inline bool referenceAtEnd(const ReferenceReader& r) {
  return r.endMark || r.position >= r.size;
}

/// Reads the next line into `value`, at most `capacity` characters of it,
/// and returns the number of characters.
REFERENCE_UNTRACED inline size_t referenceReadLine(ReferenceReader& r, size_t capacity,
                                                   char* value) {
  size_t taken = 0;
  r.endMark = false;
  r.cut = false;
  if (r.position >= r.size) return taken;

  // The line's characters: up to CR or LF (not taken), a Ctrl-Z (passed
  // over; the value itself when nothing came before it), the data end, or
  // the capacity.
  while (r.position < r.size) {
    const uint8_t b = r.data[r.position];
    if (b == RefCR || b == RefLF) break;
    if (b == RefCtrlZ) {
      r.position += 1;
      if (taken == 0) value[taken++] = static_cast<char>(RefCtrlZ);
      break;
    }
    value[taken++] = static_cast<char>(b);
    r.position += 1;
    if (taken == capacity) {
      r.cut = r.position < r.size && r.data[r.position] != RefCR && r.data[r.position] != RefLF &&
              r.data[r.position] != RefCtrlZ;
      break;
    }
  }

  // The rest of the line and its line end, by the state table.
  r.endMark = false;
  enum { InLine, AfterCR, AfterLF } state = InLine;
  while (r.position < r.size) {
    const uint8_t b = r.data[r.position];
    if (b == RefCtrlZ) {
      r.endMark = true;
      break;
    }
    if (state == InLine) {
      if (b == RefCR) state = AfterCR;
      if (b == RefLF) state = AfterLF;
    } else if (state == AfterCR && b == RefLF) {
      state = AfterLF;
    } else {
      break;
    }
    r.position += 1;
  }
  return taken;
}
