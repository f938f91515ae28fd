// Line files: sequential text files bound to a path, read line by line into
// bounded values or written as pieces of text and line ends (CR LF, or LF).
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/bounded_string.h"

enum class FileState { NotBound, Closed, Reading, Writing };

/// The bytes that writeLineEnd writes: carriage return and line feed, or a
/// line feed alone.
enum class LineEnd { CrLf, Lf };

struct LineFile {
  BoundedString fileName = boundedString(255);
  FileState state = FileState::NotBound;
  int fd = -1;

  // Reading. `block` holds the bytes of the file from offset `blockStart`
  // on; `position` is the next byte a line is taken from. Reading never goes
  // past `dataEnd`, the size of the file when it was opened.
  std::vector<char> block;
  uint64_t blockStart = 0;
  uint64_t blockLength = 0;
  uint64_t position = 0;
  uint64_t dataEnd = 0;
  /// Set when the latest readLine stopped in front of a Ctrl-Z.
  bool endMark = false;
  /// Set when the latest readLine could not take the whole line: more
  /// characters stood before its line end (or Ctrl-Z, or the data end) than
  /// the value holds.
  bool lineCut = false;
  /// The 64 bytes of the block from file offset `scanStart` on have been
  /// looked at: bit i of `scanMask` is set when byte scanStart + i is 26
  /// (Ctrl-Z) or below. Lets the next line go on from there without looking
  /// at the same bytes again. Forgotten whenever a block is read.
  uint64_t scanStart = UINT64_MAX;
  uint64_t scanMask = 0;

  // Writing. `pending` holds what was written but not yet passed to the
  // file; `written` counts every byte written since create.
  std::vector<char> pending;
  uint64_t written = 0;
  /// What writeLineEnd writes. Neither bind nor create changes it.
  LineEnd lineEnd = LineEnd::CrLf;
};

/// Bytes read from the file at a time.
inline constexpr size_t ReadBlockSize = size_t{256} * 1024;

/// Written text reaches the file each time the bytes written since create
/// reach or pass a multiple of this size, and at close.
inline constexpr uint64_t WriteChunkSize = 32760;

inline constexpr std::string_view FileNotFound = "File not found (EFileNotFound)";
inline constexpr std::string_view InvalidFileName =
    "Invalid file name (EInvalidFileName)";
inline constexpr std::string_view InOutError = "Input/Output error (EInOutError)";

/// Result code of an operation on a file that is not open.
inline constexpr uint32_t NotOpenCode = 6;
/// Result code of an operation on a file that was never bound.
inline constexpr uint32_t NotBoundCode = 206;

/// A failed file operation while checking is on. `place` identifies the
/// line of the program that asked for the operation.
struct IoFailure {
  std::string_view message;
  uint32_t code;
  uint32_t place;
};

/// While on, a failing operation throws IoFailure; while off, it returns
/// normally and leaves its code in ioResult.
extern bool ioChecking;
/// The code of the latest failure; the opens set it to 0 when they succeed.
extern uint32_t ioResult;

/// The place in the program's source that asked for a file operation. The
/// compiler fills it in at the call, as std::source_location would; that
/// type is not offered by every compiler the program is built with.
struct Where {
  const char* fileName = "";
  unsigned lineNumber = 0;

  static constexpr Where current(const char* file = __builtin_FILE(),
                                 unsigned line = __builtin_LINE()) {
    return Where{file, line};
  }
  constexpr const char* file_name() const { return fileName; }
  constexpr unsigned line() const { return lineNumber; }
};

/// A number that names a place in the program's source, the same on every
/// build of the same source.
uint32_t placeOf(const Where& where);

/// Sets the path of `f`, which is then closed; nothing on disk is touched.
void bindPath(LineFile& f, std::string_view path);

/// bindPath under its usual name. A template, so that a call with a
/// standard string is never taken by std::bind through argument-dependent
/// lookup: this one is the more specialised.
template <class Path>
  requires std::convertible_to<Path, std::string_view>
void bind(LineFile& f, Path&& path) {
  bindPath(f, std::string_view(path));
}
void openForReading(LineFile& f, const Where& where = Where::current());
void create(LineFile& f, const Where& where = Where::current());
/// atEnd on a file that is not open for reading: records the failure and
/// gives true.
bool atEndOfUnreadable(const LineFile& f, const Where& where);
/// Whether no line is left: the end mark is set or the position has reached
/// the data end. Inline, since the passes ask it once per line.
inline bool atEnd(const LineFile& f, const Where& where = Where::current()) {
  if (f.state == FileState::Reading) return f.endMark || f.position >= f.dataEnd;
  return atEndOfUnreadable(f, where);
}
void readLine(LineFile& f, BoundedString& dest,
              const Where& where = Where::current());
void write(LineFile& f, std::string_view text,
           const Where& where = Where::current());
void writeLineEnd(LineFile& f, const Where& where = Where::current());
void close(LineFile& f, const Where& where = Where::current());

/// Passes the write buffer to the file and waits until the file's data is
/// on the disk.
void flushToDisk(LineFile& f, const Where& where = Where::current());
