// The old control file, the one a run replaces: its area blocks as the host
// reads them, so that a nightly run keeps each area's name and the
// statements a sysop added by hand, and can tell what it changed. Read in
// the host's block syntax as this program writes it, and tolerant of what a
// sysop adds: a line it cannot place never stops the run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "seams/status.h"

namespace tarvolin {

/// The values of an area block that this program writes, in the order of
/// its lines; each compared without the blanks after it.
enum class BlockValue { Acs, Desc, Path, Origin, Tag, Style };
inline constexpr int BlockValueCount = 6;

/// The name of a block value's statement, as changes name it: "Desc".
std::string_view nameOf(BlockValue value);

/// The statement of `value` when `line` is one: its first word, capitals
/// ignored.
bool isBlockValueLine(std::string_view line, BlockValue& value, std::string_view& rest);

/// A hash of a value, the blanks and tabs after it left out; another for a
/// value that has no line (an area without an Origin line).
uint64_t valueHash(std::string_view value);
inline constexpr uint64_t NoValueLine = 0;

/// One area block of the old control file.
struct OldArea {
  /// The word after MsgArea, and the letter of the division it stands in
  /// (empty outside a division).
  std::string name;
  std::string division;
  /// The Tag value, without the blanks after it; empty without a Tag line.
  std::string tag;
  /// valueHash of each value's line; NoValueLine without one.
  uint64_t values[BlockValueCount] = {};
  /// The block's lines that this program does not write ("HiBit",
  /// "Renum Max 500", ...), as they stand, in their order.
  std::vector<std::string> handLines;
  /// Set when an area of the configuration continues this block.
  bool taken = false;
};

/// The old control file's blocks, and how to find them.
struct OldControlFile {
  /// In the order of the file. A deque, so that a block never moves once
  /// read: a million of them are not copied again and again as they grow.
  std::deque<OldArea> areas;
  /// The first block of each tag, by the tag's key (tagKey).
  std::unordered_map<uint64_t, uint32_t> byTag;
  /// The highest number of the names of each division's blocks (a name is
  /// the division's letter and a number).
  std::unordered_map<std::string, int64_t> highest;
  /// Lines outside blocks that this program does not write: an Include, a
  /// comment, a statement.
  uint64_t outsideLines = 0;
};

/// The key by which tags are compared: the run's keyed hash of the tag with
/// capitals ignored and the blanks after it left out. Two different tags
/// share one with a chance of about n*n / 2^65 for n tags, and no file can
/// be written with two that do.
uint64_t tagKey(std::string_view tag);

/// Reads `n` bytes at most at `offset` of the old control file into
/// `buffer`; `got` 0 at its end.
using ReadAt = std::function<Status(uint64_t offset, char* buffer, size_t n, size_t& got)>;

/// Reads the old control file through `read` into `old`. A failing read, or
/// a file larger than MaxFileSize, throws IoFailure.
void readOldControlFile(const ReadAt& read, OldControlFile& old);

/// Hands `keep` every line of the old control file that the new one does
/// not hold: the blocks that no area took, and the lines outside blocks
/// that this program does not write; each line without its line end. A
/// failing read throws IoFailure.
void eachDroppedLine(const ReadAt& read, const OldControlFile& old,
                     const std::function<void(std::string_view line)>& keep);

}  // namespace tarvolin
