// The native reading: statements cut into words, the walk through the
// configuration and its included files, and the table of first statements
// by which repeated tags are found.
#include "conversion/native_areas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/finding_text.h"
#include "conversion/group_definitions.h"
#include "conversion/host_syntax.h"
#include "conversion/tag_registry.h"
#include "text/text_view.h"
#include "text/vector_instructions.h"
#include "text/visible_text.h"

namespace tarvolin {

namespace {

// Separators of words for the mail tool: blanks, tabs and backspaces.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\b'; }

// Whether `word` is `keyword`, a word in small letters, with capitals ignored.
bool isKeyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (lowerCase(word[i]) != keyword[i]) return false;
  }
  return true;
}

StatementKind kindOf(std::string_view word) {
  const auto* k = std::find_if(std::begin(StatementKeywords), std::end(StatementKeywords),
                               [&](const auto& keyword) { return isKeyword(word, keyword.word); });
  return k == std::end(StatementKeywords) ? StatementKind::None : k->kind;
}

// The separators of a statement's line, and its option signs ('-' and
// '/'): bit i % 64 of word i / 64 for its character i, found sixteen
// characters at a time. The passes cut every area statement, whose words
// after the path are mostly node addresses, which the map passes over to
// the next option. A line longer than the reading takes has its map on the
// heap.
struct Separators {
  // cppcheck-suppress uninitMemberVar ; findSeparators clears the words a line uses
  Separators() = default;
  // `bits` and `signs` may point into the map itself.
  Separators(const Separators&) = delete;
  Separators& operator=(const Separators&) = delete;

  static constexpr size_t HeldWords = (NativeLineCapacity + 63) / 64;
  uint64_t held[2 * HeldWords];
  std::vector<uint64_t> longer;
  uint64_t* bits = held;
  uint64_t* signs = held + HeldWords;
  size_t size = 0;
};

void findSeparators(std::string_view line, Separators& map) {
  map.size = line.size();
  const size_t words = (line.size() + 63) / 64;
  if (words > Separators::HeldWords) {
    map.longer.assign(2 * words, 0);
    map.bits = map.longer.data();
    map.signs = map.bits + words;
  }
  std::fill_n(map.bits, words, 0);
  std::fill_n(map.signs, words, 0);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i backspace = _mm_set1_epi8('\b');
  const __m128i dash = _mm_set1_epi8('-');
  const __m128i slash = _mm_set1_epi8('/');
  for (; i + 16 <= line.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
    const __m128i separator = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, blank), _mm_cmpeq_epi8(v, tab)), _mm_cmpeq_epi8(v, backspace));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(v, dash), _mm_cmpeq_epi8(v, slash));
    map.bits[i / 64] |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(separator)))
                        << (i % 64);
    map.signs[i / 64] |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(sign)))
                         << (i % 64);
  }
#endif
  for (; i < line.size(); ++i) {
    if (isSeparator(line[i])) map.bits[i / 64] |= uint64_t{1} << (i % 64);
    if (line[i] == '-' || line[i] == '/') map.signs[i / 64] |= uint64_t{1} << (i % 64);
  }
}

// The place of the first word at or after `at` that begins with an option
// sign, after a separator; the line's size when there is none.
size_t nextOptionFrom(const Separators& map, size_t at) {
  while (at < map.size) {
    const size_t w = at / 64;
    const uint64_t separatorBefore = w == 0 ? 0 : map.bits[w - 1] >> 63;
    const uint64_t starts = map.signs[w] & ((map.bits[w] << 1) | separatorBefore);
    const uint64_t ahead = starts & (~uint64_t{0} << (at % 64));
    if (ahead != 0) return w * 64 + static_cast<size_t>(std::countr_zero(ahead));
    at = (w + 1) * 64;
  }
  return map.size;
}

// The place of the first character at or after `at` that is a separator
// (`separator` true) or that is none (false); the line's size when there
// is no such character.
size_t firstFrom(const Separators& map, size_t at, bool separator) {
  while (at < map.size) {
    const uint64_t word = separator ? map.bits[at / 64] : ~map.bits[at / 64];
    const uint64_t ahead = word & (~uint64_t{0} << (at % 64));
    if (ahead != 0) {
      return std::min(map.size, at / 64 * 64 + static_cast<size_t>(std::countr_zero(ahead)));
    }
    at = (at / 64 + 1) * 64;
  }
  return map.size;
}

// The word of `line` that begins at or after `at`, past any separators;
// `at` moves to the character after it. Empty at the end of the line.
std::string_view nextWord(std::string_view line, const Separators& map, size_t& at) {
  const size_t start = firstFrom(map, at, false);
  at = firstFrom(map, start, true);
  return line.substr(start, at - start);
}

// Takes one option word, which begins with '-' or '/', into `s`.
void takeOption(std::string_view word, Statement& s) {
  if (word.size() == 2 && word[1] == '0') {
    s.passThrough = true;
  } else if (word.size() == 2 && lowerCase(word[1]) == 'f') {
    s.squishBase = false;
  } else if (word[1] == '$') {
    switch (word.size() == 2 ? '\0' : lowerCase(word[2])) {
      case '\0':
      case 'm':
      case 's':
      case 'd':
        s.squishBase = true;
        break;
      case 'g':
        if (word.size() == 4 && isLetter(word[3])) {
          s.group = upperCase(word[3]);
        } else if (s.badGroup.empty()) {
          s.badGroup = word;
        }
        break;
      case 'n':
        s.hasDescription = true;
        s.description = word.substr(3);
        break;
      default:
        break;
    }
  } else if (lowerCase(word[1]) == 'p') {
    if (const std::optional<NodeAddress> address = parseNodeAddress(word.substr(2))) {
      s.primaryAddress = address;
    } else if (s.badPrimary.empty()) {
      s.badPrimary = word;
    }
  }
}

// Takes the number at the start of `s` into `n`, and moves `s` past it:
// at least one digit, and at most MaxAddressNumber.
bool takeNumber(std::string_view& s, uint16_t& n) {
  uint32_t value = 0;
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') {
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(s[digits] - '0'),
                               MaxAddressNumber + 1);
    ++digits;
  }
  if (digits == 0 || value > MaxAddressNumber) return false;
  n = static_cast<uint16_t>(value);
  s.remove_prefix(digits);
  return true;
}

// Moves `s` past `sign` when it begins with it.
bool takeSign(std::string_view& s, char sign) {
  if (s.empty() || s.front() != sign) return false;
  s.remove_prefix(1);
  return true;
}

// Whether the word at `at` begins with -$n" (or /$n", capitals ignored).
bool startsQuotedDescription(std::string_view line, size_t at) {
  return at + 4 <= line.size() && (line[at] == '-' || line[at] == '/') && line[at + 1] == '$' &&
         lowerCase(line[at + 2]) == 'n' && line[at + 3] == '"';
}

// The words after the path: options and node addresses, in any order. `at`
// stands at a separator or at the line's end; only the words that begin
// with an option sign are looked at.
void takeOptions(std::string_view line, const Separators& map, size_t at, Statement& s) {
  for (;;) {
    at = nextOptionFrom(map, at);
    if (at == line.size()) return;
    if (startsQuotedDescription(line, at)) {
      // The text between the quotes is one value, blanks and all.
      const size_t open = at + 4;
      const size_t closing = line.find('"', open);
      s.hasDescription = true;
      if (closing == std::string_view::npos) {
        std::string_view rest = line.substr(open);
        while (!rest.empty() && isSeparator(rest.back())) rest.remove_suffix(1);
        s.description = rest;
        s.unclosedQuote = true;
        return;
      }
      s.description = line.substr(open, closing - open);
      at = closing + 1;
      // Characters right after the closing quote belong to the same word.
      at = firstFrom(map, at, true);
      continue;
    }
    const std::string_view word = nextWord(line, map, at);
    if (word.size() >= 2) takeOption(word, s);
  }
}

// How many bits of a packed place hold the line number; the file's index
// takes the bits above them.
constexpr int LineBits = 40;
constexpr uint64_t LineMask = (uint64_t{1} << LineBits) - 1;

uint64_t packPlace(const NativePlace& p) {
  return (static_cast<uint64_t>(p.source) << LineBits) | (p.line & LineMask);
}

NativePlace unpackPlace(uint64_t packed) {
  return {static_cast<uint32_t>(packed >> LineBits), packed & LineMask};
}

// The slot that holds `hash`, or the empty slot where it would go. The table
// is never full: it grows at three quarters.
size_t slotOf(const TagTable& t, uint64_t hash) {
  const size_t mask = t.slots.size() - 1;
  size_t i = static_cast<size_t>(hash) & mask;
  while (t.slots[i].hash != 0 && t.slots[i].hash != hash) i = (i + 1) & mask;
  return i;
}

void growTable(TagTable& t) {
  std::vector<TagTable::Slot> old(t.slots.empty() ? 1024 : t.slots.size() * 2);
  old.swap(t.slots);
  for (const TagTable::Slot& s : old) {
    if (s.hash != 0) t.slots[slotOf(t, s.hash)] = s;
  }
}

// Whether a statement of the tag of `hash` is noted, and if so, in
// `place`, where the first stands.
bool firstPlaceOf(const TagTable& t, uint64_t hash, NativePlace& place) {
  if (t.slots.empty()) return false;
  const TagTable::Slot& slot = t.slots[slotOf(t, hash)];
  if (slot.hash != hash) return false;
  place = unpackPlace(slot.place);
  return true;
}

// Asks for the memory of the slot of `hash` ahead of noteFirst, which the
// work on the area's values then hides: the table of a large configuration
// is far larger than the caches.
void prefetchSlot(const TagTable& t, uint64_t hash) {
  if (!t.slots.empty()) __builtin_prefetch(&t.slots[static_cast<size_t>(hash) & (t.slots.size() - 1)]);
}

// Notes `place` as the first statement of the tag of `hash` unless one is
// noted already; gives the place of the first statement.
NativePlace noteFirst(TagTable& t, uint64_t hash, const NativePlace& place) {
  if ((t.used + 1) * 4 > t.slots.size() * 3) growTable(t);
  TagTable::Slot& slot = t.slots[slotOf(t, hash)];
  if (slot.hash == 0) {
    slot.hash = hash;
    slot.place = packPlace(place);
    t.used += 1;
  }
  return unpackPlace(slot.place);
}

// The ends of some findings' texts.
constexpr std::string_view RepeatedTag =
    " already: the mail tool takes both as one area, made by the first statement, and this one "
    "is left out";
constexpr std::string_view PassThroughAreas =
    " after it, are left out: the mail tool keeps none of their mail on this system";
constexpr std::string_view IncludesItself =
    " is being read already, and includes itself through this line: it is not read again";
constexpr std::string_view NoAddress =
    " does not give an address zone:net/node: it is ignored, and the area's mail goes out from "
    "the main address";
constexpr std::string_view ReadAlready =
    ": its areas would only repeat their tags, so it is not read again";

// "line 12", or "line 12 of sub.cfg" for a line of another file than
// `here`.
std::string placeName(const NativeReader& r, const NativePlace& place, const NativePlace& here) {
  return lineName(place.line,
                  place.source != here.source ? visibleText(fileOf(r, place)) : std::string());
}

// What a pass carries from line to line. An ";EchoSpec" line waits in
// `pending` for the next area statement.
struct PassState {
  AreaSpec pending;
  bool hasPending = false;
  NativePlace pendingPlace;
  /// Where the line being read began, and where the pending ";EchoSpec"
  /// line did.
  NativeSource::LineStart lineStart;
  NativeSource::LineStart pendingStart;
  /// EchoArea and LocalArea statements read so far.
  uint64_t areaStatements = 0;
  /// The line being read, and an annotation line's first characters.
  std::array<char, NativeLineCapacity> line{};
  BoundedString annotation = boundedString(LineCapacity);
  NativeArea area;
  /// The first pass counts the kept areas of each -p address (packed), and
  /// notes the first of them: the main address, when no Address statement
  /// gives it, is the one most carry.
  struct Carried {
    uint64_t areas = 0;
    uint64_t firstStatement = 0;
    NativePlace first;
  };
  std::unordered_map<uint64_t, Carried> primaries;
};

uint64_t packAddress(const NodeAddress& a) {
  return uint64_t{a.zone} << 48 | uint64_t{a.net} << 32 | uint64_t{a.node} << 16 | a.point;
}

// One pass: the reader, what the pass hands over, where findings go, and
// the one group whose areas it is for (0 for every group).
struct Pass {
  NativeReader& r;
  const NativeVisitor& visit;
  const FindingSink* sink;
  bool first;
  char onlyGroup;
  PassState s{};
};

bool isAreaStatement(StatementKind kind) {
  return kind == StatementKind::EchoArea || kind == StatementKind::LocalArea;
}

void report(const Pass& p, const NativePlace& place, FindingKind kind,
            const std::string& text) {
  if (p.sink != nullptr) (*p.sink)(Finding{fileOf(p.r, place), place.line, kind, text});
}

// What a cut finding says of the value called `what`, cut into `field`.
std::string cutText(std::string_view what, const BoundedString& field) {
  return joined({what, " is cut to ", std::to_string(field.capacity),
                 " bytes: the control file gets ", quoted(text(field))});
}

// Cuts `value` into `field`, with a finding when it does not fit; tells
// whether it did not.
bool takeValue(const Pass& p, const NativePlace& place, BoundedString& field,
               std::string_view value, std::string_view what) {
  assign(field, value);
  const bool cut = value.size() > static_cast<size_t>(field.capacity);
  if (cut && p.sink != nullptr) report(p, place, FindingKind::Cut, cutText(what, field));
  return cut;
}

// A ";Group" or ";EchoSpec" line, read in its first characters only.
void takeAnnotation(Pass& p, std::string_view line, const NativePlace& place) {
  const bool isGroup = startsWith(line, GroupKeyword);
  if (!isGroup && !startsWith(line, EchoSpecKeyword)) return;
  if (line.size() > static_cast<size_t>(LineCapacity)) {
    report(p, place, FindingKind::LongLine, longLineText(LineCapacity));
  }
  assign(p.s.annotation, line);
  if (isGroup) {
    if (p.visit.group) p.visit.group(p.s.annotation, place);
    return;
  }
  std::string_view areaText;
  parseAreaLineExceptPath(p.s.annotation, p.s.pending, areaText);
  p.s.hasPending = true;
  p.s.pendingPlace = place;
  p.s.pendingStart = p.s.lineStart;
  const std::string_view letter = text(p.s.pending.group);
  if (letter.size() != 1 || !isLetter(letter[0])) {
    report(p, place, FindingKind::GroupLetter,
           joined({"group letter ", quoted(letter),
                   " is not a letter A-Z: the area takes its group from its statement"}));
  }
}

// The description and flags of the area of `s`: those of its own
// ";EchoSpec" line, else the description of -$n, else that of the first echo
// list line of its tag, else its tag. Tells whether the description of -$n
// is cut.
bool takeDescription(Pass& p, const Statement& s, bool own) {
  NativeArea& a = p.s.area;
  a.listed = nullptr;
  if (own) {
    assign(a.area.description, text(p.s.pending.description));
    assign(a.area.flags, text(p.s.pending.flags));
    return false;
  }
  assign(a.area.flags, "");
  if (s.hasDescription && !s.description.empty()) {
    return takeValue(p, a.place, a.area.description, s.description, "description");
  }
  const EchoLists& lists = p.r.options.echoLists;
  a.listed = listedDescription(lists, s.tag);
  if (a.listed == nullptr) {
    assign(a.area.description, s.tag);
    return false;
  }
  assign(a.area.description, descriptionText(lists, *a.listed));
  return false;
}

// A description from an echo list that is cut is told of at the list's
// line, once: for the area that the mail tool keeps.
void checkListedDescription(const Pass& p, const NativeArea& a) {
  if (p.sink == nullptr || a.listed == nullptr || !a.kept) return;
  if (a.listed->length <= static_cast<size_t>(a.area.description.capacity)) return;
  const EchoLists& lists = p.r.options.echoLists;
  reportAt(FindingsAt{*p.sink, lists.lists[a.listed->list].path, a.listed->line},
           FindingKind::Cut, cutText("description", a.area.description));
}

// Notes whether area statement `statement` (from 0) is quiet. Any statement
// before it that was not noted is not.
void noteQuiet(NativeReader& r, uint64_t statement, bool quiet) {
  if (r.quietAreas.size() < statement) r.quietAreas.resize(statement, false);
  if (r.quietAreas.size() == statement) r.quietAreas.push_back(quiet);
}

// An EchoArea or LocalArea statement.
void takeArea(Pass& p, const Statement& s, const NativePlace& place) {
  NativeReader& r = p.r;
  PassState& pass = p.s;
  const bool own = pass.hasPending;
  pass.hasPending = false;
  if (s.tag.empty() || s.path.empty()) {
    if (p.first) {
      r.keptGroups.push_back(0);
      noteQuiet(r, pass.areaStatements - 1, false);
    }
    report(p, place, FindingKind::EmptyPath,
           s.tag.empty() ? "area statement has no tag and no path: it is left out"
                         : joined({"area ", quoted(s.tag), " has no path: it is left out"}));
    return;
  }
  const uint64_t hashOfTag = tagHash(s.tag);
  if (p.first) prefetchSlot(r.tags, hashOfTag);
  NativeArea& a = pass.area;
  a.local = s.kind == StatementKind::LocalArea;
  a.squishBase = s.squishBase;
  a.passThrough = s.passThrough;
  a.primaryAddress = s.primaryAddress;
  a.ownEchoSpec = own;
  a.place = place;
  a.statement = pass.areaStatements - 1;
  a.echoSpecPlace = own ? pass.pendingPlace : place;
  // Whether the statement has a finding of its own.
  bool told = takeValue(p, place, a.area.tag, s.tag, "tag");
  told = takeValue(p, place, a.area.path, s.path, "path") || told;

  // The group: the letter of its own ";EchoSpec" line, else that of -$g,
  // else that of the first pattern its tag matches, else the default.
  char group = s.group;
  int pattern = -1;
  const std::string_view ownLetter = text(pass.pending.group);
  if (own && ownLetter.size() == 1 && isLetter(ownLetter[0])) {
    group = upperCase(ownLetter[0]);
  } else if (group == 0) {
    pattern = firstMatchingPattern(r.options.groupPatterns, s.tag);
    group = pattern >= 0 ? r.options.groupPatterns[static_cast<size_t>(pattern)].letter
                         : r.options.defaultGroup;
  }
  assign(a.area.group, std::string_view(&group, 1));
  if (!s.badGroup.empty()) {
    report(
        p, place, FindingKind::GroupOption,
        joined({quoted(s.badGroup), " does not give one group letter A-Z: the area goes to group ",
                quoted(text(a.area.group))}));
  }
  if (s.unclosedQuote) {
    report(p, place, FindingKind::UnclosedQuote,
           "the description after -$n has no closing '\"': it runs to the end of the line");
  }
  told = told || !s.badGroup.empty() || s.unclosedQuote;
  told = takeDescription(p, s, own) || told;

  // The first statement of the area's tag: noted by the first pass, and
  // looked up by the findings pass only for an area that the first pass did
  // not find kept, which is the first of its tag: the table is far larger
  // than the caches.
  NativePlace first = place;
  bool known = true;
  if (p.first) {
    first = noteFirst(r.tags, hashOfTag, place);
    a.kept = first == place && !a.passThrough;
    if (first == place && a.passThrough) {
      if (r.passThroughAreas == 0) r.firstPassThrough = place;
      r.passThroughAreas += 1;
    }
    r.keptGroups.push_back(a.kept ? static_cast<uint8_t>(group) : 0);
    if (a.kept && isLetter(group)) {
      const auto letter = static_cast<size_t>(upperCase(group) - 'A');
      if (own) r.sources[a.echoSpecPlace.source].linesOfGroup[letter].push_back(pass.pendingStart);
      r.sources[place.source].linesOfGroup[letter].push_back(pass.lineStart);
    }
    if (a.kept && pattern >= 0) r.patternsUsed[static_cast<size_t>(pattern)] = true;
    if (a.kept && a.primaryAddress) {
      PassState::Carried& c = pass.primaries[packAddress(*a.primaryAddress)];
      if (c.areas++ == 0) {
        c.first = place;
        c.firstStatement = pass.areaStatements;
      }
    }
  } else if (p.onlyGroup != 0) {
    // A pass for one group meets only the areas that the mail tool keeps.
    a.kept = true;
  } else {
    const uint64_t statement = pass.areaStatements - 1;
    const bool keptBefore = statement < r.keptGroups.size() && r.keptGroups[statement] != 0;
    known = keptBefore || firstPlaceOf(r.tags, hashOfTag, first);
    a.kept = known && first == place && !a.passThrough;
  }
  // The findings that the first statement of the tag decides: told by the
  // findings pass, and noted by the first pass for its quiet bit.
  if (p.onlyGroup == 0) {
    if (known && !(first == place)) {
      told = true;
      if (p.sink != nullptr) {
        report(p, place, FindingKind::RepeatedTag,
               joined({"tag ", quoted(s.tag), " stands on ", placeName(r, first, place),
                       RepeatedTag}));
      }
    } else if (known && a.passThrough && place == r.firstPassThrough) {
      told = true;
      const uint64_t n = r.passThroughAreas;
      if (p.sink != nullptr) {
        report(p, place, FindingKind::PassThrough,
               n == 1 ? std::string("pass-through area (-0) is left out: the mail tool keeps "
                                    "none of its mail on this system")
                      : joined({std::to_string(n), " pass-through areas (-0), this one and ",
                                std::to_string(n - 1), PassThroughAreas}));
      }
    }
    if (a.kept && !s.badPrimary.empty()) {
      told = true;
      if (p.sink != nullptr) {
        report(p, place, FindingKind::AreaAddress, joined({quoted(s.badPrimary), NoAddress}));
      }
    }
    if (p.first) noteQuiet(r, a.statement, !told && r.options.echoLists.lists.empty());
  }
  checkListedDescription(p, a);
  if (p.visit.area) p.visit.area(a);
}

// What an Include line leads to.
enum class IncludeStep { Ignored, Read, Failed };

// The step of an Include line of the file at `index`, met again: a file
// being read includes itself (Ignored), a file read already is not read
// again (Ignored); nothing for a file not yet read in this pass.
std::optional<IncludeStep> stepOfKnown(const Pass& p, uint32_t index, const std::string& path,
                                       const NativePlace& place) {
  const NativeReader& r = p.r;
  const NativeSource& known = r.sources[index];
  if (known.reading == NativeSource::Reading::Now) {
    report(p, place, FindingKind::IncludeLoop, joined({quoted(path), IncludesItself}));
    return IncludeStep::Ignored;
  }
  if (known.reading == NativeSource::Reading::Done) {
    std::string message = joined({quoted(path), " is read already"});
    if (index != 0) {
      message += joined({" (included on ", placeName(r, known.includedAt, place), ")"});
    }
    report(p, place, FindingKind::IncludeAgain, joined({message, ReadAlready}));
    return IncludeStep::Ignored;
  }
  return std::nullopt;
}

// The first pass meets the file at `path` for the first time: opens it, and
// gives in `index` the file that it is, a new one or one already open under
// another path. Failed, with `r.failure` filled, when it is not read.
IncludeStep openInclude(Pass& p, const std::string& path, const NativePlace& place,
                        uint32_t& index) {
  NativeReader& r = p.r;
  const auto fail = [&](IncludeRefusal reason) {
    r.failure = {std::string(fileOf(r, place)), place.line, path, reason};
    return IncludeStep::Failed;
  };
  auto reader = std::make_unique<LineReader>();
  if (const std::optional<IncludeRefusal> refused = r.openInclude(path, *reader)) {
    return fail(*refused);
  }
  const FileIdentity identity = reader->file->identity();
  if (const auto same = r.byIdentity.find(identity); same != r.byIdentity.end()) {
    index = same->second;
    r.byPath.emplace(path, index);
    return IncludeStep::Read;
  }
  // The packed place of the tag table holds the file's index above the line
  // number, which leaves room for far more files than are allowed.
  static_assert(MaxIncludedFiles < (size_t{1} << (64 - LineBits)));
  if (r.sources.size() > MaxIncludedFiles) return fail(IncludeRefusal::TooMany);
  if (reader->opened.size > MaxFileSize - r.totalSize) {
    return fail(IncludeRefusal::TooLargeTogether);
  }
  index = static_cast<uint32_t>(r.sources.size());
  NativeSource added;
  added.path = path;
  added.reader = reader.get();
  added.owned = std::move(reader);
  added.includedAt = place;
  r.totalSize += added.reader->opened.size;
  r.sources.push_back(std::move(added));
  r.byPath.emplace(path, index);
  r.byIdentity.emplace(identity, index);
  return IncludeStep::Read;
}

// An Include line at `depth` (0 in the configuration): its file is to be
// read in its place (Read, its index in `index`), once per pass, or not
// (Ignored, with a finding), or is not read in the first pass (Failed).
IncludeStep takeInclude(Pass& p, const Statement& s, const NativePlace& place, int depth,
                        uint32_t& index) {
  NativeReader& r = p.r;
  if (s.tag.empty()) {
    report(p, place, FindingKind::EmptyPath, "Include names no file: it is ignored");
    return IncludeStep::Ignored;
  }
  const std::string path = resolveInclude(r.sources[place.source].path, s.tag);
  const auto known = r.byPath.find(path);
  if (known != r.byPath.end()) {
    if (const std::optional<IncludeStep> step = stepOfKnown(p, known->second, path, place)) {
      return *step;
    }
  }
  if (depth >= MaxIncludeDepth) {
    report(p, place, FindingKind::IncludeDepth,
           joined({"Include nests deeper than ", std::to_string(MaxIncludeDepth),
                   " files: ", quoted(path), " is not read"}));
    return IncludeStep::Ignored;
  }
  if (known != r.byPath.end()) {
    index = known->second;
    return IncludeStep::Read;
  }
  // Only the first pass meets a file not yet open; a later one would read
  // a configuration that has changed.
  if (!p.first) throwIoFailure(InOutError, changedSinceOpened(), Where::current());
  if (const IncludeStep step = openInclude(p, path, place, index); step != IncludeStep::Read) {
    return step;
  }
  return stepOfKnown(p, index, path, place).value_or(IncludeStep::Read);
}

// Starts reading the file of `source` at its first line.
void beginSource(Pass& p, uint32_t source) {
  NativeSource& s = p.r.sources[source];
  s.reading = NativeSource::Reading::Now;
  // A first pass notes the file's lines anew, were it ever made again.
  if (p.first) {
    s.includeLines.clear();
    for (auto& lines : s.linesOfGroup) lines.clear();
  }
  s.nextInclude = 0;
  s.nextOfGroup = 0;
  readAgain(*s.reader);
}

// For a pass for one group: moves the reader of `s` on to the next line
// that the pass reads, its next Include line or line of the group, and
// tells whether there is one; else to where the first pass ended.
bool moveToNextLineOfGroup(const Pass& p, NativeSource& s) {
  const std::vector<NativeSource::LineStart>& ofGroup =
      s.linesOfGroup[static_cast<size_t>(p.onlyGroup - 'A')];
  const bool include = s.nextInclude < s.includeLines.size();
  const bool area = s.nextOfGroup < ofGroup.size();
  if (!include && !area) {
    moveTo(*s.reader, s.end);
    return false;
  }
  const bool includeFirst =
      include && (!area || s.includeLines[s.nextInclude].position < ofGroup[s.nextOfGroup].position);
  const NativeSource::LineStart next =
      includeFirst ? s.includeLines[s.nextInclude++] : ofGroup[s.nextOfGroup++];
  moveTo(*s.reader, {0, next.position, next.lineNumber, false});
  return true;
}

// Reads the configuration from its first line, each included file in place
// of its Include line; false when an Include line fails in the first pass.
// `open` holds the files being read, the configuration first and the one
// whose lines are taken last.
bool walkSources(Pass& p) {
  uint32_t open[MaxIncludeDepth + 1];
  int depth = 0;
  open[0] = 0;
  beginSource(p, 0);
  while (depth >= 0) {
    const uint32_t source = open[depth];
    // The reader is kept on the heap: it stays where it is when an included
    // file is added to the sources.
    LineReader& f = *p.r.sources[source].reader;
    // A pass for one group reads only the lines that the first pass noted
    // for it.
    if (p.onlyGroup != 0 ? !moveToNextLineOfGroup(p, p.r.sources[source]) : atEnd(f)) {
      if (p.first) p.r.sources[source].end = placeOf(f);
      p.r.sources[source].reading = NativeSource::Reading::Done;
      depth -= 1;
      continue;
    }
    p.s.lineStart = {static_cast<uint32_t>(f.position), static_cast<uint32_t>(f.lineNumber)};
    const std::string_view line = readLineView(f, p.s.line.data(), NativeLineCapacity);
    const NativePlace place{source, f.lineNumber};
    if (f.lineCut) {
      report(p, place, FindingKind::LongLine,
             joined({"line is longer than ", std::to_string(NativeLineCapacity),
                     " characters; the mail tool reads no further"}));
    }
    if (!line.empty() && line[0] == ';') {
      takeAnnotation(p, line, place);
      continue;
    }
    const StatementKind kind = statementKindOf(line);
    if (kind == StatementKind::None) continue;
    // A pass for one group meets only the statements of the areas of that
    // group that the mail tool keeps; the other passes count them all.
    if (isAreaStatement(kind) && p.onlyGroup == 0) {
      p.s.areaStatements += 1;
      // The findings pass passes over a statement of which it would tell
      // nothing, as the first pass found: only its own ";EchoSpec" line,
      // which waits for it, is done with.
      const uint64_t statement = p.s.areaStatements - 1;
      if (p.sink != nullptr && statement < p.r.quietAreas.size() && p.r.quietAreas[statement]) {
        p.s.hasPending = false;
        continue;
      }
    }
    const Statement s = parseStatement(line);
    switch (s.kind) {
      case StatementKind::None:
        break;
      case StatementKind::EchoArea:
      case StatementKind::LocalArea:
        takeArea(p, s, place);
        break;
      case StatementKind::NetArea:
      case StatementKind::BadArea:
      case StatementKind::DupeArea:
        p.s.hasPending = false;
        break;
      case StatementKind::Address:
        // The first Address statement names the system's main address.
        if (p.first && !p.r.hasAddressStatement) {
          p.r.hasAddressStatement = true;
          p.r.mainAddress = parseNodeAddress(s.tag);
        }
        break;
      case StatementKind::Include: {
        if (p.first) p.r.sources[source].includeLines.push_back(p.s.lineStart);
        uint32_t index = 0;
        const IncludeStep step = takeInclude(p, s, place, depth, index);
        if (step == IncludeStep::Failed) return false;
        if (step == IncludeStep::Read) {
          open[++depth] = index;
          beginSource(p, index);
        }
        break;
      }
    }
  }
  return true;
}

// Without an Address statement, the main address is the -p address that
// most kept areas carry, the first met of those most carried.
void chooseMainAddress(NativeReader& r, const PassState& pass) {
  if (r.hasAddressStatement || pass.primaries.empty()) return;
  const PassState::Carried* most = nullptr;
  uint64_t mostAddress = 0;
  for (const auto& [address, carried] : pass.primaries) {
    r.areasWithPrimary += carried.areas;
    if (most == nullptr || carried.areas > most->areas ||
        (carried.areas == most->areas && carried.firstStatement < most->firstStatement)) {
      most = &carried;
      mostAddress = address;
    }
  }
  r.mainAddress = NodeAddress{static_cast<uint16_t>(mostAddress >> 48),
                              static_cast<uint16_t>(mostAddress >> 32),
                              static_cast<uint16_t>(mostAddress >> 16),
                              static_cast<uint16_t>(mostAddress)};
  r.mainFromAreas = true;
  r.mainAddressPlace = most->first;
  tellOfArea(r, most->firstStatement - 1);
  r.mainAddressAreas = most->areas;
}

// Starts a pass at the first line of every file, each checked first to be
// as it was opened, and reads it; false when the first pass stops at an
// Include line.
bool readPass(Pass& p) {
  p.r.passes += 1;
  checkNativeUnchanged(p.r);
  for (NativeSource& s : p.r.sources) s.reading = NativeSource::Reading::NotYet;
  return walkSources(p);
}

}  // namespace

Statement parseStatement(std::string_view line) {
  Statement s;
  line = line.substr(0, line.find(';'));
  Separators map;
  findSeparators(line, map);
  size_t at = 0;
  s.kind = kindOf(nextWord(line, map, at));
  if (s.kind == StatementKind::None) return s;
  s.tag = nextWord(line, map, at);
  if (s.kind == StatementKind::Include || s.kind == StatementKind::Address) return s;
  s.path = nextWord(line, map, at);
  takeOptions(line, map, at, s);
  return s;
}

std::optional<NodeAddress> parseNodeAddress(std::string_view word) {
  std::string_view s = word.substr(0, word.find('@'));
  NodeAddress a;
  if (!takeNumber(s, a.zone) || !takeSign(s, ':') || !takeNumber(s, a.net) ||
      !takeSign(s, '/') || !takeNumber(s, a.node)) {
    return std::nullopt;
  }
  if (takeSign(s, '.') && !takeNumber(s, a.point)) return std::nullopt;
  if (!s.empty()) return std::nullopt;
  return a;
}

std::string addressText(const NodeAddress& a) {
  // "65535:65535/65535.65535" and its end at the most.
  char written[AddressCapacity + 1];
  const int n = a.point != 0
                    ? std::snprintf(written, sizeof written, "%u:%u/%u.%u", unsigned{a.zone},
                                    unsigned{a.net}, unsigned{a.node}, unsigned{a.point})
                    : std::snprintf(written, sizeof written, "%u:%u/%u", unsigned{a.zone},
                                    unsigned{a.net}, unsigned{a.node});
  return std::string(written, static_cast<size_t>(std::max(n, 0)));
}

StatementKind statementKindOf(std::string_view line) {
  size_t at = 0;
  while (at < line.size() && isSeparator(line[at])) ++at;
  if (at == line.size()) return StatementKind::None;
  const char first = lowerCase(line[at]);
  // A keyword is the first word when the character after it ends the word.
  for (const auto& k : StatementKeywords) {
    if (first != k.word[0]) continue;
    const size_t end = at + k.word.size();
    if (end > line.size() || (end < line.size() && !isSeparator(line[end]) && line[end] != ';')) {
      continue;
    }
    if (isKeyword(line.substr(at, k.word.size()), k.word)) return k.kind;
  }
  return StatementKind::None;
}

IncludeOpener includeOpener(FileSystem& files, std::string_view controlPath,
                            std::optional<FileOwner> readableBy) {
  return [&files, control = std::string(controlPath), readableBy](
             const std::string& path, LineReader& reader) -> std::optional<IncludeRefusal> {
    const Status status = readableBy ? openForReadingAs(reader, files, path, *readableBy)
                                     : openForReading(reader, files, path);
    switch (status.kind) {
      case StatusKind::Ok:
        break;
      case StatusKind::NotPermitted:
        if (readableBy) return IncludeRefusal::NotReadableByOwner;
        return IncludeRefusal::CannotBeOpened;
      case StatusKind::NotRegularFile:
        return IncludeRefusal::NotRegularFile;
      case StatusKind::TooLarge:
        return IncludeRefusal::TooLarge;
      default:
        return IncludeRefusal::CannotBeOpened;
    }
    // The run would replace the very file that it reads.
    if (!control.empty() && files.sameFile(path, control)) {
      reader.file.reset();
      return IncludeRefusal::IsControlFile;
    }
    return std::nullopt;
  };
}

std::unique_ptr<NativeReader> makeNativeReader(LineReader& config, std::string_view path,
                                               IncludeOpener openInclude, NativeOptions options) {
  auto r = std::make_unique<NativeReader>();
  r->openInclude = std::move(openInclude);
  r->options = std::move(options);
  const char group = r->options.defaultGroup;
  r->options.defaultGroup = isLetter(group) ? upperCase(group) : 'A';
  r->patternsUsed.assign(r->options.groupPatterns.size(), false);
  NativeSource main;
  main.path = path;
  main.reader = &config;
  r->sources.push_back(std::move(main));
  r->byPath.emplace(path, 0);
  if (isOpen(config)) {
    r->byIdentity.emplace(config.file->identity(), 0);
    r->totalSize = config.opened.size;
  }
  return r;
}

bool readFirstPass(NativeReader& reader, const NativeVisitor& visit) {
  Pass p{reader, visit, nullptr, true, 0};
  if (!readPass(p)) return false;
  chooseMainAddress(reader, p.s);
  // Only the descriptions of the configuration's own tags are noted: a
  // list names thousands of echoes that a node does not carry.
  indexEchoLists(reader.options.echoLists,
                 [&reader](std::string_view tag) { return holdsTag(reader, tag); });
  return true;
}

bool holdsTag(const NativeReader& reader, std::string_view tag) {
  NativePlace first;
  return firstPlaceOf(reader.tags, tagHash(tag), first);
}

void readDivisionPass(NativeReader& reader, const NativeVisitor& visit, char group) {
  // Only the first pass may stop at an Include line; a later one that meets
  // a file not yet open throws.
  Pass p{reader, visit, nullptr, false, group};
  (void)readPass(p);
}

void readFindingsPass(NativeReader& reader, const NativeVisitor& visit, const FindingSink& sink) {
  Pass p{reader, visit, &sink, false, 0};
  (void)readPass(p);
}

std::string_view fileOf(const NativeReader& reader, const NativePlace& place) {
  return reader.sources[place.source].path;
}

void checkNativeUnchanged(const NativeReader& reader) {
  for (const NativeSource& s : reader.sources) checkUnchanged(*s.reader);
}

void closeNativeFiles(NativeReader& reader) {
  for (const NativeSource& s : reader.sources) {
    if (isOpen(*s.reader)) closeReader(*s.reader);
  }
  // The included files' readers, and their blocks, are let go.
  reader.sources.resize(1);
}

std::string resolveInclude(std::string_view including, std::string_view name) {
  const bool absolute = name.front() == '/' || name.front() == '\\' ||
                        (name.size() >= 2 && name[1] == ':' && isLetter(name[0]));
  if (absolute) return std::string(name);
  const size_t cut = including.find_last_of("/\\");
  const std::string_view directory =
      cut == std::string_view::npos ? std::string_view() : including.substr(0, cut + 1);
  return std::string(directory) + std::string(name);
}

}  // namespace tarvolin
