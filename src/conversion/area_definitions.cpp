// Area definitions: cuts ";EchoSpec" and "Echoarea" lines into the area
// values and decodes the flag letters.
#include "conversion/area_definitions.h"

#include "text/text_view.h"

namespace tarvolin {

namespace {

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

bool parseAreaLineExceptPath(const BoundedString& line, AreaSpec& area,
                             std::string_view& areaText) {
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
  if (!parseAreaLineExceptPath(line, area, areaText)) return false;
  takeAreaPath(line, areaText, area);
  return true;
}

std::optional<char> takeFlagLetter(BoundedString& flags) {
  std::optional<char> letter;
  if (length(flags) >= 2) letter = charAt(flags, 2);
  assign(flags, dropFront(text(flags), 3));
  return letter;
}

void decodeFlags(AreaState& state) {
  assign(state.styleExtra, "");
  state.isLocal = false;
  for (int i = 0; i < 2; ++i) {
    const std::optional<char> letter = takeFlagLetter(state.area.flags);
    if (!letter) continue;
    switch (*letter) {
      case 'o':
        assign(state.styleExtra, "Local");
        state.isLocal = true;
        break;
      case 'r': append(state.styleExtra, "ReadOnly"); break;
      case 's': assign(state.accessLevel, "Sysop"); break;
      case 'a': assign(state.accessLevel, "Asstsysop"); break;
      case 'c': assign(state.accessLevel, "Clerk"); break;
      case 'e': assign(state.accessLevel, "Extra"); break;
      case 'f': assign(state.accessLevel, "Favored"); break;
      case 'p': assign(state.accessLevel, "Privil"); break;
      case 'w': assign(state.accessLevel, "Worthy"); break;
      case 'n': assign(state.accessLevel, "Normal"); break;
      case 'l': assign(state.accessLevel, "Limited"); break;
      case 'd': assign(state.accessLevel, "Demoted"); break;
      case 't': assign(state.accessLevel, "Transient"); break;
      default: break;
    }
  }
}

}  // namespace tarvolin
