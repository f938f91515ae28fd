// The line reader: a text file read line by line into bounded values. Lines
// end with CR LF, CR or LF; a Ctrl-Z ends the text. The file is fetched in
// large blocks, and line ends are found with a vector scan.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "text/bounded_string.h"
#include "seams/file_system.h"
#include "text/io_failure.h"
#include "text/keyed_hash.h"

namespace tarvolin {

/// Bytes read from the file at a time.
inline constexpr size_t ReadBlockSize = size_t{256} * 1024;

/// The largest file that is read: a configuration of the largest node is a
/// few megabytes, and a larger file (a sparse one, say) would keep each pass
/// reading for hours.
inline constexpr uint64_t MaxFileSize = uint64_t{1} << 30;

struct LineReader {
  /// The open file; null while the reader is closed.
  std::unique_ptr<File> file;
  /// The file's stamp when it was opened. Every later pass over it must
  /// find it the same.
  FileStamp opened;

  // `block` holds the bytes of the file from offset `blockStart` on;
  // `position` is the next byte a line is taken from. Reading never goes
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
  /// The CR, LF and Ctrl-Z bytes of the block, marked as each block is
  /// read: bit i of marks[w] for byte 64 * w + i (markings of the bytes past
  /// the block's length mean nothing).
  std::vector<uint64_t> marks;
  /// Lines taken since the latest start at the first line; the first line
  /// is number 1.
  uint64_t lineNumber = 0;
  /// The bytes read from the file since the latest start at the first line,
  /// hashed; and the hash of the first pass that read the text to its end,
  /// which every later such pass must match.
  StreamHash readHash;
  uint64_t firstPassHash = 0;
  bool firstPassDone = false;
};

/// Opens the regular file at `path` for reading at its first line, notes its
/// stamp, and reads its first block. A reader that is open is closed first.
/// A file larger than MaxFileSize is refused (TooLarge) and left closed.
/// Gives the failure, which its caller reports.
Status openForReading(LineReader& f, FileSystem& files, std::string_view path);

/// openForReading on behalf of `reader` (FileSystem::openForReadingAs).
Status openForReadingAs(LineReader& f, FileSystem& files, std::string_view path,
                        const FileOwner& reader);

/// Throws when the open file's stamp (size, modification time, change time)
/// differs from what it was at the opening, or when the pass that has just
/// read the text to its end read other bytes than the first pass that did
/// (an edit that keeps every time, as one through a shared mapping): an I/O
/// error of the kind Changed.
/// Any other failure throws an I/O error with the system's code.
void checkUnchanged(LineReader& f, const Where& where = Where::current());

/// Starts reading the open file again at its first line, once checkUnchanged
/// has found it as it was: every pass reads the same file, never a file
/// opened by name again. A failure throws, as checkUnchanged does; a reader
/// that is not open throws an I/O error.
void readAgain(LineReader& f, const Where& where = Where::current());

inline bool isOpen(const LineReader& reader) { return reader.file != nullptr; }

/// atEnd on a reader that is not open: throws.
[[noreturn]] void atEndOfUnopened(const Where& where);

/// Whether no line is left: the end mark is set or the position has reached
/// the data end. Inline, since the passes ask it once per line.
inline bool atEnd(const LineReader& reader, const Where& where = Where::current()) {
  if (!isOpen(reader)) atEndOfUnopened(where);
  return reader.endMark || reader.position >= reader.dataEnd;
}

/// Takes the next line into `dest`, at most its capacity of characters, and
/// moves to the start of the following line.
void readLine(LineReader& f, BoundedString& dest, const Where& where = Where::current());

/// readLine for lines longer than a bounded value holds: takes at most
/// `capacity` characters of the next line into the caller's `chars`, which
/// holds at least that many, and returns how many it took. `lineCut` tells,
/// as after readLine, whether the line held more.
size_t readLineInto(LineReader& f, char* chars, size_t capacity,
                    const Where& where = Where::current());

/// readLineInto without a copy where it can: the line's characters as they
/// stand in the reader's block, or, for a line that does not lie whole in
/// the block, as copied into `chars`. The view holds until the next read.
std::string_view readLineView(LineReader& f, char* chars, size_t capacity,
                              const Where& where = Where::current());

/// A line as it stands in the reader's block: its first characters, at most
/// the capacity asked for, and whether the line held more.
struct BlockLine {
  std::string_view text;
  bool cut = false;
};

/// Takes up to `max` lines into `lines` at once, each as readLineView would
/// take it, for as long as the next line lies whole in the block with its
/// line end and the byte after it, and holds no Ctrl-Z: the passes that
/// look at every line of a large configuration take most of them so, a
/// block at a time. Gives how many it took: 0 when the next line is no such
/// line, which readLineView then takes. Afterwards `lineNumber`, `lineCut`
/// and the end mark are those of the last line taken. The views hold until
/// the next read.
size_t takeBlockLines(LineReader& f, size_t capacity, BlockLine* lines, size_t max);

/// Lines of a reader taken from its block at once by takeBlockLines, and
/// the next of them to hand out. Empty at the start of a pass.
struct LineBatch {
  BlockLine lines[128];
  uint64_t firstNumber = 0;
  size_t count = 0;
  size_t next = 0;
};

/// A line handed out of a batch: its text, its number and whether it was
/// cut.
struct BatchedLine {
  std::string_view text;
  uint64_t number = 0;
  bool cut = false;
};

/// Whether no line is left to take through `batch`.
inline bool atEnd(const LineReader& reader, const LineBatch& batch,
                  const Where& where = Where::current()) {
  return batch.next == batch.count && atEnd(reader, where);
}

/// The next line, as readLineView takes it into `chars` (which holds
/// `capacity` characters): from `batch`, which is filled again from the
/// block once it is used up, or, where the block's lines cannot be taken
/// so, by readLineView itself. The text holds until the reader reads again.
/// A failure is placed at the caller's line, as readLineView places it.
inline BatchedLine nextLine(LineReader& f, LineBatch& batch, char* chars, size_t capacity,
                            const Where& where = Where::current()) {
  if (batch.next == batch.count) {
    batch.next = 0;
    batch.count = takeBlockLines(f, capacity, batch.lines, std::size(batch.lines));
    if (batch.count == 0) {
      const std::string_view line = readLineView(f, chars, capacity, where);
      return {line, f.lineNumber, f.lineCut};
    }
    batch.firstNumber = f.lineNumber + 1 - batch.count;
  }
  const BlockLine& line = batch.lines[batch.next];
  const BatchedLine taken{line.text, batch.firstNumber + batch.next, line.cut};
  batch.next += 1;
  return taken;
}

/// Hands every line left, in order, to `take(text, lineNumber, cut)`,
/// through a batch. A text holds only until `take` returns. A failure is
/// placed at the caller's line, so that it tells which pass failed.
template <typename Take>
void forEachLine(LineReader& f, char* chars, size_t capacity, Take&& take,
                 const Where& where = Where::current()) {
  LineBatch batch;
  while (!atEnd(f, batch, where)) {
    const BatchedLine line = nextLine(f, batch, chars, capacity, where);
    take(line.text, line.number, line.cut);
  }
}

/// Where a pass stands in a file: the bytes it has read of it, the position
/// of its next line, the lines taken, and whether the text has ended.
struct ReadingPlace {
  uint64_t read = 0;
  uint64_t position = 0;
  uint64_t lineNumber = 0;
  bool endMark = false;
};

/// The place of the reader now.
inline ReadingPlace placeOf(const LineReader& f) {
  return {f.blockStart + f.blockLength, f.position, f.lineNumber, f.endMark};
}

/// Moves the reader on to a place that an earlier pass over the same file
/// stood at, passing over the lines in between unlooked at, and reading the
/// blocks up to it, and up to the bytes that pass had read: for a pass that
/// knows from an earlier one which lines it wants, and that ends where it
/// ended, so that the passes read the same bytes. A place in front of the
/// position throws, as a changed file does; reading fails as readLine does.
void moveTo(LineReader& f, const ReadingPlace& place, const Where& where = Where::current());

/// Closes the file.
void closeReader(LineReader& f, const Where& where = Where::current());

}  // namespace tarvolin
