// Findings: one read of the configuration in which every ";Group",
// ";EchoSpec" and area line is cut as the passes cut it, into fields as wide
// as a line, so that a field longer than the passes keep shows as such.
#include "conversion/findings.h"

#include <algorithm>
#include <optional>
#include <string>

#include "conversion/area_definitions.h"

namespace tarvolin {

namespace {

// The most characters of a line that are read.
constexpr int LineCapacity = 95;

// Separators of words for the host: blanks and tabs.
bool isSeparator(char c) { return c == ' ' || c == '\t'; }

// The first `count` words of `s` (fewer when it holds fewer), and how many
// words it holds, counted up to `count` + 1.
struct Words {
  std::string_view word[3];
  int count = 0;
};

Words firstWords(std::string_view s, int count) {
  Words w;
  size_t at = 0;
  while (w.count <= count) {
    while (at < s.size() && isSeparator(s[at])) ++at;
    if (at == s.size()) break;
    const size_t start = at;
    while (at < s.size() && !isSeparator(s[at])) ++at;
    if (w.count < count) w.word[w.count] = s.substr(start, at - start);
    ++w.count;
  }
  return w;
}

bool isDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "." or a network address zone:net/node, with an optional .point.
bool isDotOrAddress(std::string_view w) {
  if (w == ".") return true;
  const size_t colon = w.find(':');
  const size_t slash = w.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) {
    return false;
  }
  std::string_view node = w.substr(slash + 1);
  const size_t dot = node.find('.');
  if (dot != std::string_view::npos) {
    if (!isDigits(node.substr(dot + 1))) return false;
    node = node.substr(0, dot);
  }
  return isDigits(w.substr(0, colon)) && isDigits(w.substr(colon + 1, slash - colon - 1)) &&
         isDigits(node);
}

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCapitals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowered(a[i]) != lowered(b[i])) return false;
  }
  return true;
}

std::string quoted(std::string_view s) {
  std::string q;
  q.reserve(s.size() + 2);
  q += '\'';
  q += s;
  q += '\'';
  return q;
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

// A ";Group" line already read: its letter and its line.
struct GroupSeen {
  BoundedString letter = boundedString(1);
  uint64_t line = 0;
};

// What the analysis carries from line to line.
struct Analysis {
  const GroupTable& groups;
  const FindingSink& sink;
  uint64_t lineNumber = 0;
  /// The capacities that the passes give the area fields.
  AreaSpec narrow{};
  /// The area values, never cleared, as in the passes.
  AreaSpec area = wideAreaSpec();
  /// The line of the latest ";EchoSpec" line; 0 before the first.
  uint64_t echoSpecLine = 0;
  /// Whether an area line has taken the latest ";EchoSpec" line already.
  bool echoSpecTaken = false;
  GroupSeen seen[MaxGroups]{};
  int groupLines = 0;
  /// Set for a configuration without ";EchoSpec" lines: its area statements
  /// are the mail tool's own, which --native reads. They get one finding,
  /// at the first, and none each. Known at the first ";EchoSpec" line or
  /// area statement, whichever comes first.
  bool echoSpecKnown = false;
  bool noEchoSpec = false;
  bool pointedToNative = false;
};

void report(const Analysis& a, const std::string& text) { a.sink(a.lineNumber, text); }

void reportLongLine(const Analysis& a) {
  report(a, "line is longer than 95 characters; the rest is not read");
}

// A "%" or ";" in a value: the host cuts the value there.
void checkHostCut(const Analysis& a, std::string_view value, std::string_view what) {
  const size_t at = value.find_first_of("%;");
  if (at == std::string_view::npos) return;
  report(a, std::string(what) + " holds " + quoted(value.substr(at, 1)) +
                ": the host cuts it there and keeps " + quoted(value.substr(0, at)));
}

// A first word that is one of the keywords in other capitals, or that stands
// after blanks or tabs: the mail tool may read such a line, this program
// does not.
void checkKeywordSpelling(const Analysis& a, std::string_view line) {
  const struct {
    std::string_view keyword;
    std::string_view kind;
  } keywords[] = {{GroupKeyword, "a ;Group line"},
                  {EchoSpecKeyword, "an ;EchoSpec line"},
                  {AreaKeyword, "an area line"}};
  const std::string_view word = firstWords(line, 1).word[0];
  for (const auto& k : keywords) {
    if (!sameIgnoringCapitals(word, k.keyword) || startsWith(line, k.keyword)) continue;
    std::string advice = "write " + quoted(k.keyword);
    if (word != k.keyword) advice += " with these capitals";
    if (!startsWith(line, word)) advice += " at the very start of the line";
    report(a, quoted(word) + " is not read as " + std::string(k.kind) + ": " + advice);
  }
}

void checkGroupLetter(const Analysis& a, const BoundedString& letter) {
  const std::string_view where = "the letter is the 9th character of the line, after ';Group \"'";
  if (length(letter) == 0) {
    report(a, "group letter is missing: " + std::string(where));
    return;
  }
  if (isSeparator(charAt(letter, 1))) {
    report(a, "group letter is a blank: " + std::string(where));
  } else if (charAt(letter, 1) == '.') {
    report(a, "group letter '.' cannot be used: the host joins division and area names with '.'");
  }
  for (int i = 0; i < a.groupLines - 1 && i < MaxGroups; ++i) {
    const GroupSeen& earlier = a.seen[i];
    if (equals(text(earlier.letter), text(letter))) {
      report(a, "group " + quoted(text(letter)) + " is defined again (first on line " +
                    std::to_string(earlier.line) + "): its areas are written in both divisions");
      return;
    }
    if (sameIgnoringCapitals(text(earlier.letter), text(letter))) {
      report(a, "group " + quoted(text(letter)) + " differs from group " +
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
      report(a, "a control file holds 20 groups: a run stops at this 21st ;Group line");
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

  const int divisionCapacity = GroupEntry{}.division.capacity;
  if (length(entry.division) > divisionCapacity) {
    report(a, "division text is cut to " + std::to_string(divisionCapacity) + " characters");
  }
  const std::string_view division = kept(text(entry.division), divisionCapacity);
  const Words words = firstWords(division, 2);
  if (words.count == 0) {
    report(a,
           "division text is empty: the host expects an access class, a display file and a "
           "description there, such as 'Normal . Hobbies'");
  } else if (words.count < 3) {
    report(a, "division text " + quoted(division) + " has fewer than three words: the host takes " +
                  quoted(words.word[0]) +
                  " as the access class; write an access class, a display file and a "
                  "description, such as " +
                  quoted("Normal . " + std::string(division)));
  }
  checkHostCut(a, division, "division text");

  const std::string_view origin = text(entry.origin);
  const Words addresses = firstWords(origin, 2);
  if (!isDotOrAddress(addresses.word[0]) || !isDotOrAddress(addresses.word[1])) {
    report(a, "origin does not begin with two addresses: the host takes " +
                  quoted(addresses.word[0]) + " and " + quoted(addresses.word[1]) +
                  " as network addresses; begin it with '. .' or two addresses zone:net/node");
  }
  checkHostCut(a, origin, "origin");
}

void checkEchoSpecLine(Analysis& a, bool cut) {
  if (cut) reportLongLine(a);
  const AreaSpec& area = a.area;
  if (length(area.tag) > a.narrow.tag.capacity) {
    report(a, "tag is cut to " + std::to_string(a.narrow.tag.capacity) +
                  " characters, counting the blank after it: the control file gets " +
                  quoted(kept(text(area.tag), a.narrow.tag.capacity)));
  }
  if (length(area.description) > a.narrow.description.capacity) {
    report(a, "description is cut to " + std::to_string(a.narrow.description.capacity) +
                  " characters");
  }

  // The two flags that count, taken as decodeFlags takes them.
  BoundedString flags = a.narrow.flags;
  assign(flags, text(area.flags));
  for (int i = 0; i < 2; ++i) {
    const std::optional<char> letter = takeFlagLetter(flags);
    if (!letter || FlagLetters.find(*letter) != std::string_view::npos) continue;
    report(a, "flag letter " + quoted(std::string_view(&*letter, 1)) +
                  " is not one of o, r, s, a, c, e, f, p, w, n, l, d, t: it is ignored");
  }
  // Everything from the 7th character on, the part beyond the 10 characters
  // kept included.
  std::string_view rest = text(area.flags);
  rest.remove_prefix(std::min<size_t>(6, rest.size()));
  while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isSeparator(rest.back())) rest.remove_suffix(1);
  if (!rest.empty()) {
    report(a, "only two flags are read for an area: " + quoted(rest) + " is not read");
  }
  checkHostCut(a, kept(text(area.description), a.narrow.description.capacity), "description");
  a.echoSpecLine = a.lineNumber;
  a.echoSpecTaken = false;
}

// Whether a slot of the group table has `letter`, as the passes compare it.
bool groupDefined(const GroupTable& groups, std::string_view letter) {
  for (int i = 0; i < groups.count; ++i) {
    if (equals(text(groups.entries[i].letter), letter)) return true;
  }
  return false;
}

void checkAreaLine(Analysis& a, std::string_view areaText, bool cut) {
  const AreaSpec& area = a.area;
  if (a.echoSpecLine == 0) {
    report(a,
           "area line comes before the first ;EchoSpec line: it has no tag, group or description "
           "of its own");
  } else {
    if (a.echoSpecTaken) {
      report(a,
             "area line has no ;EchoSpec line of its own: it repeats the tag, group and "
             "description of line " + std::to_string(a.echoSpecLine));
    }
    a.echoSpecTaken = true;
    const std::string_view tag = bareTag(text(area.tag));
    if (!groupDefined(a.groups, text(area.group))) {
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
      report(a, message);
    } else {
      // The area line's own tag: its second word, which the passes drop.
      std::string_view own = areaText.substr(std::min<size_t>(9, areaText.size()));
      own = own.substr(0, std::min(own.find(' '), own.find('\t')));
      if (!sameIgnoringCapitals(own, tag)) {
        const std::string written(bareTag(kept(text(area.tag), a.narrow.tag.capacity)));
        report(a, "area line's tag " + quoted(own) + " differs from " + quoted(tag) +
                      " of the ;EchoSpec line on line " + std::to_string(a.echoSpecLine) +
                      ": the control file gets " + quoted(written) + ", so mail for " +
                      quoted(own) + " never reaches the area in the host");
      }
    }
  }

  const std::string_view path = text(area.path);
  if (length(area.path) > a.narrow.path.capacity) {
    report(a, "path is cut to " + std::to_string(a.narrow.path.capacity) +
                  " characters, counting the blank after it");
  }
  if (path.find_first_not_of(' ') == std::string_view::npos) {
    if (cut) {
      report(a,
             "path does not end within the first 95 characters of the line: the area gets an "
             "empty path");
    } else {
      report(a,
             "area gets an empty path (the path must follow the tag after one blank, and end in "
             "a blank): the host gives it no message base");
    }
  }
}

// Whether an ";EchoSpec" line follows line `lineNumber` of `config`, which
// `line` holds: reads on up to the first one or to the end, then reads the
// file again up to that line, so that the reader and `line` stand as they
// stood.
bool echoSpecFollows(LineReader& config, BoundedString& line, uint64_t lineNumber) {
  BoundedString ahead = boundedString(LineCapacity);
  bool found = false;
  while (!found && !atEnd(config)) {
    readLine(config, ahead);
    found = startsWith(text(ahead), EchoSpecKeyword);
  }
  readAgain(config);
  for (uint64_t i = 0; i < lineNumber; ++i) readLine(config, line);
  return found;
}

// An area statement in a configuration without ";EchoSpec" lines.
void pointToNative(Analysis& a) {
  if (a.pointedToNative) return;
  a.pointedToNative = true;
  report(a,
         "this configuration has no ;EchoSpec lines, so its area statements (this one and those "
         "after it) are not read: tarvolin --native reads them as the mail tool does");
}

}  // namespace

void findProblems(LineReader& config, const GroupTable& groups, const FindingSink& sink) {
  Analysis a{.groups = groups, .sink = sink};
  BoundedString line = boundedString(LineCapacity);
  readAgain(config);
  while (!atEnd(config)) {
    readLine(config, line);
    a.lineNumber += 1;
    if (startsWith(text(line), EchoSpecKeyword)) a.echoSpecKnown = true;
    if (sameIgnoringCapitals(firstWords(text(line), 1).word[0], AreaKeyword)) {
      if (!a.echoSpecKnown) {
        a.noEchoSpec = !echoSpecFollows(config, line, a.lineNumber);
        a.echoSpecKnown = true;
      }
      if (a.noEchoSpec) {
        pointToNative(a);
        continue;
      }
    }
    const bool cut = config.lineCut;
    checkKeywordSpelling(a, text(line));
    if (startsWith(text(line), GroupKeyword)) checkGroupLine(a, line, cut);
    const bool isEchoSpec = startsWith(text(line), EchoSpecKeyword);
    std::string_view areaText;
    const bool isArea = parseAreaLineExceptPath(line, a.area, areaText);
    if (isEchoSpec) checkEchoSpecLine(a, cut);
    if (isArea) {
      takeAreaPath(line, areaText, a.area);
      checkAreaLine(a, areaText, cut);
    }
  }
}

}  // namespace tarvolin
