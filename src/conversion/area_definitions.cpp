// Area definitions: cuts ";EchoSpec" and "Echoarea" lines into the area
// values and decodes the flag letters.
#include "conversion/area_definitions.h"

#include <algorithm>
#include <string_view>

AreaSpec Area;
BoundedString AccessLevel = boundedString(10);
BoundedString StyleExtra = boundedString(30);
bool IsLocal = false;

void resetAreaDefinitions() {
  Area = AreaSpec{};
  AccessLevel = boundedString(10);
  StyleExtra = boundedString(30);
  IsLocal = false;
}

namespace {

// The cutting below works on a view of the line and drops characters from
// its front as erasing them from the value would, without copying what is
// left after each step.

// `s` without its first `count` characters; unchanged for a count below 1,
// empty when the count reaches past the end.
std::string_view dropFront(std::string_view s, int count) {
  if (count < 1) return s;
  return s.substr(std::min(static_cast<size_t>(count), s.size()));
}

// The first `count` characters of `s`, all of them when it is shorter; empty
// for a count below 1.
std::string_view front(std::string_view s, int count) {
  if (count < 1) return s.substr(0, 0);
  return s.substr(0, static_cast<size_t>(count));
}

// The 1-based position of the first `c` in `s`, or 0 when there is none.
int positionOf(char c, std::string_view s) {
  const size_t at = s.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// ";EchoSpec", one skipped character, the tag up to and with its ending
// blank, the group letter, two skipped characters, the description up to a
// double quote, and after one more skipped character the flags. Gives what
// follows the description.
std::string_view cutEchoSpec(const BoundedString& line, AreaSpec& area) {
  std::string_view rest = dropFront(text(line), 10);
  const int blank = positionOf(' ', rest);
  assignPart(area.tag, line, front(rest, blank));
  rest = dropFront(rest, blank);
  assignPart(area.group, line, front(rest, 1));
  rest = dropFront(rest, 3);
  const int quote = positionOf('"', rest);
  assignPart(area.description, line, front(rest, quote - 1));
  rest = dropFront(rest, quote);
  assignPart(area.flags, line, dropFront(rest, 1));
  return rest;
}

// "Echoarea", one skipped character, the line's own tag with its blank
// (dropped), then the path up to and with its ending blank.
void cutAreaPath(std::string_view rest, const BoundedString& line, AreaSpec& area) {
  rest = dropFront(rest, 9);
  rest = dropFront(rest, positionOf(' ', rest));
  assignPart(area.path, line, front(rest, positionOf(' ', rest)));
}

}  // namespace

bool parseAreaLineExceptPath(const BoundedString& line, std::string_view& areaText,
                             AreaSpec& area) {
  std::string_view rest = text(line);
  // What follows the description of an ";EchoSpec" line is an area line
  // when it begins with the keyword.
  if (startsWith(rest, EchoSpecKeyword)) rest = cutEchoSpec(line, area);
  if (!startsWith(rest, AreaKeyword)) return false;
  areaText = rest;
  return true;
}

void takeAreaPath(const BoundedString& line, std::string_view areaText, AreaSpec& area) {
  cutAreaPath(areaText, line, area);
}

bool parseAreaLine(const BoundedString& line, AreaSpec& area) {
  std::string_view areaText;
  if (!parseAreaLineExceptPath(line, areaText, area)) return false;
  takeAreaPath(line, areaText, area);
  return true;
}

BoundedString takeFlagLetter(BoundedString& flags) {
  const BoundedString letter = slice(flags, 2, 1);
  erase(flags, 1, 3);
  return letter;
}

void decodeFlags() {
  assign(StyleExtra, "");
  IsLocal = false;
  for (int i = 0; i < 2; ++i) {
    const BoundedString letter = takeFlagLetter(Area.flags);
    if (length(letter) == 0) continue;
    switch (charAt(letter, 1)) {
      case 'o':
        assign(StyleExtra, "Local");
        IsLocal = true;
        break;
      case 'r':
        assign(StyleExtra, text(concat(text(StyleExtra), "ReadOnly")));
        break;
      case 's': assign(AccessLevel, "Sysop"); break;
      case 'a': assign(AccessLevel, "Asstsysop"); break;
      case 'c': assign(AccessLevel, "Clerk"); break;
      case 'e': assign(AccessLevel, "Extra"); break;
      case 'f': assign(AccessLevel, "Favored"); break;
      case 'p': assign(AccessLevel, "Privil"); break;
      case 'w': assign(AccessLevel, "Worthy"); break;
      case 'n': assign(AccessLevel, "Normal"); break;
      case 'l': assign(AccessLevel, "Limited"); break;
      case 'd': assign(AccessLevel, "Demoted"); break;
      case 't': assign(AccessLevel, "Transient"); break;
      default: break;
    }
  }
}
