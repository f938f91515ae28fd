// The old control file, the one a run replaces: its area blocks as the host
// reads them, so that a nightly run keeps each area's name and the
// statements a sysop added by hand, and can tell what it changed. Read in
// the host's block syntax as this program writes it, and tolerant of what a
// sysop adds: a line it cannot place never stops the run.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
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

/// The texts of the old file's blocks, their names and tags, kept in large
/// pieces that never move once written: a block holds views of its texts,
/// not strings of its own, and the texts of a million blocks are a few
/// hundred allocations. Moved with the pieces, never copied.
struct KeptTexts {
  std::vector<std::unique_ptr<char[]>> pieces;
  /// Where the piece being filled has room, and how much.
  char* room = nullptr;
  size_t roomLeft = 0;
};

/// A copy of `text` in `texts`, valid as long as they are.
std::string_view keepText(KeptTexts& texts, std::string_view text);

/// A division of the old control file, one for each word after
/// MsgDivisionBegin (and one for the blocks outside divisions).
struct OldDivision {
  /// The highest number of the names of its blocks (a name is the
  /// division's letter and a number); 0 without one.
  int64_t highest = 0;
};

/// One area block of the old control file.
struct OldArea {
  /// The word after MsgArea, in the file's texts.
  std::string_view name;
  /// The Tag value, without the blanks after it, in the file's texts; empty
  /// without a Tag line.
  std::string_view tag;
  /// tagKey of `tag`, when it is not empty.
  uint64_t tagKey = 0;
  /// valueHash of each value's line; NoValueLine without one.
  uint64_t values[BlockValueCount] = {};
  /// The division the block stands in: blocks of the same division (the
  /// same letter) share one.
  const OldDivision* division = nullptr;
  /// The block's lines that this program does not write ("HiBit",
  /// "Renum Max 500", ...): 0 without any, else their place in the file's
  /// handLines plus one.
  uint32_t handLines = 0;
  /// The next block with the same tag key (a division whose letter stands
  /// twice holds the same areas): its place in `areas` plus one; 0 for none.
  uint32_t nextOfTag = 0;
  /// Whether no block before this one has its tag key, so that a search
  /// for the key finds this block.
  bool firstOfTag = false;
  /// Set when an area of the configuration continues this block.
  bool taken = false;
};

/// The old control file's blocks, and how to find them.
struct OldControlFile {
  /// In the order of the file. A deque, so that a block never moves once
  /// read: a million of them are not copied again and again as they grow.
  std::deque<OldArea> areas;
  /// The blocks' names and tags.
  KeptTexts texts;
  /// The divisions, by their letters ("" for the blocks outside
  /// divisions). A map's values never move, so blocks point at them.
  std::unordered_map<std::string, OldDivision> divisions;
  /// The lines of each block that this program does not write, as they
  /// stand, in their order; only for blocks with any.
  std::deque<std::vector<std::string>> handLines;
  /// The first block of each tag key (firstOfTag), as an open table: each
  /// slot 0 (free) or the key's high 32 bits above the block's place in
  /// `areas` plus one; a key's search begins at the slot of its low bits and
  /// goes on to the next slot until it meets the key or a free one. The high
  /// bits pass over a slot of another key without a look at its block. At
  /// most half full, so that a search ends after a slot or two.
  std::vector<uint64_t> byTag;
  /// Lines outside blocks that this program does not write: an Include, a
  /// comment, a statement.
  uint64_t outsideLines = 0;
};

/// The key by which tags are compared: the run's keyed hash of the tag with
/// capitals ignored and the blanks after it left out. Two different tags
/// share one with a chance of about n*n / 2^65 for n tags, and no file can
/// be written with two that do.
uint64_t tagKey(std::string_view tag);

/// Whether `a` and `b` are one tag as tagKey takes them: the same but for
/// capitals and the blanks after them; what has the same tag has the same
/// key.
bool sameTag(std::string_view a, std::string_view b);

/// The place in `old.areas` of the first block whose tag has `key`;
/// NoOldArea when no block has.
inline constexpr size_t NoOldArea = static_cast<size_t>(-1);
size_t firstBlockOfTag(const OldControlFile& old, uint64_t key);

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
