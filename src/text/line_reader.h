// The line reader: a text file read line by line into bounded values. Lines
// end with CR LF, CR or LF; a Ctrl-Z ends the text. The file is fetched in
// large blocks, and line ends are found with a vector scan.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "text/bounded_string.h"
#include "text/control_marks.h"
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
  /// The CR, LF and Ctrl-Z bytes of the block: bit i of marks[w] for byte
  /// 64 * w + i (markings of the bytes past the block's length mean
  /// nothing). Marked MarkedAtOnce words at a time as lines need them, so
  /// that a pass that moves on to a few lines of each block marks little
  /// more than those; bit c of `marked` is set once those of run c are.
  std::vector<uint64_t> marks;
  std::vector<uint64_t> marked;
  /// The way of marking of this processor (controlMarking).
  MarkControls mark = nullptr;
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

/// Words of the block marked at once, when a line needs them.
inline constexpr size_t MarkedAtOnce = 16;

/// Marks the run of MarkedAtOnce words of the block that holds word `word`.
void markRunOf(LineReader& f, size_t word);

/// The marks of word `word` of the block, marked first if need be.
inline uint64_t marksOf(LineReader& f, size_t word) {
  const size_t wordRun = word / MarkedAtOnce;
  if ((f.marked[wordRun / 64] >> (wordRun % 64) & 1) == 0) markRunOf(f, word);
  return f.marks[word];
}

/// A line as it stands in the reader's block: its first characters, at most
/// the capacity asked for, and whether the line held more.
struct BlockLine {
  std::string_view text;
  bool cut = false;
};

/// Hands `take(text, lineNumber, cut)` the next lines, each as readLineView
/// would take it, for as long as the next line lies whole in the block with
/// its line end and the byte after it, and holds no Ctrl-Z, and `take`
/// returns true: the passes that look at every line of a large
/// configuration take most of them so. Gives how many it took: 0 when the
/// next line is no such line, which readLineView then takes. The reader
/// stands after each line as `take` is handed it, with its number, cut and
/// end mark; the text holds until the next read.
///
/// The places of the line ends are gathered from the block's marks eight
/// 64-byte words at a time, each word's first four written whether it has
/// them or not, and then taken in order: a line costs no branch on where
/// its end happened to fall. Marks past the block's length and in front of
/// the next line do not count.
template <typename Take>
size_t takeBlockLinesWith(LineReader& f, size_t capacity, Take&& take) {
  if (!isOpen(f) || f.endMark || f.position < f.blockStart) return 0;
  const char* block = f.block.data();
  const auto blockLength = static_cast<size_t>(f.blockLength);
  auto start = static_cast<size_t>(f.position - f.blockStart);
  if (start >= blockLength) return 0;
  constexpr size_t Words = 8;
  uint32_t stops[Words * 64 + 4];
  size_t word = start & ~size_t{63};
  size_t taken = 0;
  static_assert(MarkedAtOnce % Words == 0);
  while (word < blockLength) {
    size_t count = 0;
    // The eight words lie in at most two runs of marks.
    (void)marksOf(f, word / 64);
    (void)marksOf(f, std::min(word / 64 + Words - 1, (blockLength - 1) / 64));
    for (size_t w = 0; w < Words && word < blockLength; ++w, word += 64) {
      uint64_t mask = f.marks[word / 64];
      if (blockLength - word < 64) mask &= (uint64_t{1} << (blockLength - word)) - 1;
      if (start > word) mask &= start - word >= 64 ? 0 : ~uint64_t{0} << (start - word);
      // Counted as they are taken: a popcount instruction is not on every
      // processor the program is built for.
      for (int i = 0; i < 4; ++i, mask &= mask - 1) {
        stops[count] = static_cast<uint32_t>(word + static_cast<size_t>(std::countr_zero(mask)));
        count += mask != 0 ? 1 : 0;
      }
      for (; mask != 0; mask &= mask - 1) {
        stops[count++] = static_cast<uint32_t>(word + static_cast<size_t>(std::countr_zero(mask)));
      }
    }
    for (size_t i = 0; i < count; ++i) {
      const size_t stop = stops[i];
      // The LF of a CR LF line end, passed over with its CR.
      if (stop < start) continue;
      if (block[stop] == CtrlZ) return taken;
      size_t next = stop + 1;
      if (block[stop] == CR && next < blockLength && block[next] == LF) ++next;
      // The byte after the line end decides the end mark.
      if (next >= blockLength) return taken;
      const size_t lineLength = stop - start;
      const bool cut = lineLength > capacity;
      const std::string_view line(block + start, cut ? capacity : lineLength);
      start = next;
      f.position = f.blockStart + next;
      f.lineNumber += 1;
      f.lineCut = cut;
      f.endMark = block[next] == CtrlZ;
      taken += 1;
      if (!take(line, f.lineNumber, cut) || f.endMark) return taken;
    }
  }
  return taken;
}

/// takeBlockLines into `lines`, at most `max` of them.
size_t takeBlockLines(LineReader& f, size_t capacity, BlockLine* lines, size_t max);

/// Hands every line left, in order, to `take(text, lineNumber, cut)`, a
/// block's lines at a time where they can be. A text holds only until
/// `take` returns. A failure is placed at the caller's line, so that it
/// tells which pass failed.
template <typename Take>
void forEachLine(LineReader& f, char* chars, size_t capacity, Take&& take,
                 const Where& where = Where::current()) {
  const auto goOn = [&take](std::string_view text, uint64_t number, bool cut) {
    take(text, number, cut);
    return true;
  };
  while (!atEnd(f, where)) {
    if (takeBlockLinesWith(f, capacity, goOn) == 0) {
      const std::string_view line = readLineView(f, chars, capacity, where);
      take(line, f.lineNumber, f.lineCut);
    }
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
