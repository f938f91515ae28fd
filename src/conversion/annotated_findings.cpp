// The annotated reading's findings: a survey on the group pass and an
// analysis read of the configuration, in which every ";Group", ";EchoSpec"
// and area line is cut as the passes cut it, into fields as wide as a
// line, so that a field longer than the passes keep shows as such.
#include "conversion/annotated_findings.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "conversion/area_definitions.h"
#include "conversion/configuration_line.h"
#include "conversion/control_file_output.h"
#include "conversion/finding_text.h"
#include "conversion/host_syntax.h"
#include "conversion/tag_registry.h"
#include "text/text_view.h"
#include "text/visible_text.h"

namespace tarvolin {

namespace {

// Whether `a` becomes `b` by changing, adding or dropping one character, or
// by swapping two neighbours, capitals ignored.
bool oneLetterOff(std::string_view a, std::string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t i = 0;
  while (i < a.size() && lowerCase(a[i]) == lowerCase(b[i])) ++i;
  if (i == a.size()) return a.size() != b.size();
  if (a.size() < b.size()) return sameIgnoringCapitals(a.substr(i), b.substr(i + 1));
  if (sameIgnoringCapitals(a.substr(i + 1), b.substr(i + 1))) return true;
  return i + 1 < a.size() && lowerCase(a[i]) == lowerCase(b[i + 1]) &&
         lowerCase(a[i + 1]) == lowerCase(b[i]) &&
         sameIgnoringCapitals(a.substr(i + 2), b.substr(i + 2));
}

// A tag as the user wrote it: without the blank that ends it on its line.
std::string_view bareTag(std::string_view tag) {
  if (!tag.empty() && tag.back() == ' ') tag.remove_suffix(1);
  return tag;
}

// The first `capacity` characters of `s`: what a field of that capacity keeps.
std::string_view kept(std::string_view s, int capacity) {
  return s.substr(0, static_cast<size_t>(capacity));
}

// The fields of an area as wide as a line; the group letter keeps its one
// character, as in the passes.
AreaSpec wideAreaSpec() {
  AreaSpec area;
  area.tag = boundedString(LineCapacity);
  area.description = boundedString(LineCapacity);
  area.flags = boundedString(LineCapacity);
  area.path = boundedString(LineCapacity);
  return area;
}

size_t indexOf(std::string_view letter) {
  return letter.empty() ? LetterCount - 1 : static_cast<unsigned char>(letter[0]);
}

// The first slot of each group letter, as the passes compare letters: every
// area line asks for it.
struct SlotsByLetter {
  std::array<int16_t, LetterCount> first;
};

SlotsByLetter slotsOf(const GroupTable& groups) {
  SlotsByLetter slots;
  slots.first.fill(-1);
  for (int i = groups.count - 1; i >= 0; --i) {
    slots.first[indexOf(text(groups.entries[i].letter))] = static_cast<int16_t>(i);
  }
  return slots;
}

// Whether a slot of the group table has `letter`; gives the first such slot.
std::optional<int> slotOf(const SlotsByLetter& slots, std::string_view letter) {
  const int slot = slots.first[indexOf(letter)];
  if (slot < 0) return std::nullopt;
  return slot;
}

// An access class per group letter.
using AccessByLetter = std::array<AccessFrom, LetterCount>;

// What the flags of an area line that is written give, taken as the passes
// take them: the flags read from `flags`, which keeps the rest for the next
// area line without an ";EchoSpec" line of its own.
std::optional<std::string_view> takeAccessClass(BoundedString& flags) {
  const DecodedFlags decoded = decodeFlags(text(flags));
  const std::optional<std::string_view> accessClass = decoded.accessClass;
  assign(flags, decoded.rest);
  return accessClass;
}

// What a line of the kind given makes of `f`: whether it is an area line,
// and whether it has an ";EchoSpec" line of its own.
void takeLineKind(FlagsInPass& f, bool isEchoSpec, bool isArea) {
  f.isArea = isArea;
  if (isEchoSpec) {
    assign(f.flagsLeft, text(f.area.flags));
    f.echoSpecSeen = true;
    f.echoSpecTaken = false;
  }
  if (f.isArea) {
    f.ownEchoSpec = f.echoSpecSeen && !f.echoSpecTaken;
    f.echoSpecTaken = f.echoSpecSeen;
  }
}

void takeLine(FlagsInPass& f, const BoundedString& line) {
  const bool isEchoSpec = startsWith(text(line), EchoSpecKeyword);
  std::string_view areaText;
  const bool isArea = parseAreaLineExceptPath(line, f.area, areaText);
  takeLineKind(f, isEchoSpec, isArea);
}

// takeLine for a line already cut into `wide`, values as wide as a line:
// the passes' values are those cut to their capacities.
void takeLineCut(FlagsInPass& f, const AreaSpec& wide, bool isEchoSpec, bool isArea) {
  if (isEchoSpec) {
    assign(f.area.tag, text(wide.tag));
    assign(f.area.group, text(wide.group));
    assign(f.area.description, text(wide.description));
    assign(f.area.flags, text(wide.flags));
  }
  takeLineKind(f, isEchoSpec, isArea);
}

// After a line is taken: whether it is an area line that a pass writes,
// and if so the access class its flags name, if any.
bool takeWrittenArea(FlagsInPass& f, const SlotsByLetter& slots,
                     std::optional<std::string_view>& accessClass) {
  if (!f.isArea || !slotOf(slots, text(f.area.group))) return false;
  accessClass = takeAccessClass(f.flagsLeft);
  return true;
}

// What the survey gives the analysis, once the group table is complete:
// for each slot of the group table, the access class that its pass leaves
// for the pass after it, and the totals of the conversion. The passes carry
// the class of the latest area with an access flag from pass to pass, so
// an area early in a pass may take the class of an area further down the
// file.
struct Survey {
  std::array<AccessFrom, MaxGroups> afterPass{};
  ConversionTotals totals;
  /// How many passes after the first write the area lines that come before
  /// the first ";EchoSpec" line: each pass begins with the values that the
  /// pass before it ended with, those of the last ";EchoSpec" line.
  uint64_t laterPassesOfEarlyLines = 0;
};

Survey finishSurvey(const AreaSurvey& s, const GroupTable& groups) {
  // How many slots, and so passes, each letter has.
  std::array<uint8_t, LetterCount> passesOf{};
  for (int slot = 0; slot < groups.count; ++slot) {
    passesOf[indexOf(text(groups.entries[slot].letter))] += 1;
  }
  Survey survey;
  for (size_t letter = 0; letter < LetterCount; ++letter) {
    if (passesOf[letter] == 0) {
      survey.totals.leftOut += s.areasOf[letter];
    } else {
      survey.totals.areas += s.areasOf[letter] * passesOf[letter];
    }
  }
  // The first pass writes the early lines with the values the passes start
  // with, the slot's own letter empty; each later pass with those of the
  // last ";EchoSpec" line, which the file ended with.
  const std::string_view lastGroup = text(s.lines.area.group);
  uint64_t earlyPasses = groups.count > 0 && length(groups.entries[0].letter) == 0 ? 1 : 0;
  for (int slot = 1; slot < groups.count; ++slot) {
    if (text(groups.entries[slot].letter) == lastGroup) survey.laterPassesOfEarlyLines += 1;
  }
  earlyPasses += survey.laterPassesOfEarlyLines;
  if (earlyPasses == 0) {
    survey.totals.leftOut += s.earlyLines;
  } else {
    survey.totals.areas += s.earlyLines * earlyPasses;
  }
  AccessFrom carried;
  for (int slot = 0; slot < groups.count; ++slot) {
    const AccessFrom& last = s.latestAccessOf[indexOf(text(groups.entries[slot].letter))];
    if (last.line != 0) carried = last;
    survey.afterPass[static_cast<size_t>(slot)] = carried;
    // The first division line always stands; a later slot without a letter
    // gets none of its own.
    if (slot == 0 || length(groups.entries[slot].letter) > 0) survey.totals.divisions += 1;
  }
  // A run stops at the group line past the table, and writes nothing.
  if (groups.tooMany) survey.totals = {0, 0, s.areaLines};
  return survey;
}

}  // namespace

void surveyLine(AreaSurvey& s, const BoundedString& line, uint64_t lineNumber) {
  FlagsInPass& f = s.lines;
  if (startsWith(text(line), EchoSpecKeyword)) {
    s.echoSpecLines = true;
    s.lastEchoSpecLine = lineNumber;
    s.lastEchoSpec = line;
  }
  takeLine(f, line);
  if (!f.isArea) return;
  s.areaLines += 1;
  if (!f.echoSpecSeen) {
    s.earlyLines += 1;
    return;
  }
  // Taken as if written: the area lines that share an ";EchoSpec" line
  // share its letter, so a letter that no slot has wastes only its own
  // flags. Tags of areas that are left out may become candidates too; the
  // analysis asks only for those of areas written.
  const size_t letter = indexOf(text(f.area.group));
  s.areasOf[letter] += 1;
  if (f.ownEchoSpec) noteTag(s.tags, bareTag(text(f.area.tag)));
  if (const std::optional<std::string_view> accessClass = takeAccessClass(f.flagsLeft)) {
    s.latestAccessOf[letter] = {*accessClass, lineNumber};
  }
}

GroupTable readGroupsAndSurvey(LineReader& config, AreaSurvey& survey) {
  const GroupTable groups = readGroups(config, [&survey](const BoundedString& line,
                                                         uint64_t lineNumber) {
    surveyLine(survey, line, lineNumber);
  });
  finishFirstRead(survey.tags);
  return groups;
}

namespace {

// A ";Group" line already read: its letter and its line.
struct GroupSeen {
  BoundedString letter = boundedString(1);
  uint64_t line = 0;
};

// What the analysis carries from line to line.
struct Analysis {
  const GroupTable& groups;
  const FindingSink& sink;
  std::string_view file;
  SlotsByLetter slots;
  std::array<AccessFrom, MaxGroups> afterPass{};
  uint64_t lineNumber = 0;
  /// The area values, never cleared, as in the passes.
  AreaSpec area = wideAreaSpec();
  /// The flags and the access classes as the passes take them.
  FlagsInPass pass{};
  AccessByLetter latestInPass{};
  /// The line of the latest ";EchoSpec" line; 0 before the first.
  uint64_t echoSpecLine = 0;
  /// The line of the last one, and whether the passes after the first write
  /// the area lines before the first with its values.
  uint64_t lastEchoSpecLine = 0;
  bool earlyLinesWrittenLater = false;
  /// Whether an area line has taken the latest ";EchoSpec" line already.
  bool echoSpecTaken = false;
  GroupSeen seen[MaxGroups]{};
  /// How many written area lines each group letter has had so far.
  std::array<uint64_t, LetterCount> writtenOfLetter{};
  int groupLines = 0;
  RepeatedTags& tags;
  /// Set for a configuration without ";EchoSpec" lines: its area statements
  /// are the mail tool's own, which --native reads. They get one finding,
  /// at the first, and none each.
  bool pointedToNative = false;
};

FindingsAt here(const Analysis& a) { return {a.sink, a.file, a.lineNumber}; }

void report(const Analysis& a, FindingKind kind, const std::string& text) {
  reportAt(here(a), kind, text);
}

void reportLongLine(const Analysis& a) {
  report(a, FindingKind::LongLine, longLineText(LineCapacity));
}

void checkHostCut(const Analysis& a, std::string_view value, std::string_view what) {
  checkHostCut(here(a), value, what);
}

// A first word that is one of the keywords in other capitals, that stands
// after blanks or tabs, or that is one letter off: the mail tool may read
// such a line, this program does not.
void checkKeywordSpelling(const Analysis& a, std::string_view line) {
  // Most lines begin with a keyword as it is written: their first word is
  // that keyword, which is neither another one nor one letter off another.
  const auto isFirstWord = [line](const AnnotationKeyword& k) {
    return startsWith(line, k.keyword) &&
           (line.size() == k.keyword.size() || isWordSeparator(line[k.keyword.size()]));
  };
  if (std::any_of(std::begin(AnnotationKeywords), std::end(AnnotationKeywords), isFirstWord)) {
    return;
  }
  const std::string_view word = firstWords(line, 1).word[0];
  for (const AnnotationKeyword& k : AnnotationKeywords) {
    if (startsWith(line, k.keyword)) continue;
    if (sameIgnoringCapitals(word, k.keyword)) {
      std::string advice = "write " + quoted(k.keyword);
      if (word != k.keyword) advice += " with these capitals";
      if (!startsWith(line, word)) advice += " at the very start of the line";
      report(a, FindingKind::Keyword,
             quoted(word) + " is not read as " + std::string(k.lineName) + ": " + advice);
    } else if (word.starts_with(';') == k.keyword.starts_with(';') &&
               oneLetterOff(word, k.keyword)) {
      // Only a word with the keyword's own start: a comment sign before a
      // statement's keyword makes a comment, not a misspelt annotation.
      report(a, FindingKind::Keyword,
             quoted(word) + " looks like " + quoted(k.keyword) + ": the line is not read as " +
                 std::string(k.lineName));
    }
  }
}

void checkGroupLetter(const Analysis& a, const BoundedString& letter) {
  const std::string where = "the letter is the " + ordinal(GroupLetterPosition) +
                            " character of the line, after " +
                            quoted(std::string(GroupKeyword) + " \"");
  if (length(letter) == 0) {
    report(a, FindingKind::GroupLetter, "group letter is missing: " + where);
    return;
  }
  if (isWordSeparator(charAt(letter, 1))) {
    report(a, FindingKind::GroupLetter, "group letter is a blank: " + where);
  } else if (charAt(letter, 1) == '.') {
    report(a, FindingKind::GroupLetter,
           "group letter '.' cannot be used: the host joins division and area names with '.'");
  }
  for (int i = 0; i < a.groupLines - 1 && i < MaxGroups; ++i) {
    const GroupSeen& earlier = a.seen[i];
    if (text(earlier.letter) == text(letter)) {
      report(a, FindingKind::RepeatedGroup,
             "group " + quoted(text(letter)) + " is defined again (first on line " +
                 std::to_string(earlier.line) + "): its areas are written in both divisions");
      return;
    }
    if (sameIgnoringCapitals(text(earlier.letter), text(letter))) {
      report(a, FindingKind::RepeatedGroup,
             "group " + quoted(text(letter)) + " differs from group " +
                 quoted(text(earlier.letter)) + " of line " + std::to_string(earlier.line) +
                 " only in capitals: the host takes both as one division");
      return;
    }
  }
}

void checkGroupLine(Analysis& a, const BoundedString& line, bool cut) {
  a.groupLines += 1;
  if (cut) reportLongLine(a);
  if (a.groupLines > MaxGroups) {
    if (a.groupLines == MaxGroups + 1) {
      report(a, FindingKind::TooManyGroups,
             "a control file holds " + std::to_string(MaxGroups) + " groups: a run stops at this " +
                 ordinal(MaxGroups + 1) + " ;Group line");
    }
    return;
  }
  GroupEntry entry;
  entry.division = boundedString(LineCapacity);
  parseGroupLine(line, entry);
  GroupSeen& seen = a.seen[a.groupLines - 1];
  seen.letter = entry.letter;
  seen.line = a.lineNumber;
  checkGroupLetter(a, entry.letter);

  checkDivisionAndOrigin(here(a), entry);
}

void checkEchoSpecLine(Analysis& a, std::string_view line, bool cut) {
  if (cut) reportLongLine(a);
  const AreaSpec& area = a.area;
  // The words before the description are cut at blanks only.
  const std::string_view head = line.substr(0, line.find('"'));
  if (head.find('\t') != std::string_view::npos) {
    report(a, FindingKind::Separator,
           "';EchoSpec' line separates its words with a tab: only a blank is read there, so the "
           "tag is read as " +
               quoted(bareTag(kept(text(area.tag), TagCapacity))) +
               "; separate keyword, tag and group letter with one blank each");
  }
  if (length(area.tag) > TagCapacity) {
    report(a, FindingKind::Cut,
           "tag is cut to " + bytes(TagCapacity) +
               ", counting the blank after it: the control file gets " +
               quoted(kept(text(area.tag), TagCapacity)));
  }
  checkHostCut(a, bareTag(kept(text(area.tag), TagCapacity)), "tag");
  if (length(area.description) > DescriptionCapacity) {
    report(a, FindingKind::Cut, "description is cut to " + bytes(DescriptionCapacity));
  }

  // The flags that count, taken as the passes take them: from the flags
  // that the passes keep.
  const DecodedFlags flags = decodeFlags(kept(text(area.flags), FlagsCapacity));
  for (const std::optional<char>& letter : flags.letters) {
    if (!letter || isFlagLetter(*letter)) continue;
    report(a, FindingKind::UnknownFlag,
           "flag letter " + quoted(std::string_view(&*letter, 1)) + " is not one of " +
               flagLetterList() + ": it is ignored");
  }
  // Everything after the flags read, the part beyond the characters kept
  // included.
  std::string_view rest = decodeFlags(text(area.flags)).rest;
  while (!rest.empty() && isWordSeparator(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isWordSeparator(rest.back())) rest.remove_suffix(1);
  if (!rest.empty()) {
    report(a, FindingKind::ExtraFlags,
           "only two flags are read for an area: " + quoted(rest) + " is not read");
  }
  checkHostCut(a, kept(text(area.description), DescriptionCapacity), "description");
  a.echoSpecLine = a.lineNumber;
  a.echoSpecTaken = false;
}

// The access class that a written area takes when its flags name none.
void checkAccessClass(Analysis& a, std::optional<std::string_view> own) {
  AccessFrom& latest = a.latestInPass[indexOf(text(a.pass.area.group))];
  if (own) {
    latest = {*own, a.lineNumber};
    return;
  }
  AccessFrom from = latest;
  if (from.line == 0) {
    const int slot = *slotOf(a.slots, text(a.pass.area.group));
    if (slot > 0) from = a.afterPass[static_cast<size_t>(slot - 1)];
  }
  if (from.line == 0) {
    report(a, FindingKind::AccessClass,
           "area has no access flag, and none is written before it: its ACS line is empty and "
           "names no access class; give it one, such as -n");
  } else {
    report(a, FindingKind::AccessClass,
           "area has no access flag: it takes the class " + quoted(from.accessClass) +
               " of the area of line " + std::to_string(from.line) +
               ", written before it; give it one, such as -n");
  }
}

// The words of the area line as the mail tool reads them: its path is the
// third word. The passes cut the path at the first blank after the tag, so
// a tab, or more than one blank, gives them another path. Tells whether
// that was reported.
bool checkAreaWords(const Analysis& a, std::string_view areaText, bool cut) {
  const std::string_view path = bareTag(areaPathIn(areaText));
  const Words words = firstWords(areaText, 3);
  const std::string_view meant = words.count >= 3 ? words.word[2] : std::string_view();
  const std::string_view before =
      areaText.substr(0, static_cast<size_t>(meant.data() - areaText.data()));
  if (!meant.empty() && path != meant &&
      (before.find('\t') != std::string_view::npos || before.find("  ") != std::string_view::npos)) {
    report(a, FindingKind::Separator,
           "area line's words are separated by a tab or by more than one blank: the path is read "
           "as " +
               quoted(path) + ", not " + quoted(meant) +
               "; separate keyword, tag and path with one blank each");
    return true;
  }
  if (path.empty()) return false;
  // The words after the path: options and node addresses. The last word of
  // a cut line may be cut itself.
  std::string_view rest = areaText.substr(static_cast<size_t>(path.data() - areaText.data()) +
                                          path.size());
  while (!rest.empty()) {
    while (!rest.empty() && isWordSeparator(rest.front())) rest.remove_prefix(1);
    const size_t end = std::min(rest.size(), static_cast<size_t>(std::distance(
                                                 rest.begin(), std::find_if(rest.begin(), rest.end(),
                                                                            isWordSeparator))));
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    if (word.empty() || (cut && rest.empty())) break;
    if (word.front() == '-' || isNodeAddress(word)) continue;
    report(a, FindingKind::PathBlank,
           "word " + quoted(word) +
               " after the path is neither an option nor a node address: if the path holds a "
               "blank, the host gets only " +
               quoted(path));
    return false;
  }
  return false;
}

void checkAreaLine(Analysis& a, std::string_view areaText, bool cut) {
  const AreaSpec& area = a.area;
  bool emptyPathTold = false;
  if (a.echoSpecLine == 0) {
    std::string message =
        "area line comes before the first ;EchoSpec line: it has no tag, group or description "
        "of its own";
    if (a.earlyLinesWrittenLater) {
      message += "; the passes after the first write it with the tag, group and description "
                 "of the last one, on line " +
                 std::to_string(a.lastEchoSpecLine);
    }
    report(a, FindingKind::NoEchoSpec, message);
  } else {
    const bool ownEchoSpec = !a.echoSpecTaken;
    if (!ownEchoSpec) {
      report(a, FindingKind::NoEchoSpec,
             "area line has no ;EchoSpec line of its own: it repeats the tag, group and "
             "description of line " +
                 std::to_string(a.echoSpecLine));
    }
    a.echoSpecTaken = true;
    const std::string_view tag = bareTag(text(area.tag));
    if (!slotOf(a.slots, text(area.group))) {
      std::string message = "area " + quoted(tag) +
                            " is left out: no ;Group line defines its group " +
                            quoted(text(area.group));
      for (int i = 0; i < a.groups.count; ++i) {
        const std::string_view other = text(a.groups.entries[i].letter);
        if (sameIgnoringCapitals(other, text(area.group))) {
          message += " (group " + quoted(other) + " differs in capitals)";
          break;
        }
      }
      report(a, FindingKind::UndefinedGroup, message);
    } else {
      // The area line's own tag: its second word, which the passes drop.
      std::string_view own = dropFront(areaText, beforeValues(AreaKeyword));
      own = own.substr(0, std::min(own.find(' '), own.find('\t')));
      const std::string_view written = bareTag(kept(text(area.tag), TagCapacity));
      if (!sameIgnoringCapitals(own, tag)) {
        report(a, FindingKind::TagMismatch,
               "area line's tag " + quoted(own) + " differs from " + quoted(tag) +
                   " of the ;EchoSpec line on line " + std::to_string(a.echoSpecLine) +
                   ": the control file gets " + quoted(written) + ", so mail for " +
                   quoted(own) + " never reaches the area in the host");
      }
      if (ownEchoSpec) {
        if (const uint64_t first = earlierPlaceOf(a.tags, written, a.lineNumber); first != 0) {
          report(a, FindingKind::RepeatedTag,
                 "tag " + quoted(written) + " is the tag of the area of line " +
                     std::to_string(first) +
                     " already: the host files the mail of both in one of them");
        }
      }
      const std::string_view path = bareTag(kept(text(area.path), PathCapacity));
      emptyPathTold = checkAreaWords(a, areaText, cut);
      checkHostCut(a, path, "path");
    }
  }

  const std::string_view path = text(area.path);
  if (length(area.path) > PathCapacity) {
    report(a, FindingKind::Cut,
           "path is cut to " + bytes(PathCapacity) + ", counting the blank after it");
  }
  if (path.find_first_not_of(' ') == std::string_view::npos && !emptyPathTold) {
    if (cut) {
      report(a, FindingKind::EmptyPath,
             "path does not end within the first " + bytes(LineCapacity) +
                 " of the line: the area gets an empty path");
    } else {
      report(a, FindingKind::EmptyPath,
             "area gets an empty path (the path must follow the tag after one blank, and end in "
             "a blank): the host gives it no message base");
    }
  }
}

// The written area of the line being read: from the first area of a
// division whose name no longer fits, every name repeats one before it.
void checkAreaName(Analysis& a) {
  const std::string_view letter = text(a.pass.area.group);
  const uint64_t number = ++a.writtenOfLetter[indexOf(letter)];
  if (number != firstRepeatedName(static_cast<int>(letter.size()))) return;
  const std::optional<int> slot = slotOf(a.slots, letter);
  report(a, FindingKind::RepeatedName, repeatedNameText(a.groups.entries[*slot], number));
}

// An area statement in a configuration without ";EchoSpec" lines.
void pointToNative(Analysis& a) {
  if (a.pointedToNative) return;
  a.pointedToNative = true;
  report(a, FindingKind::NativeStatements,
         "this configuration has no ;EchoSpec lines, so its area statements (this one and those "
         "after it) are not read: tarvolin --native reads them as the mail tool does");
}

// The UTF-8 byte-order mark, which some editors put at the start of a file.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

ConversionTotals findProblems(LineReader& config, std::string_view path, const GroupTable& groups,
                              AreaSurvey& areaSurvey, const FindingSink& sink) {
  // The analysis notes where it meets each candidate tag first.
  forgetPlaces(areaSurvey.tags);
  Analysis a{.groups = groups,
             .sink = sink,
             .file = path,
             .slots = slotsOf(groups),
             .tags = areaSurvey.tags};
  if (groups.count == 0) {
    reportAt(FindingsAt{sink, path, 1}, FindingKind::NoGroup,
             "no ;Group line defines a group: a run writes no control file and keeps the old one");
  }
  const Survey survey = finishSurvey(areaSurvey, groups);
  a.afterPass = survey.afterPass;
  a.lastEchoSpecLine = areaSurvey.lastEchoSpecLine;
  a.earlyLinesWrittenLater =
      survey.laterPassesOfEarlyLines > 0 && areaSurvey.lastEchoSpecLine != 0;
  BoundedString line = configurationLine();
  readAgain(config);
  forEachLine(config, line.chars, LineCapacity, [&](std::string_view read, uint64_t lineNumber,
                                                    bool cut) {
    assign(line, read);
    a.lineNumber = lineNumber;
    if (!areaSurvey.echoSpecLines &&
        sameIgnoringCapitals(firstWords(text(line), 1).word[0], AreaKeyword)) {
      pointToNative(a);
      return;
    }
    if (a.lineNumber == 1 && startsWith(text(line), ByteOrderMark)) {
      report(a, FindingKind::ByteOrderMark,
             "the configuration begins with a byte-order mark (bytes EF BB BF), which hides the "
             "keyword of its first line; save it without one");
    }
    checkKeywordSpelling(a, text(line));
    if (startsWith(text(line), GroupKeyword)) checkGroupLine(a, line, cut);
    const bool isEchoSpec = startsWith(text(line), EchoSpecKeyword);
    std::string_view areaText;
    const bool isArea = parseAreaLineExceptPath(line, a.area, areaText);
    if (isEchoSpec) checkEchoSpecLine(a, text(line), cut);
    std::optional<std::string_view> accessClass;
    takeLineCut(a.pass, a.area, isEchoSpec, isArea);
    const bool written = takeWrittenArea(a.pass, a.slots, accessClass);
    if (isArea) {
      takeAreaPath(line, areaText, a.area);
      checkAreaLine(a, areaText, cut);
    }
    if (written) {
      checkAccessClass(a, accessClass);
      checkAreaName(a);
    }
  });
  return survey.totals;
}

}  // namespace tarvolin
