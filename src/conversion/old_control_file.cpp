// The old control file: its lines cut from large block reads, its blocks
// found by the host's keywords, and the lines the new file does not hold.
#include "conversion/old_control_file.h"

#include <charconv>
#include <memory>

#include "conversion/host_syntax.h"
#include "conversion/version.h"
#include "text/io_failure.h"
#include "text/keyed_hash.h"
#include "text/line_reader.h"
#include "text/text_view.h"

namespace tarvolin {

namespace {

// The statements of the values, in the order of BlockValue.
constexpr std::string_view ValueWords[BlockValueCount] = {"ACS",    "Desc", "Path",
                                                          "Origin", "Tag",  "Style"};

// How much of the old file one read asks for.
constexpr size_t BlockSize = 65536;

// How much one piece of the kept texts holds; a text longer than a quarter
// of it gets a piece of its own, so that little room is left unused.
constexpr size_t TextPieceSize = 65536;

// The longest line of an old control file: the host reads far shorter
// ones, and a longer line (a file that is no control file) would have to be
// held whole, however large.
constexpr size_t MaxLineLength = 65536;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The place of the first byte of `line` at or after `at` that is no blank or
// tab. Eight spaces at a time first: the host's block lines are indented
// and their values aligned by runs of spaces.
size_t pastBlanks(std::string_view line, size_t at) {
  constexpr uint64_t EightSpaces = 0x2020202020202020u;
  while (at + 8 <= line.size() && eightBytesAt(line.data() + at) == EightSpaces) at += 8;
  while (at < line.size() && isBlank(line[at])) ++at;
  return at;
}

std::string_view withoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The word of `line` at or after `at`, past blanks and tabs; `at` moves past
// it.
std::string_view wordAt(std::string_view line, size_t& at) {
  at = pastBlanks(line, at);
  const size_t start = at;
  while (at < line.size() && !isBlank(line[at])) ++at;
  return line.substr(start, at - start);
}

// A line of the old file longer than MaxLineLength stops the reading.
[[noreturn]] void throwLineTooLong() {
  throwIoFailure(InOutError,
                 failedWith(StatusKind::IoError, 0, "a line longer than 64 KiB: no control file"),
                 Where::current());
}

// Hands `take` each line of the file, without its LF and a CR before it.
// Throws IoFailure when a read fails or the file is larger than
// MaxFileSize. A template, so that the call for each of a few million lines
// is made directly.
template <typename Take>
void eachLine(const ReadAt& read, Take&& take) {
  const std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(BlockSize);
  std::string carried;
  uint64_t offset = 0;
  const auto lineOf = [](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  };
  for (;;) {
    size_t got = 0;
    if (const Status status = read(offset, block.get(), BlockSize, got); !status.ok()) {
      throwIoFailure(InOutError, status, Where::current());
    }
    if (got == 0) break;
    offset += got;
    if (offset > MaxFileSize) {
      throwIoFailure(InOutError, failedWith(StatusKind::TooLarge, 0, ""), Where::current());
    }
    std::string_view rest(block.get(), got);
    for (size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
      if (carried.empty()) {
        take(lineOf(rest.substr(0, end)));
      } else {
        if (carried.size() + end > MaxLineLength) throwLineTooLong();
        carried.append(rest.substr(0, end));
        take(lineOf(carried));
        carried.clear();
      }
      rest.remove_prefix(end + 1);
    }
    if (carried.size() + rest.size() > MaxLineLength) throwLineTooLong();
    carried.append(rest);
  }
  if (!carried.empty()) take(lineOf(carried));
}

// The statements that begin the lines of the host's block syntax.
enum class Statement { Other, AreaBegin, DivisionBegin, DivisionEnd, End, Value };

// The statement whose first word is `first`, capitals ignored; `value` gets
// the block value of a value statement. Told apart by the word's length
// and first letter, so that a line is compared with one word at most: most
// lines of a control file are a block's value lines.
Statement statementOf(std::string_view first, BlockValue& value) {
  if (first.empty()) return Statement::Other;
  const auto valueLine = [&](BlockValue candidate) {
    if (!sameIgnoringCapitals(first, ValueWords[static_cast<int>(candidate)])) {
      return Statement::Other;
    }
    value = candidate;
    return Statement::Value;
  };
  const auto statement = [&](std::string_view word, Statement named) {
    return sameIgnoringCapitals(first, word) ? named : Statement::Other;
  };
  const char letter = lowerCase(first[0]);
  switch (first.size()) {
    case 3:
      if (letter == 'a') return valueLine(BlockValue::Acs);
      if (letter == 't') return valueLine(BlockValue::Tag);
      if (letter == 'e') return statement("End", Statement::End);
      break;
    case 4:
      if (letter == 'd') return valueLine(BlockValue::Desc);
      if (letter == 'p') return valueLine(BlockValue::Path);
      break;
    case 5:
      if (letter == 's') return valueLine(BlockValue::Style);
      break;
    case 6:
      if (letter == 'o') return valueLine(BlockValue::Origin);
      break;
    case 7:
      if (letter == 'm') return statement("MsgArea", Statement::AreaBegin);
      break;
    case 14:
      if (letter == 'm') return statement("MsgDivisionEnd", Statement::DivisionEnd);
      break;
    case 16:
      if (letter == 'm') return statement("MsgDivisionBegin", Statement::DivisionBegin);
      break;
    default:
      break;
  }
  return Statement::Other;
}

// What a line of the old file is, in the host's block syntax.
enum class LineRole { Ours, Outside, DivisionBegin, DivisionEnd, AreaBegin, AreaEnd, InBlock };

// A line of the old file cut into what its role needs.
struct OldLine {
  LineRole role = LineRole::Ours;
  /// The first word; empty for a line of blanks.
  std::string_view first;
  /// The second word of a division or area line.
  std::string_view word;
  /// For a line in a block: whether it is a value statement, and which.
  bool isValue = false;
  BlockValue value{};
};

// `line` cut as an OldLine, `inBlock` telling whether a block is open.
OldLine cutLine(std::string_view line, bool inBlock) {
  OldLine cut;
  size_t at = 0;
  cut.first = wordAt(line, at);
  BlockValue value{};
  switch (statementOf(cut.first, value)) {
    case Statement::AreaBegin:
      cut.word = wordAt(line, at);
      cut.role = LineRole::AreaBegin;
      return cut;
    // A division line ends a block whose end line is missing: it is never
    // one of the block's own statements.
    case Statement::DivisionBegin:
      cut.word = wordAt(line, at);
      cut.role = LineRole::DivisionBegin;
      return cut;
    case Statement::DivisionEnd:
      cut.role = LineRole::DivisionEnd;
      return cut;
    case Statement::End:
      if (inBlock && sameIgnoringCapitals(wordAt(line, at), "MsgArea")) {
        cut.role = LineRole::AreaEnd;
        return cut;
      }
      break;
    case Statement::Value:
      cut.isValue = true;
      cut.value = value;
      break;
    case Statement::Other:
      break;
  }
  if (inBlock) {
    cut.role = LineRole::InBlock;
    return cut;
  }
  // The header line of any version of this program.
  const std::string_view header = HeaderComment.substr(0, HeaderComment.rfind(' ') + 1);
  cut.role = cut.first.empty() || line.starts_with(header) ? LineRole::Ours : LineRole::Outside;
  return cut;
}

// What follows `first`, the first word of `line`, past blanks and tabs.
std::string_view valueAfter(std::string_view line, std::string_view first) {
  return line.substr(
      pastBlanks(line, static_cast<size_t>(first.data() + first.size() - line.data())));
}

// A slot of `old.byTag` holds the high half of a key above the block's
// place plus one.
constexpr uint64_t PlaceBits = 0xffffffffu;

// Enters the first block of each tag key in the table of `old.byTag`, and
// chains the blocks of each key by nextOfTag.
void indexTags(OldControlFile& old) {
  // Sized by the blocks, tagged or not: nearly every block has a tag, and
  // they are not counted first.
  if (old.areas.empty()) return;
  size_t slots = 16;
  while (slots < 2 * old.areas.size()) slots *= 2;
  const size_t mask = slots - 1;
  old.byTag.assign(slots, 0);
  // The last block of each key so far, by the place of the key's first
  // block; 0 while the first is the last. Made at the first tag that
  // stands twice: most files have none.
  std::vector<uint32_t> lastOfTag;
  // The slot of a block some blocks ahead is fetched early, so that the
  // table's cache misses overlap instead of each waiting for the one
  // before.
  constexpr size_t Ahead = 16;
  auto ahead = old.areas.begin();
  for (size_t i = 0; i < Ahead && ahead != old.areas.end(); ++i) ++ahead;
  // A block line takes 8 bytes at least and the file at most MaxFileSize,
  // so a block's place plus one fits the low half of a slot.
  uint32_t place = 0;
  for (OldArea& area : old.areas) {
    if (ahead != old.areas.end()) {
      if (!ahead->tag.empty()) __builtin_prefetch(&old.byTag[ahead->tagKey & mask]);
      ++ahead;
    }
    place += 1;
    if (area.tag.empty()) continue;
    const uint64_t high = area.tagKey & ~PlaceBits;
    size_t slot = area.tagKey & mask;
    // The high half of the key tells nearly every other key apart without
    // a look at its block.
    for (; old.byTag[slot] != 0; slot = (slot + 1) & mask) {
      const uint64_t held = old.byTag[slot];
      if ((held & ~PlaceBits) == high && old.areas[(held & PlaceBits) - 1].tagKey == area.tagKey) {
        break;
      }
    }
    if (old.byTag[slot] == 0) {
      old.byTag[slot] = high | place;
      area.firstOfTag = true;
      continue;
    }
    const uint32_t first = static_cast<uint32_t>(old.byTag[slot] & PlaceBits);
    if (lastOfTag.empty()) lastOfTag.assign(old.areas.size(), 0);
    uint32_t& last = lastOfTag[first - 1];
    old.areas[(last == 0 ? first : last) - 1].nextOfTag = place;
    last = place;
  }
}

// The number of an area named `name` in the division of `letter`: the
// letter, then digits; -1 for any other name.
int64_t numberOf(std::string_view name, std::string_view letter) {
  if (letter.empty() || !name.starts_with(letter) || name.size() == letter.size()) return -1;
  const std::string_view digits = name.substr(letter.size());
  int64_t number = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size() || digits[0] == '-') return -1;
  return number;
}

}  // namespace

std::string_view nameOf(BlockValue value) { return ValueWords[static_cast<int>(value)]; }

bool isBlockValueLine(std::string_view line, BlockValue& value, std::string_view& rest) {
  size_t at = 0;
  const std::string_view first = wordAt(line, at);
  if (statementOf(first, value) != Statement::Value) return false;
  rest = valueAfter(line, first);
  return true;
}

uint64_t valueHash(std::string_view value) {
  const uint64_t hash = textHash(withoutTrailingBlanks(value));
  return hash == NoValueLine ? 1 : hash;
}

uint64_t tagKey(std::string_view tag) {
  return caselessHash(withoutTrailingBlanks(tag));
}

bool sameTag(std::string_view a, std::string_view b) {
  return sameIgnoringCapitals(withoutTrailingBlanks(a), withoutTrailingBlanks(b));
}

std::string_view keepText(KeptTexts& texts, std::string_view text) {
  if (text.empty()) return {};
  if (text.size() > texts.roomLeft) {
    if (text.size() > TextPieceSize / 4) {
      texts.pieces.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
      char* const own = texts.pieces.back().get();
      text.copy(own, text.size());
      return {own, text.size()};
    }
    texts.pieces.push_back(std::make_unique_for_overwrite<char[]>(TextPieceSize));
    texts.room = texts.pieces.back().get();
    texts.roomLeft = TextPieceSize;
  }
  char* const kept = texts.room;
  text.copy(kept, text.size());
  texts.room += text.size();
  texts.roomLeft -= text.size();
  return {kept, text.size()};
}

size_t firstBlockOfTag(const OldControlFile& old, uint64_t key) {
  if (old.byTag.empty()) return NoOldArea;
  const size_t mask = old.byTag.size() - 1;
  const uint64_t high = key & ~PlaceBits;
  for (size_t slot = key & mask; old.byTag[slot] != 0; slot = (slot + 1) & mask) {
    const uint64_t held = old.byTag[slot];
    if ((held & ~PlaceBits) != high) continue;
    const size_t place = (held & PlaceBits) - 1;
    if (old.areas[place].tagKey == key) return place;
  }
  return NoOldArea;
}

void readOldControlFile(const ReadAt& read, OldControlFile& old) {
  std::string division;
  // The division of the blocks being read; looked up at its first block.
  OldDivision* blocksDivision = nullptr;
  OldArea* block = nullptr;
  eachLine(read, [&](std::string_view line) {
    const OldLine cut = cutLine(line, block != nullptr);
    switch (cut.role) {
      case LineRole::Ours:
        break;
      case LineRole::Outside:
        old.outsideLines += 1;
        break;
      case LineRole::DivisionBegin:
        division = std::string(cut.word);
        blocksDivision = nullptr;
        block = nullptr;
        break;
      case LineRole::DivisionEnd:
        division.clear();
        blocksDivision = nullptr;
        block = nullptr;
        break;
      case LineRole::AreaBegin: {
        // A block without its end line ends where the next begins.
        block = &old.areas.emplace_back();
        block->name = keepText(old.texts, cut.word);
        if (blocksDivision == nullptr) blocksDivision = &old.divisions[division];
        block->division = blocksDivision;
        const int64_t number = numberOf(cut.word, division);
        if (number > blocksDivision->highest) blocksDivision->highest = number;
        break;
      }
      case LineRole::AreaEnd:
        block = nullptr;
        break;
      case LineRole::InBlock:
        if (cut.isValue) {
          const std::string_view rest = valueAfter(line, cut.first);
          block->values[static_cast<int>(cut.value)] = valueHash(rest);
          if (cut.value == BlockValue::Tag) {
            // The key is made while the tag is at hand; a later Tag line
            // of the block replaces both.
            block->tag = keepText(old.texts, withoutTrailingBlanks(rest));
            block->tagKey = block->tag.empty() ? 0 : tagKey(block->tag);
          }
        } else if (!cut.first.empty()) {
          if (block->handLines == 0) {
            old.handLines.emplace_back();
            block->handLines = static_cast<uint32_t>(old.handLines.size());
          }
          old.handLines[block->handLines - 1].emplace_back(line);
        }
        break;
    }
  });
  indexTags(old);
}

void eachDroppedLine(const ReadAt& read, const OldControlFile& old,
                     const std::function<void(std::string_view line)>& keep) {
  // The block being read, counted from 1; 0 outside blocks.
  size_t block = 0;
  size_t blocks = 0;
  eachLine(read, [&](std::string_view line) {
    const LineRole role = cutLine(line, block != 0).role;
    const auto dropped = [&] { return block <= old.areas.size() && !old.areas[block - 1].taken; };
    if (block != 0 && (role == LineRole::DivisionBegin || role == LineRole::DivisionEnd)) {
      // A block without its end line ends at a division line.
      if (dropped()) keep({});
      block = 0;
    }
    if (role == LineRole::AreaBegin) block = ++blocks;
    if (block != 0) {
      const bool isDropped = dropped();
      if (isDropped) keep(line);
      if (role == LineRole::AreaEnd) {
        // An empty line after each block, as in a control file.
        if (isDropped) keep({});
        block = 0;
      }
    } else if (role == LineRole::Outside) {
      keep(line);
    }
  });
}

}  // namespace tarvolin
